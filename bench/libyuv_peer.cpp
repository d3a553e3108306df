// libyuv's point-sampled 2:1 plane scaling of a 4:2:0 frame's luma plane,
// the peer of the luma part of cvHalfYUV420.
#include <benchmark/benchmark.h>
#include <libyuv/scale.h>

#include "bench.h"
#include "frames.h"

namespace qmbench {
namespace {

void libyuv_luma(benchmark::State& state, Size s) {
  const std::vector<unsigned char> frame = make_frame(kFormats[3], s, 0);
  std::vector<unsigned char> out(size_t(s.w / 2) * size_t(s.h / 2));
  for (auto _ : state) {
    libyuv::ScalePlane(frame.data(), s.w, s.w, s.h, out.data(), s.w / 2, s.w / 2, s.h / 2,
                       libyuv::kFilterNone);
    benchmark::ClobberMemory();
  }
}

}  // namespace

void register_libyuv() {
  for (const Size& s : kSizes)
    benchmark::RegisterBenchmark(("libyuv_luma/nv21/" + size_name(s)).c_str(), libyuv_luma, s)
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace qmbench
