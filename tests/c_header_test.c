/* A C99 program that includes the public headers: the records must have, in
 * C and in the C++ that implements them, the field offsets and sizes written
 * out in c_header_layout.h for this target's data model.
 *
 * The layout is held to a table written by hand rather than to what a second
 * compiler makes of the header: the table fails when a field moves, changes
 * its type or a record grows, under any compiler, and on every target the
 * suite runs on, the cross builds included (which have one compiler each).
 * Two compilers of one platform agree on these plain records of int,
 * int64_t, size_t and pointers by the platform's ABI, so comparing them
 * would miss exactly the changes a caller compiled against an older header
 * is hurt by.
 *
 * c_header_steady.c, linked in, takes the steady detector's header alone. */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "c_header_layout.h"
#include "camera_frame_c.h"
#include "motion_detect_c.h"
#include "qm_imgproc.h"
#include "steady_detect_c.h"

size_t cxx_layout(int which);
size_t steady_header_frame_size(void); /* c_header_steady.c */

struct LayoutEntry {
  const char* what;
  size_t value;       /* as C sees it */
  size_t lp64, ilp32; /* as documented */
};

#define QM_LAYOUT_ENTRY(e, lp64, ilp32) {#e, e, lp64, ilp32},
static const struct LayoutEntry kLayout[] = {QM_LAYOUT_ENTRIES(QM_LAYOUT_ENTRY)};

enum DataModel { kUnknown, kLp64, kIlp32 };

struct Int64InARecord {
  char c;
  int64_t v;
};

static enum DataModel data_model(void) {
  const size_t int64Alignment = offsetof(struct Int64InARecord, v);
  if (sizeof(int) != 4 || int64Alignment != 8) return kUnknown;
  if (sizeof(void*) == 8 && sizeof(size_t) == 8 && sizeof(long) == 8) return kLp64;
  if (sizeof(void*) == 4 && sizeof(size_t) == 4) return kIlp32;
  return kUnknown;
}

int main(void) {
  int failed = 0;
  size_t i;
  const enum DataModel model = data_model();
  if (model == kUnknown) {
    printf(
        "no documented layout for this data model: pointers %u, size_t %u, int64_t aligned "
        "to %u\n",
        (unsigned)sizeof(void*), (unsigned)sizeof(size_t),
        (unsigned)offsetof(struct Int64InARecord, v));
    failed = 1;
  } else {
    printf("layout of the %s data model\n", model == kLp64 ? "LP64" : "ILP32");
    for (i = 0; i < sizeof kLayout / sizeof kLayout[0]; ++i) {
      const struct LayoutEntry* e = &kLayout[i];
      const size_t expected = model == kLp64 ? e->lp64 : e->ilp32;
      const size_t cxx = cxx_layout((int)i);
      if (e->value != expected || cxx != expected) {
        printf("%s: C %u, C++ %u, documented %u\n", e->what, (unsigned)e->value, (unsigned)cxx,
               (unsigned)expected);
        failed = 1;
      }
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
    if (!*getFrameErrorText(QM_FRAME_E_FORMAT)) failed = 1;
  }
  if (steady_header_frame_size() != sizeof(CameraFrameQM)) {
    printf("CameraFrameQM: %u bytes through steady_detect_c.h, %u here\n",
           (unsigned)steady_header_frame_size(), (unsigned)sizeof(CameraFrameQM));
    failed = 1;
  }
  {
    const SteadySettingInfoQM* cells = steadySettingInfo(0);
    if (steadySettingCount() < 1 || !cells || cells->shipped != 64) failed = 1;
  }
  printf(failed ? "c header test: FAILED\n" : "c header test: passed\n");
  return failed;
}
