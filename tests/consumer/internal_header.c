/* Includes an internal header of the library. Through qmmotion's targets it
 * must not compile: their include path holds the public headers only
 * (consumer.cmake builds it and expects the header not to be found). */
#include "qm_imgproc.h"
#include "simd/kernels.h"

int main(void) { return 0; }
