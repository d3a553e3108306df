/* A C99 program that includes the public headers: the records must have the
 * same field offsets and sizes here as in the C++ that implements them. */
#include <stddef.h>
#include <stdio.h>

#include "motion_detect_c.h"
#include "qm_imgproc.h"
#include "c_header_layout.h"

size_t cxx_layout(int which);

#define QM_LAYOUT_ENTRY(e) e,
static const size_t kLayout[] = {QM_LAYOUT_ENTRIES(QM_LAYOUT_ENTRY)};

int main(void) {
  int failed = 0;
  size_t i;
  for (i = 0; i < sizeof kLayout / sizeof kLayout[0]; ++i) {
    if (kLayout[i] != cxx_layout((int)i)) {
      printf("layout entry %u: C %u, C++ %u\n", (unsigned)i, (unsigned)kLayout[i],
             (unsigned)cxx_layout((int)i));
      failed = 1;
    }
  }
  /* The interface links from C by its plain names. */
  {
    IplImageQM* img = cvCreateImageQM(5, 2, 1, QM_CV_RGB2GRAY);
    MotionDetection md;
    if (!img || img->imageSize != 32) failed = 1;
    cvFreeImageQM(img);
    initMotionDetection(&md, 40, 200, 100, 50, 33, 1000, 200, 0);
    if (md.min_thr != 26 || md.max_thr != 134 || QM_CV_YUV2GRAY_YUNV != 124) failed = 1;
  }
  printf(failed ? "c header test: FAILED\n" : "c header test: passed\n");
  return failed;
}
