// Camera-like frames for the steady detector: rings of noisy frames, their
// eviction from the caches, and the floor of reading one.
#include "camera_feed.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <tuple>

#include "heap_count.h"
#include "pages.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON) || defined(__ARM_NEON__)
#include <arm_neon.h>
#endif

namespace qmbench {

const Layout kCameraLayouts[2] = {{"nv21", false}, {"nv21_planes", true}};

namespace {

// The step of a simulated clock, about 30 frames a second: the detector's time moves by this much
// per frame however long the benchmark really takes.
constexpr int64_t kFrameMs = 33;

// The page is chosen by make_page's second argument. Scene kT falls to the default and shares page
// 2 with kB, so the two differ only by the shadow and the noise.
Page scene_page(const Size& s, Scene scene) {
  switch (scene) {
    case Scene::kA:
      return make_page(s, 1);
    case Scene::kB:
      return make_page(s, 2);
    case Scene::kC:
      return shadowed(make_page(s, 3));
    default:
      return shadowed(make_page(s, 2));
  }
}

// A frame of the page: every luma byte with noise of about 2.2 levels
// (the sum of four 2-bit draws, less 6), each chroma byte within a level,
// fresh in every frame as a sensor's is.
std::vector<unsigned char> noisy_frame(const Page& p, uint32_t seed) {
  std::vector<unsigned char> f(p.y.size() + p.vu.size());
  for (int y = 0; y < p.h; ++y) {
    uint32_t r = mix(uint32_t(y), seed, 11);
    const unsigned char* in = p.y.data() + size_t(y) * p.w;
    unsigned char* out = f.data() + size_t(y) * p.w;
    for (int x = 0; x < p.w; ++x) {
      r ^= r << 13, r ^= r >> 17, r ^= r << 5;  // xorshift
      // Each draw is 0 to 3, so n runs from -6 to 6 around 0. With the low byte of r at 228
      // (binary 11100100) the draws are 0, 1, 2 and 3, and n is 0.
      const int n = int(r & 3) + int(r >> 2 & 3) + int(r >> 4 & 3) + int(r >> 6 & 3) - 6;
      out[x] = static_cast<unsigned char>(std::clamp(in[x] + n, 0, 255));
    }
  }
  uint32_t r = mix(seed, 12);
  for (size_t i = 0; i < p.vu.size(); ++i) {
    r ^= r << 13, r ^= r >> 17, r ^= r << 5;
    const int n = int(r & 1) - int(r >> 1 & 1);
    f[p.y.size() + i] = static_cast<unsigned char>(std::clamp(p.vu[i] + n, 0, 255));
  }
  return f;
}

using Ring = std::vector<std::vector<unsigned char>>;

}  // namespace

// Builds the whole ring on the first request for a size and scene. The references stay valid
// because a ring is not changed or dropped afterwards. The index must not be negative: its
// remainder could turn into a huge size_t.
const std::vector<unsigned char>& ring_frame(const Size& s, Scene scene, int i) {
  static std::map<std::tuple<int, int, int>, std::unique_ptr<Ring>> rings;
  std::unique_ptr<Ring>& ring = rings[{s.w, s.h, int(scene)}];
  if (!ring) {
    const Page page = scene_page(s, scene);
    ring = std::make_unique<Ring>();
    for (int k = 0; k < kRingFrames; ++k)
      ring->push_back(noisy_frame(page, uint32_t(int(scene) * kRingFrames + k)));
  }
  return (*ring)[size_t(i % kRingFrames)];
}

// The planes point into b without copying, so b must outlive the returned frame.
CameraFrameQM camera_frame(const Size& s, const Layout& l, const std::vector<unsigned char>& b) {
  CameraFrameQM f{};
  f.width = s.w;
  f.height = s.h;
  const size_t luma = size_t(s.w) * s.h;
  if (!l.planes) {
    f.format = QM_CV_YUV2GRAY_420;
    f.planes[0] = {b.data(), b.size(), s.w, 1};
    return f;
  }
  f.format = QM_FRAME_YUV_420_888;
  const unsigned char* vu = b.data() + luma;
  // U and V interleave and start one byte apart, so each plane is one byte shorter than the chroma
  // block. At 640x480 the block has 153600 bytes and len is 153599, which ends U on the buffer's
  // last byte.
  const size_t len = b.size() - luma - 1;
  f.planes[0] = {b.data(), luma, s.w, 1};
  f.planes[1] = {vu + 1, len, s.w, 2};  // U
  f.planes[2] = {vu, len, s.w, 2};      // V
  return f;
}

#if defined(__SSE2__)
void evict(const unsigned char* p, size_t n) {
  for (size_t i = 0; i < n; i += 64) _mm_clflush(p + i);
  // Steps of 64 from an unaligned p can miss the last cache line. With p 32 bytes into a line and
  // n = 100, the loop touches two lines while the last byte lies in a third.
  if (n) _mm_clflush(p + n - 1);
  _mm_mfence();
}
const char* evict_method() { return "clflush"; }
#else
void evict(const unsigned char*, size_t) {
  // 64 MiB, beyond the last-level cache of any phone or desktop part.
  static std::vector<unsigned char> sweep(size_t(64) << 20, 1);
  uint64_t sum = 0;
  for (size_t i = 0; i < sweep.size(); i += 64) sum += sweep[i];
  benchmark::DoNotOptimize(sum);
}
const char* evict_method() { return "sweep of 64 MiB"; }
#endif

SteadySettingsQM shipped_settings() {
  SteadySettingsQM s;
  steadySettingsDefaults(&s);
  return s;
}

qm::steady::Grid shipped_grid(const Size& s) {
  return qm::steady::grid_for(s.w, s.h, shipped_settings());
}

namespace {

uint64_t sum_bytes(const unsigned char* p, int64_t n) {
  uint64_t sum = 0;
  int64_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128i acc = zero;
  for (; i + 16 <= n; i += 16)
    acc = _mm_add_epi64(
        acc, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), zero));
  sum = uint64_t(_mm_cvtsi128_si64(acc)) + uint64_t(_mm_cvtsi128_si64(_mm_srli_si128(acc, 8)));
#elif defined(__ARM_NEON) || defined(__ARM_NEON__)
  uint32x4_t acc = vdupq_n_u32(0);
  // A 32-bit lane grows by at most 4 * 255 = 1020 a round, which leaves room for over four million
  // rounds, far more than a row of pixels needs.
  for (; i + 16 <= n; i += 16) acc = vpadalq_u16(acc, vpaddlq_u8(vld1q_u8(p + i)));
  sum = uint64_t(vgetq_lane_u32(acc, 0)) + vgetq_lane_u32(acc, 1) + vgetq_lane_u32(acc, 2) +
        vgetq_lane_u32(acc, 3);
#endif
  for (; i < n; ++i) sum += p[i];
  return sum;
}

}  // namespace

