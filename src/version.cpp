// The version the library was built as, for a program to compare with the
// header it was compiled against.
#include "qm_imgproc.h"

const char* qmVersion(void) { return QM_VERSION_STRING; }
