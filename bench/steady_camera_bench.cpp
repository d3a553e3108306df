// The steady detector fed as a camera feeds it: distinct noisy frames from a
// ring, each evicted from the caches before its call, in NV21 and as
// YUV_420_888 planes (camera_feed.h). Every timed frame is set beside its
// floor, the rows the working image reads summed by a plain vector loop from
// the same frame, evicted too, just before:
//   steady_cam_<kind>/<layout>/<size>  the frames of each kind (camera_feed.h:
//                               still, moving, settle, decide_held,
//                               decide_send)
// and the parts of a still frame:
//   steady_cam_cells/luma/...   the working image read from an evicted frame
//   steady_cam_compare/luma/... the comparison of two working images (warm)
//   steady_cam_probe/luma/...   one of the guard's trial reads (warm frame)
// Counters: floor_us (the floor, µs a frame), x_floor (time over floor),
// heap (heap calls over the timed calls) and sent (sends a frame).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench.h"
#include "camera_feed.h"
#include "frames.h"
#include "heap_count.h"
#include "steady/compare.h"
#include "steady/grid.h"
#include "steady/limits.h"

namespace qmbench {
namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// What the timed frames of one run add up to.
struct Totals {
  double seconds = 0, floor = 0;
  int64_t heap = 0, sent = 0;
  void add(benchmark::State& state, const Timed& t) {
    state.SetIterationTime(t.seconds);
    seconds += t.seconds;
    floor += t.floor;
    heap += t.heap;
    sent += t.result > 0;
  }
  void report(benchmark::State& state) const {
    using benchmark::Counter;
    state.counters["floor_us"] = Counter(floor * 1e6, Counter::kAvgIterations);
    state.counters["x_floor"] = floor > 0 ? seconds / floor : 0;
    state.counters["heap"] = double(heap);
    state.counters["sent"] = Counter(double(sent), Counter::kAvgIterations);
  }
};

void cam_frame(benchmark::State& state, Kind kind, Layout l, Size s) {
  KindFeed feed(kind, s, l);
  if (feed.error()) return state.SkipWithError(feed.error());
  Totals t;
  for (auto _ : state) {
    t.add(state, feed.next());
    if (feed.error()) return state.SkipWithError(feed.error());
  }
  t.report(state);
}

// The working image alone: the cells read from an evicted frame, beside the
// floor of the same frame.
void cam_cells(benchmark::State& state, Size s) {
  const qm::steady::Grid g = shipped_grid(s);
  std::vector<qm::steady::Cell> cells(size_t(g.padded()));
  Totals t;
  int i = 0;
  for (auto _ : state) {
    const std::vector<unsigned char>& b = ring_frame(s, Scene::kA, i++);
    const CameraFrameQM f = camera_frame(s, kCameraLayouts[1], b);
    Timed one;
    evict(b.data(), b.size());
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(floor_sum(b.data(), s.w, g));
    one.floor = since(t0);
    evict(b.data(), b.size());
    t0 = Clock::now();
    qm::steady::read_cells(qm::steady::luma_source(f), g, cells.data());
    one.seconds = since(t0);
    benchmark::DoNotOptimize(cells.data());
    t.add(state, one);
  }
  t.report(state);
}

// The comparison alone, as a still frame runs it: each frame's working image
// against the first's, light fitted, shake forgiven (texture 0), the
// threshold the detector settles on for these frames.
void cam_compare(benchmark::State& state, Size s) {
  const qm::steady::Grid g = shipped_grid(s);
  const size_t n = size_t(g.padded());
  std::vector<std::vector<qm::steady::Cell>> cells(kRingFrames, std::vector<qm::steady::Cell>(n));
  for (int k = 0; k < kRingFrames; ++k) {
    const CameraFrameQM f = camera_frame(s, kCameraLayouts[1], ring_frame(s, Scene::kA, k));
    qm::steady::read_cells(qm::steady::luma_source(f), g, cells[size_t(k)].data());
    qm::steady::replicate_border(g, cells[size_t(k)].data());
  }
  CameraFeed feed(s, kCameraLayouts[1], 500);
  if (!feed.bring_to_rest(Scene::kA)) return state.SkipWithError("never came to rest");
  const SteadySettingsQM set = shipped_settings();
  const int threshold = int(feed.result().threshold * qm::steady::kCellOne + 0.5f);
  const qm::steady::CompareOptions o{true, true, set.shake * 256 / 100, 0, threshold};
  std::vector<qm::steady::Cell> pred(n);
  std::vector<uint8_t> mask(n), busy(n);
  std::vector<int32_t> rowGain(size_t(g.height));
  const qm::steady::CompareScratch scratch{pred.data(), mask.data(), rowGain.data(), busy.data()};
  int i = 0, changed = 0;
  for (auto _ : state) {
    const qm::steady::Cell* cur = cells[size_t(1 + i++ % (kRingFrames - 1))].data();
    changed += qm::steady::compare(g, cur, cells[0].data(), o, scratch).changedCells;
  }
  state.counters["changed"] =
      benchmark::Counter(double(changed), benchmark::Counter::kAvgIterations);
}

// One of the guard's trial reads: the scene on its finer grid, two rows a
// cell, the grid moved by a pixel each way, from a frame already in the
// caches (as it is after the decision's first read).
void cam_probe(benchmark::State& state, Size s) {
  SteadySettingsQM page = shipped_settings();
  page.cells = std::min(2 * page.cells, qm::steady::kMaxCells);
  const qm::steady::Grid g = qm::steady::grid_for(s.w, s.h, page);
  std::vector<qm::steady::Cell> cells(size_t(g.padded()));
  const CameraFrameQM f = camera_frame(s, kCameraLayouts[1], ring_frame(s, Scene::kA, 0));
  const qm::steady::LumaSource src = qm::steady::luma_source(f);
  int i = 0;
  for (auto _ : state) {
    const int d = i++ & 1 ? 1 : -1;
    benchmark::DoNotOptimize(
        qm::steady::read_cells_at(src, g, s.w, s.h, d, d, 2, cells.data()).count());
  }
  state.counters["cells"] = g.cells();
}

using PartBench = void (*)(benchmark::State&, Size);

std::string name_of(const char* what, const char* layout, const Size& s) {
  return std::string(what) + "/" + layout + "/" + size_name(s);
}

}  // namespace

void register_steady_camera() {
  for (const KindInfo& k : kKinds)
    for (const Layout& l : kCameraLayouts)
      for (const Size& s : kSizes)
        benchmark::RegisterBenchmark(
            name_of(("steady_cam_" + std::string(k.name)).c_str(), l.name, s).c_str(), cam_frame,
            k.kind, l, s)
            ->Unit(benchmark::kMicrosecond)
            ->UseManualTime();
  for (const Size& s : kSizes) {
    benchmark::RegisterBenchmark(name_of("steady_cam_cells", "luma", s).c_str(), cam_cells, s)
        ->Unit(benchmark::kMicrosecond)
        ->UseManualTime();
    const struct {
      const char* name;
      PartBench bench;
    } parts[] = {{"steady_cam_compare", cam_compare}, {"steady_cam_probe", cam_probe}};
    for (const auto& b : parts)
      benchmark::RegisterBenchmark(name_of(b.name, "luma", s).c_str(), b.bench, s)
          ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace qmbench
