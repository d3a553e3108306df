// Frames and sizes shared by the benchmarks: the six pixel formats at three
// camera sizes, filled with a texture that differs between two phases.
#ifndef QM_BENCH_FRAMES_H_
#define QM_BENCH_FRAMES_H_

#include <string>
#include <vector>

#include "motion_detect_c.h"
#include "pixel_formats.h"

namespace qmbench {

// The six pixel formats (the tests' table) and a frame's length.
using qmtest::Format;
using qmtest::frame_length;
using qmtest::kFormats;

struct Size {
  int w, h;
};

extern const Size kSizes[3];

// Detector settings of the benchmarks: the static working height and crop.
constexpr int kDstHeight = 50;
constexpr int kCropRate = 33;

// A camera-like frame; phase 1 differs from phase 0 in a fifth of its bytes.
std::vector<unsigned char> make_frame(const Format& f, const Size& s, int phase);
// "640x480"
std::string size_name(const Size& s);
// A record as initMotionDetection leaves it, every frame accepted.
MotionDetection bench_record();

}  // namespace qmbench

#endif  // QM_BENCH_FRAMES_H_
