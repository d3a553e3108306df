// The steady detector per frame, on pages of text-like strokes, beside the
// exact detector's road on the very same camera frames:
//   steady_rest/...         the same page again and again, 33 ms apart, at
//                           rest after its send: nothing is sent
//   steady_moving/...       a page and the next under the turning leaf in
//                           turn: every timed frame moves
//   steady_decide_send/...  the frame on which a settled new page is decided
//                           and sent (guard, hand, and the halving written)
//   steady_decide_held/...  the frame on which a settled scene is decided to
//                           be the page sent last (guard and hand, no write)
//   steady_exact_rest/..., steady_exact_moving/...  the exact detector's road
//                           (getMotionResultFrameThreshold, thresholds out of
//                           reach) on the frames of rest and moving
//   steady_kernel_c/..., steady_kernel/...  the cell reading of one frame's
//                           luma with the plain row kernel and the chosen one
// Each reports "heap", the heap calls over its timed calls: a frame must
// make none.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "bench.h"
#include "frames.h"
#include "heap_count.h"
#include "pages.h"
#include "steady/grid.h"
#include "steady_detect_c.h"

namespace qmbench {
namespace {

constexpr int64_t kFrameMs = 33;

// How a frame reaches the detector: YUV_420_888 planes (pixel stride 2, V
// first, as NV21 devices hand them over), or a packed code.
struct Layout {
  const char* name;
  int format;
};

constexpr Layout kPlanes = {"nv21_planes", QM_FRAME_YUV_420_888};
constexpr Layout kPacked[] = {
    {"grey", QM_CV_GRAY2GRAY},    {"bgr", QM_CV_BGR2GRAY},       {"rgb", QM_CV_RGB2GRAY},
    {"nv21", QM_CV_YUV2GRAY_420}, {"uyvy", QM_CV_YUV2GRAY_UYVY}, {"yuyv", QM_CV_YUV2GRAY_YUY2},
};

// A camera frame of a page, with the bytes it points into.
struct Shot {
  std::vector<unsigned char> bytes[2];
  CameraFrameQM frame{};
};

Shot make_shot(const Page& p, const Layout& l) {
  Shot s;
  s.frame.width = p.w;
  s.frame.height = p.h;
  s.frame.format = l.format;
  const size_t n = size_t(p.w) * p.h;
  std::vector<unsigned char>& b = s.bytes[0];
  auto chroma = [&](int x, int y, int* u, int* v) {
    const size_t i = size_t(y / 2) * p.w + size_t(x / 2) * 2;
    *v = p.vu[i];
    *u = p.vu[i + 1];
  };
  switch (l.format) {
    case QM_FRAME_YUV_420_888: {
      b = p.y;
      s.bytes[1] = p.vu;
      const unsigned char* vu = s.bytes[1].data();
      const size_t len = s.bytes[1].size() - 1;
      s.frame.planes[0] = {b.data(), b.size(), p.w, 1};
      s.frame.planes[1] = {vu + 1, len, p.w, 2};  // U
      s.frame.planes[2] = {vu, len, p.w, 2};      // V
      return s;
    }
    case QM_CV_GRAY2GRAY:
      b = p.y;
      break;
    case QM_CV_YUV2GRAY_420:
      b = p.y;
      b.insert(b.end(), p.vu.begin(), p.vu.end());
      break;
    case QM_CV_BGR2GRAY:
    case QM_CV_RGB2GRAY:
      b.resize(n * 3);
      for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
          int u, v;
          chroma(x, y, &u, &v);
          const int Y = p.y[size_t(y) * p.w + x];
          const int r = std::clamp(Y + (359 * (v - 128) >> 8), 0, 255);
          const int g = std::clamp(Y - ((88 * (u - 128) + 183 * (v - 128)) >> 8), 0, 255);
          const int bl = std::clamp(Y + (454 * (u - 128) >> 8), 0, 255);
          unsigned char* px = &b[(size_t(y) * p.w + x) * 3];
          const bool rgb = l.format == QM_CV_RGB2GRAY;
          px[0] = static_cast<unsigned char>(rgb ? r : bl);
          px[1] = static_cast<unsigned char>(g);
          px[2] = static_cast<unsigned char>(rgb ? bl : r);
        }
      break;
    default:  // UYVY, YUYV
      b.resize(n * 2);
      for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; x += 2) {
          int u, v;
          chroma(x, y, &u, &v);
          const unsigned char y0 = p.y[size_t(y) * p.w + x], y1 = p.y[size_t(y) * p.w + x + 1];
          unsigned char* q = &b[(size_t(y) * p.w + x) * 2];
          if (l.format == QM_CV_YUV2GRAY_UYVY) {
            q[0] = static_cast<unsigned char>(u), q[1] = y0, q[2] = static_cast<unsigned char>(v),
            q[3] = y1;
          } else {
            q[0] = y0, q[1] = static_cast<unsigned char>(u), q[2] = y1,
            q[3] = static_cast<unsigned char>(v);
          }
        }
      break;
  }
  const int pixelBytes = l.format == QM_CV_GRAY2GRAY || l.format == QM_CV_YUV2GRAY_420 ? 1
                         : l.format == QM_CV_BGR2GRAY || l.format == QM_CV_RGB2GRAY    ? 3
                                                                                       : 2;
  s.frame.planes[0] = {b.data(), b.size(), p.w * pixelBytes, 1};
  return s;
}