uint64_t floor_sum(const unsigned char* luma, int64_t rowStride, const qm::steady::Grid& g) {
  // The rows and the bytes of each that the working image reads: cell row
  // cy's k-th of g.rows rows lies at the middle of the k-th slice of the
  // cell's height.
  const int64_t first = int64_t(g.x0) + g.spanOffset;
  const int64_t bytes = int64_t(g.width - 1) * g.cellW + g.span;
  uint64_t sum = 0;
  for (int cy = 0; cy < g.height; ++cy)
    for (int k = 0; k < g.rows; ++k) {
      // With cellH 16 and 4 rows, k = 0 to 3 gives 2, 6, 10 and 14 below the cell's top.
      // Multiplying before dividing keeps the fractions from being rounded away early.
      const int64_t y =
          int64_t(g.y0) + int64_t(cy) * g.cellH + (2 * k + 1) * g.cellH / (2 * g.rows);
      sum += sum_bytes(luma + y * rowStride + first, bytes);
    }
  return sum;
}

CameraFeed::CameraFeed(const Size& s, const Layout& l, int sendWaitMs)
    : size_(s), layout_(l), grid_(shipped_grid(s)) {
  SteadySettingsQM settings = shipped_settings();
  settings.sendWaitMs = sendWaitMs;
  settleMs_ = settings.settleMs;
  d_ = steadyDetectorCreate(&settings, nullptr);
  const CameraFrameQM f = camera_frame(s, l, ring_frame(s, Scene::kA, 0));
  // A negative size from the library becomes an empty buffer; cast straight to size_t it would ask
  // for an enormous one.
  out_.resize(size_t(std::max(0, steadyOutSize(d_, &f))));
}

CameraFeed::~CameraFeed() { steadyDetectorFree(d_); }

// Each scene counts its own frames, so going back to a scene carries on with its next noisy frame,
// and the same bytes return only after eight.
const std::vector<unsigned char>& CameraFeed::next(Scene scene) {
  return ring_frame(size_, scene, at_[int(scene)]++);
}

int CameraFeed::frame(const CameraFrameQM& f) {
  now_ += kFrameMs;
  return steadyDetectorFrame(d_, &f, now_, out_.data(), out_.size());
}

int CameraFeed::show(Scene scene) { return frame(camera_frame(size_, layout_, next(scene))); }

Timed CameraFeed::timed(Scene scene) {
  using Clock = std::chrono::steady_clock;
  // Fetched before any clock starts, because the first use of a scene builds its whole ring.
  const std::vector<unsigned char>& b = next(scene);
  const CameraFrameQM f = camera_frame(size_, layout_, b);
  Timed t;
  evict(b.data(), b.size());
  auto t0 = Clock::now();
  benchmark::DoNotOptimize(floor_sum(b.data(), size_.w, grid_));
  auto t1 = Clock::now();
  t.floor = std::chrono::duration<double>(t1 - t0).count();
  // The floor has just read these rows into the caches; without a second eviction the detector
  // would be timed on warm data.
  evict(b.data(), b.size());
  if (around) around(true);
  const int64_t heap0 = qmheap::allocations();
  t0 = Clock::now();
  t.result = frame(f);
  t1 = Clock::now();
  t.heap = qmheap::allocations() - heap0;
  if (around) around(false);
  t.seconds = std::chrono::duration<double>(t1 - t0).count();
  return t;
}

