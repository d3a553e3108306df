// The toolkit's hot operations on whole frames: grey conversion of each
// format and nearest-neighbour sampling to the working size.
#include <benchmark/benchmark.h>

#include "bench.h"
#include "frames.h"

namespace qmbench {
namespace {

void grey(benchmark::State& state, Format f, Size s) {
  const std::vector<unsigned char> frame = make_frame(f, s, 0);
  for (auto _ : state) {
    IplImageQM* g = cvCreateImageGRAYQMByUChar(frame.data(), s.w, s.h, f.channels, f.code);
    benchmark::DoNotOptimize(g->imageData);
    cvFreeImageQM(g);
  }
}

// The grey plane to the working image, as the straightforward road samples.
void nearest(benchmark::State& state, Size s) {
  const std::vector<unsigned char> plane = make_frame(kFormats[0], s, 0);
  IplImageQM* work = cvCreateImageQM(kDstHeight * s.w / s.h, kDstHeight, 1, QM_CV_GRAY2GRAY);
  for (auto _ : state) {
    cvGrayRsizeNear(plane.data(), s.w, s.h, work);
    benchmark::DoNotOptimize(work->imageData);
  }
  cvFreeImageQM(work);
}

}  // namespace

void register_toolkit() {
  for (const Size& s : kSizes) {
    for (const Format& f : kFormats)
      benchmark::RegisterBenchmark(("grey/" + std::string(f.name) + "/" + size_name(s)).c_str(),
                                   grey, f, s)
          ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("nearest/grey/" + size_name(s)).c_str(), nearest, s)
        ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace qmbench