// Pages A and B; C, the page that passes between two showings of A; and T,
// B under the leaf that turns to it.
struct Scenes {
  Shot a, b, c, t;
  Scenes(const Layout& l, const Size& s)
      : a(make_shot(make_page(s, 1), l)),
        b(make_shot(make_page(s, 2), l)),
        c(make_shot(shadowed(make_page(s, 3)), l)),
        t(make_shot(shadowed(make_page(s, 2)), l)) {}
};

// A detector with the shipped settings (sendWaitMs as asked) and an out
// buffer for its sends.
struct Steady {
  SteadyDetectorQM* d;
  std::vector<unsigned char> out;
  int64_t now = 0;
  explicit Steady(const CameraFrameQM& f, int sendWaitMs = 500) {
    SteadySettingsQM s;
    steadySettingsDefaults(&s);
    s.sendWaitMs = sendWaitMs;
    d = steadyDetectorCreate(&s, nullptr);
    out.resize(size_t(std::max(0, steadyOutSize(d, &f))));
  }
  ~Steady() { steadyDetectorFree(d); }
  int frame(const CameraFrameQM& f) {
    now += kFrameMs;
    return steadyDetectorFrame(d, &f, now, out.data(), out.size());
  }
  // The frame alone timed (manual time) and its heap calls added to *heap.
  int timed_frame(benchmark::State& state, const CameraFrameQM& f, int64_t* heap) {
    const int64_t heap0 = qmheap::allocations();
    const auto t0 = std::chrono::steady_clock::now();
    const int r = frame(f);
    const auto t1 = std::chrono::steady_clock::now();
    *heap += qmheap::allocations() - heap0;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    return r;
  }
  SteadyResultQM result() const {
    SteadyResultQM r{};
    r.size = sizeof r;
    steadyDetectorResult(d, &r);
    return r;
  }
};

// Fed until the scene is decided on (sent or held): at rest.
bool bring_to_rest(Steady& st, const CameraFrameQM& f) {
  for (int i = 0; i < 100; ++i) {
    if (st.frame(f) < 0) return false;
    if (st.result().state == QM_STEADY_REST) return true;
  }
  return false;
}

void report(benchmark::State& state, int64_t heap, int64_t sent) {
  state.counters["heap"] = double(heap);
  state.counters["sent"] = benchmark::Counter(double(sent), benchmark::Counter::kAvgIterations);
}

void steady_rest(benchmark::State& state, Layout l, Size s) {
  Scenes sc(l, s);
  Steady st(sc.a.frame);
  if (!bring_to_rest(st, sc.a.frame)) return state.SkipWithError("never came to rest");
  int64_t sent = 0;
  const int64_t heap0 = qmheap::allocations();
  for (auto _ : state) sent += st.frame(sc.a.frame) > 0;
  report(state, qmheap::allocations() - heap0, sent);
  if (st.result().state != QM_STEADY_REST) state.SkipWithError("left the rest");
}