SteadyResultQM CameraFeed::result() const {
  SteadyResultQM r{};
  r.size = sizeof r;
  steadyDetectorResult(d_, &r);
  return r;
}

bool CameraFeed::bring_to_rest(Scene scene) {
  for (int i = 0; i < 100; ++i) {
    if (show(scene) < 0) return false;
    if (result().state == QM_STEADY_REST) return true;
  }
  return false;
}

// Stops one frame short, so that the caller's next frame of the scene is the deciding one: with
// settleMs_ at 500 it would stop once stillMs reaches 467. There is no frame limit, so the scene
// has to be one that stays still.
void CameraFeed::until_settled(Scene scene) {
  while (result().stillMs + kFrameMs < settleMs_) show(scene);
}

const KindInfo kKinds[6] = {{Kind::kStill, "still"},
                            {Kind::kMoving, "moving"},
                            {Kind::kSettle, "settle"},
                            {Kind::kSettling, "settling"},
                            {Kind::kDecideHeld, "decide_held"},
                            {Kind::kDecideSend, "decide_send"}};

namespace {

constexpr int kMovingRun = 16;

bool in_state(const CameraFeed& feed, int state, int held) {
  const SteadyResultQM r = feed.result();
  return r.state == state && r.held == held;
}

}  // namespace

// The two deciding kinds get a send wait of 0, the others 500. Moving frames skip the initial rest
// because next() starts them with a still run of its own.
KindFeed::KindFeed(Kind kind, const Size& s, const Layout& l)
    : kind_(kind), feed_(s, l, kind == Kind::kDecideHeld || kind == Kind::kDecideSend ? 0 : 500) {
  // All but the moving frames need a page sent first.
  if (kind != Kind::kMoving && !feed_.bring_to_rest(Scene::kA)) error_ = "never came to rest";
}

Timed KindFeed::next() {
  const int64_t i = count_++;
  Timed t;
  switch (kind_) {
    case Kind::kStill:
      t = feed_.timed(Scene::kA);
      if (feed_.result().state != QM_STEADY_REST) error_ = "left the rest";
      break;
    case Kind::kMoving:
      // The still run shows page A, and i is even when it ends, so the first timed frame after it
      // is kT and differs from what came before.
      if (i % kMovingRun == 0)
        for (int k = 0; k < 2 * kMovingRun; ++k) feed_.show(Scene::kA);
      t = feed_.timed(i & 1 ? Scene::kA : Scene::kT);
      if (feed_.result().state != QM_STEADY_MOVING) error_ = "a timed frame did not move";
      break;
    case Kind::kSettle:
      feed_.show(Scene::kC);
      feed_.show(Scene::kA);
      t = feed_.timed(Scene::kA);
      if (!in_state(feed_, QM_STEADY_SETTLING, QM_STEADY_HELD_NOT_SETTLED))
        error_ = "the timed frame was not the first settling one";
      for (int k = 0; k < 5; ++k) feed_.show(Scene::kA);
      break;
    case Kind::kSettling:
      feed_.show(Scene::kC);
      feed_.show(Scene::kA);
      // The frame of A above is the move, these four are still, and the timed one is the fifth.
      for (int k = 0; k < 4; ++k) feed_.show(Scene::kA);
      t = feed_.timed(Scene::kA);
      if (!in_state(feed_, QM_STEADY_SETTLING, QM_STEADY_HELD_NOT_SETTLED))
        error_ = "the timed frame was not a settling one";
      feed_.show(Scene::kA);
      break;
    case Kind::kDecideHeld:
      feed_.show(Scene::kC);
      feed_.show(Scene::kA);
      feed_.until_settled(Scene::kA);
      t = feed_.timed(Scene::kA);
      if (!in_state(feed_, QM_STEADY_REST, QM_STEADY_HELD_SAME_PAGE))
        error_ = "the timed frame was not held as the same page";
      break;
    case Kind::kDecideSend: {
      // The constructor came to rest on page A, so the first call, with i = 0, shows B;
      // alternating from there makes each page differ from the one before it.
      const Scene scene = i & 1 ? Scene::kA : Scene::kB;
      feed_.show(scene);
      feed_.until_settled(scene);
      t = feed_.timed(scene);
      if (!in_state(feed_, QM_STEADY_REST, QM_STEADY_HELD_NONE) || t.result <= 0)
        error_ = "the timed frame did not send";
      break;
    }
  }
  return t;
}

}  // namespace qmbench
