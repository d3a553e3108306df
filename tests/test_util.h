// Small helpers shared by the tests: owned images, filled buffers, captured
// standard output, and the pixel formats (pixel_formats.h).
#ifndef QM_TEST_UTIL_H_
#define QM_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "motion_detect_c.h"
#include "pixel_formats.h"
#include "qm_imgproc.h"

namespace qmtest {

struct ImageDeleter {
  void operator()(IplImageQM* img) const { cvFreeImageQM(img); }
};
using Image = std::unique_ptr<IplImageQM, ImageDeleter>;

inline Image make_image(int w, int h, int ch, int code) {
  return Image(cvCreateImageQM(w, h, ch, QM_IMAGE_TYPE(code)));
}

// A one-channel grey image holding the given bytes.
inline Image grey_image(int w, int h, const std::vector<unsigned char>& bytes) {
  Image img = make_image(w, h, 1, QM_CV_GRAY2GRAY);
  std::copy(bytes.begin(), bytes.end(), img->imageData);
  return img;
}

inline std::vector<unsigned char> bytes_of(const IplImageQM* img, int n = -1) {
  return std::vector<unsigned char>(img->imageData, img->imageData + (n < 0 ? img->imageSize : n));
}

// A buffer whose byte i is (i * mul + add) & 255.
inline std::vector<unsigned char> ramp(size_t n, unsigned mul = 1, unsigned add = 0) {
  std::vector<unsigned char> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(i * mul + add);
  return v;
}

// Standard output written while f runs.
template <typename F>
std::string stdout_of(F&& f) {
  testing::internal::CaptureStdout();
  f();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// A detector record as initMotionDetection leaves it.
inline MotionDetection init_record(int min_thr, int max_thr, int dstHeight, int cropRate,
                                   int serverWait, int timer, int64_t now) {
  MotionDetection md;
  initMotionDetection(&md, min_thr, max_thr, 100, dstHeight, cropRate, serverWait, timer, now);
  return md;
}

}  // namespace qmtest

#endif  // QM_TEST_UTIL_H_