// Each timed frame moves: a page and the next under the turning leaf in
// turn. The detector leaves out cells that change on and on (a screen in
// view), so every kMovingRun moving frames it sees twice as many still ones,
// untimed: the scene keeps counting as moving when it moves.
constexpr int kMovingRun = 16;

void steady_moving(benchmark::State& state, Layout l, Size s) {
  Scenes sc(l, s);
  Steady st(sc.a.frame);
  const CameraFrameQM* frames[2] = {&sc.a.frame, &sc.t.frame};
  int64_t sent = 0, heap = 0, i = 0;
  for (auto _ : state) {
    if (i % kMovingRun == 0)
      for (int k = 0; k < 2 * kMovingRun; ++k) st.frame(sc.a.frame);
    const CameraFrameQM& f = *frames[++i & 1];
    sent += st.timed_frame(state, f, &heap) > 0;
    if (st.result().state != QM_STEADY_MOVING) {
      state.SkipWithError("a timed frame did not move");
      break;
    }
  }
  report(state, heap, sent);
}

// One decision an iteration: the scene is shown (a move), held still until
// the next frame settles it, and that frame alone is timed. want is the held
// reason the decision must give.
void decide(benchmark::State& state, Steady& st, const CameraFrameQM* const* shows, int count,
            int want) {
  int64_t sent = 0, heap = 0, i = 0;
  SteadySettingsQM settings;
  settings.size = sizeof settings;
  steadyDetectorSettings(st.d, &settings);
  for (auto _ : state) {
    const CameraFrameQM& f = *shows[i++ % count];
    st.frame(f);
    while (st.result().stillMs + kFrameMs < settings.settleMs) st.frame(f);
    sent += st.timed_frame(state, f, &heap) > 0;
    const SteadyResultQM res = st.result();
    if (res.state != QM_STEADY_REST || res.held != want) {
      state.SkipWithError("the timed frame was not the decision expected");
      break;
    }
  }
  report(state, heap, sent);
}

// New pages in turn, no send wait: each decision sends.
void steady_decide_send(benchmark::State& state, Layout l, Size s) {
  Scenes sc(l, s);
  Steady st(sc.a.frame, 0);
  if (!bring_to_rest(st, sc.a.frame)) return state.SkipWithError("never came to rest");
  const CameraFrameQM* shows[2] = {&sc.b.frame, &sc.a.frame};
  decide(state, st, shows, 2, QM_STEADY_HELD_NONE);
}

// Page A again after another passed by: each decision holds it as the page
// sent last.
void steady_decide_held(benchmark::State& state, Layout l, Size s) {
  Scenes sc(l, s);
  Steady st(sc.a.frame, 0);
  if (!bring_to_rest(st, sc.a.frame)) return state.SkipWithError("never came to rest");
  int64_t sent = 0, heap = 0;
  SteadySettingsQM settings;
  settings.size = sizeof settings;
  steadyDetectorSettings(st.d, &settings);
  for (auto _ : state) {
    st.frame(sc.c.frame);  // passes by for one frame
    st.frame(sc.a.frame);  // back: the move
    while (st.result().stillMs + kFrameMs < settings.settleMs) st.frame(sc.a.frame);
    sent += st.timed_frame(state, sc.a.frame, &heap) > 0;
    const SteadyResultQM res = st.result();
    if (res.state != QM_STEADY_REST || res.held != QM_STEADY_HELD_SAME_PAGE) {
      state.SkipWithError("the timed frame was not held as the same page");
      break;
    }
  }
  report(state, heap, sent);
}

// The exact detector on the same camera frames: thresholds out of reach, as
// road_bench has them, so nothing is sent.
void exact(benchmark::State& state, const CameraFrameQM* const* frames, int count) {
  MotionDetection md = bench_record();
  std::vector<unsigned char> out(size_t(std::max(0, getFrameOutSize(frames[0], 0))));
  int64_t now = 0, sent = 0;
  getMotionResultFrameThreshold(&md, frames[0], now, INT_MAX, INT_MAX, 0, out.data(), out.size());
  const int64_t heap0 = qmheap::allocations();
  for (auto _ : state) {
    ++now;
    sent += getMotionResultFrameThreshold(&md, frames[now % count], now, INT_MAX, INT_MAX, 0,
                                          out.data(), out.size()) > 0;
  }
  report(state, qmheap::allocations() - heap0, sent);
  cvFreeImageQM(md.frame1);
}

