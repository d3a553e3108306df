// Small helpers shared by the tests: owned images, filled buffers, captured
// standard output.
#ifndef QM_TEST_UTIL_H_
#define QM_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "motion_detect_c.h"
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

// The six pixel formats as a camera hands them over: code and channels.
struct Format {
  const char* name;
  int code, channels;
};
constexpr Format kFormats[] = {
    {"grey", QM_CV_GRAY2GRAY, 1},     {"bgr", QM_CV_BGR2GRAY, 3},
    {"rgb", QM_CV_RGB2GRAY, 3},       {"nv21", QM_CV_YUV2GRAY_NV21, 1},
    {"uyvy", QM_CV_YUV2GRAY_UYVY, 2}, {"yuyv", QM_CV_YUV2GRAY_YUYV, 2},
};

// Bytes of a w x h frame in format f: w*h*channels, or (w*h*3)/2 for 4:2:0.
inline size_t frame_length(const Format& f, int w, int h) {
  return f.code == QM_CV_YUV2GRAY_420 ? size_t(w) * h * 3 / 2 : size_t(w) * h * f.channels;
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
