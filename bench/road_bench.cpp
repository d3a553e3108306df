// The frame entry points on non-sending frames, beside the straightforward
// road composed from the toolkit's exported operations (tests/straight_road.h,
// the very road that fast_road_test proves the library's equal to).
#include <benchmark/benchmark.h>

#include <climits>

#include "bench.h"
#include "frames.h"
#include "straight_road.h"

namespace qmbench {
namespace {

// Two frames in turn, thresholds out of reach: every frame is compared and
// counts changes, none is sent.
void road(benchmark::State& state, Format f, Size s) {
  std::vector<unsigned char> frames[2] = {make_frame(f, s, 0), make_frame(f, s, 1)};
  MotionDetection md = bench_record();
  int64_t now = 0;
  for (auto _ : state) {
    std::vector<unsigned char>& frame = frames[now & 1];
    benchmark::DoNotOptimize(getMotionResultThreshold(&md, frame.data(), s.w, s.h, f.channels,
                                                      f.code, ++now, INT_MAX, INT_MAX, 0));
  }
  state.counters["changes"] = md.number_of_changes;
  cvFreeImageQM(md.frame1);
}

// The same frame again with the modes' thresholds: at rest, nothing sent.
void road_modes(benchmark::State& state, Format f, Size s) {
  std::vector<unsigned char> frame = make_frame(f, s, 0);
  MotionDetection md = bench_record();
  int64_t now = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        getMotionResult(&md, frame.data(), s.w, s.h, f.channels, f.code, ++now, 0, 0));
  cvFreeImageQM(md.frame1);
}

// Thresholds out of reach, as road() has them.
constexpr qmtest::Call kNeverSent = {false, 0, 0, INT_MAX, INT_MAX};

void straight(benchmark::State& state, Format f, Size s) {
  std::vector<unsigned char> frames[2] = {make_frame(f, s, 0), make_frame(f, s, 1)};
  const qmtest::FrameShape shape = {s.w, s.h, f.channels, f.code};
  MotionDetection md = bench_record();
  int64_t now = 0;
  for (auto _ : state) {
    std::vector<unsigned char>& frame = frames[now & 1];
    benchmark::DoNotOptimize(qmtest::straight_road(&md, frame.data(), shape, ++now, kNeverSent));
  }
  state.counters["changes"] = md.number_of_changes;
  cvFreeImageQM(md.frame1);
}

}  // namespace

void register_road() {
  for (const Format& f : kFormats)
    for (const Size& s : kSizes) {
      const std::string tail = std::string("/") + f.name + "/" + size_name(s);
      benchmark::RegisterBenchmark(("road" + tail).c_str(), road, f, s)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("road_modes" + tail).c_str(), road_modes, f, s)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("straight" + tail).c_str(), straight, f, s)
          ->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace qmbench