void steady_exact_rest(benchmark::State& state, Layout l, Size s) {
  Scenes sc(l, s);
  const CameraFrameQM* frames[1] = {&sc.a.frame};
  exact(state, frames, 1);
}

void steady_exact_moving(benchmark::State& state, Layout l, Size s) {
  Scenes sc(l, s);
  const CameraFrameQM* frames[2] = {&sc.a.frame, &sc.t.frame};
  exact(state, frames, 2);
}

// The cell reading of one frame's luma plane, kernel given: every row read,
// every cell's span (the shipped grid: 64 cells across, 4 rows a cell), the
// next cell row's rows asked for ahead as the library does.
void kernel_read(benchmark::State& state, Size s, qm::steady::SumCellsRows kernel) {
  const Page p = make_page(s, 1);
  SteadySettingsQM settings;
  steadySettingsDefaults(&settings);
  const qm::steady::Grid g = qm::steady::grid_for(s.w, s.h, settings);
  std::vector<uint32_t> sums(size_t(g.width));
  std::vector<const unsigned char*> rows(size_t(g.height + 1) * size_t(g.rows));
  for (int cy = 0; cy < g.height; ++cy)
    for (int k = 0; k < g.rows; ++k) {
      const int64_t y =
          int64_t(g.y0) + int64_t(cy) * g.cellH + (2 * k + 1) * g.cellH / (2 * g.rows);
      rows[size_t(cy * g.rows + k)] = p.y.data() + y * s.w + g.x0 + g.spanOffset;
    }
  for (auto _ : state) {
    for (int cy = 0; cy < g.height; ++cy) {
      const unsigned char* const* now = rows.data() + size_t(cy * g.rows);
      kernel(now, cy + 1 < g.height ? now + g.rows : nullptr, g.rows, g.width, g.cellW, g.span, 1,
             sums.data());
      benchmark::DoNotOptimize(sums.data());
    }
    benchmark::ClobberMemory();
  }
  state.counters["span"] = g.span;
}

void steady_kernel_c(benchmark::State& state, Size s) {
  kernel_read(state, s, qm::steady::sum_cells_rows_c);
}
void steady_kernel(benchmark::State& state, Size s) {
  kernel_read(state, s, qm::steady::sum_cells_rows_kernel());
}

using Bench = void (*)(benchmark::State&, Layout, Size);

void add(const char* what, Bench b, const Layout& l, const Size& s, bool manual = false) {
  const std::string name = std::string(what) + "/" + l.name + "/" + size_name(s);
  auto* r = benchmark::RegisterBenchmark(name.c_str(), b, l, s)->Unit(benchmark::kMicrosecond);
  if (manual) r->UseManualTime();
}

void add_all(const Layout& l, const Size& s) {
  add("steady_rest", steady_rest, l, s);
  add("steady_exact_rest", steady_exact_rest, l, s);
  add("steady_moving", steady_moving, l, s, true);
  add("steady_exact_moving", steady_exact_moving, l, s);
  add("steady_decide_held", steady_decide_held, l, s, true);
  add("steady_decide_send", steady_decide_send, l, s, true);
}

}  // namespace

const char* const kSteadyLayouts[] = {"nv21_planes", "grey", "bgr",  "rgb",
                                      "nv21",        "uyvy", "yuyv", nullptr};

void register_steady() {
  for (const Size& s : kSizes) add_all(kPlanes, s);
  const Size full = kSizes[2];
  for (const Layout& l : kPacked) add_all(l, full);
  for (const Size& s : kSizes) {
    benchmark::RegisterBenchmark(("steady_kernel_c/luma/" + size_name(s)).c_str(), steady_kernel_c,
                                 s)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("steady_kernel/luma/" + size_name(s)).c_str(), steady_kernel, s)
        ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace qmbench
