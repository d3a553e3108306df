// A C++ program that defines functions under names the library uses inside:
// qm::crop_rows, and qm::rows_fit, inline and so emitted in a section group
// of the same name as the library's. Linked against libqmmotion.a, it must
// link (no second definition) and each side must run its own function.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "motion_detect_c.h"
#include "qm_imgproc.h"

namespace qm {

int crop_rows(int height, int cropRate) { return -(height + cropRate); }

inline bool rows_fit(const IplImageQM*, int64_t) { return false; }

}  // namespace qm

namespace {

int failures = 0;

void check(bool ok, const char* what) {
  if (!ok) {
    std::printf("FAILED: %s\n", what);
    ++failures;
  }
}

}  // namespace

int main() {
  check(qm::crop_rows(10, 2) == -12, "the program's own qm::crop_rows runs");
  // Taken by address, the inline function is emitted out of line.
  bool (*volatile fit)(const IplImageQM*, int64_t) = qm::rows_fit;
  check(!fit(nullptr, 0), "the program's own qm::rows_fit runs");

  // The library's copy checks its images with its own rows_fit.
  const unsigned char pixels[6] = {1, 2, 3, 4, 5, 6};
  IplImageQM* src = cvCreateImageQMByUChar(pixels, 3, 2, 1, QM_CV_GRAY2GRAY);
  IplImageQM* dst = cvCreateImageQM(3, 2, 1, QM_CV_GRAY2GRAY);
  check(src && dst, "the library creates images");
  if (src && dst) {
    cvCopyImageQM(src, dst);
    check(std::memcmp(dst->imageData, pixels, sizeof pixels) == 0,
          "the library's cvCopyImageQM copies, with the library's own qm::rows_fit");
  }
  cvFreeImageQM(src);
  cvFreeImageQM(dst);

  // The detector crops with its own crop_rows: 33 % of 10 rows is 3.
  MotionDetection md = QM_MOTION_STATIC_DEFAULTS;
  IplImageQM* frame = cvCreateImageQM(4, 10, 1, QM_CV_GRAY2GRAY);
  check(frame != nullptr, "the library creates a frame");
  if (frame) {
    detectMotion(&md, frame, QM_CV_GRAY2GRAY);
    check(frame->height == 7,
          "detectMotion crops 3 of 10 rows, with the library's own qm::crop_rows");
  }
  cvFreeImageQM(frame);
  cvFreeImageQM(md.frame1);
  check(std::strcmp(qmVersion(), QM_VERSION_STRING) == 0, "qmVersion is the header's version");

  if (failures) return 1;
  std::printf("own names and the library's side by side: passed\n");
  return 0;
}
