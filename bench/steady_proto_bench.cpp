// Prototypes for the steady detector's hot parts, timed beside the
// library's own code on the same frames, each checked to give the library's
// results before it is timed (the library has since taken up both, the cell
// sums over a cell's rows with the next cell row's lines asked for as it
// goes, and the change marks in 16-bit lanes):
//   steady_proto_cells/<how>/<size>  a frame's working image, from a frame in
//                                    the caches: lib (read_cells), rows4_sad
//                                    (the four rows of a cell in one call, each
//                                    group summed by psadbw), rows4_u16 (the
//                                    four rows added first in 16-bit lanes,
//                                    four cells reduced at once)
//   steady_proto_cold/<how>/<size>   the same from an evicted frame, beside
//                                    floor and floor_prefetch (the floor with
//                                    the next cell row's rows prefetched) and
//                                    rows4_sad_prefetch, rows4_u16_prefetch
//   steady_proto_mark/<how>/<size>   the changed cells of a still frame: copy
//                                    (the plain kernel's loop, copied to be
//                                    timed alone), sse2 (the same in 16-bit
//                                    lanes)
// x86 only (SSE2): the kernels the library would add beside its own.
#include <benchmark/benchmark.h>

#if defined(__SSE2__)
#include <emmintrin.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench.h"
#include "camera_feed.h"
#include "frames.h"
#include "steady/grid.h"

namespace qmbench {
namespace {

using qm::steady::Cell;
using qm::steady::Grid;
using Clock = std::chrono::steady_clock;

// The rows a cell row reads (the shipped grid reads 4).
constexpr int kRows = 4;

// The rows of cell row cy, each at the first cell's span.
void cell_rows(const unsigned char* luma, int64_t stride, const Grid& g, int cy,
               const unsigned char* rows[kRows]) {
  for (int k = 0; k < kRows; ++k) {
    const int64_t y = int64_t(g.y0) + int64_t(cy) * g.cellH + (2 * k + 1) * g.cellH / (2 * kRows);
    rows[k] = luma + y * stride + g.x0 + g.spanOffset;
  }
}

__m128i load8(const unsigned char* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
__m128i load16(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Each cell's four rows in one pass: groups of 16 bytes (then 8) of each row
// summed by psadbw, the rows' sums added in the register, one store a cell.
void sum4_sad(const unsigned char* const r[kRows], int count, int64_t cellStep, int span,
              uint32_t* out) {
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < count; ++i) {
    const int64_t o = i * cellStep;
    __m128i acc = zero;
    int j = 0;
    for (; j + 16 <= span; j += 16) {
      const __m128i a = _mm_add_epi64(_mm_sad_epu8(load16(r[0] + o + j), zero),
                                      _mm_sad_epu8(load16(r[1] + o + j), zero));
      const __m128i b = _mm_add_epi64(_mm_sad_epu8(load16(r[2] + o + j), zero),
                                      _mm_sad_epu8(load16(r[3] + o + j), zero));
      acc = _mm_add_epi64(acc, _mm_add_epi64(a, b));
    }
    for (; j < span; j += 8) {
      const __m128i a = _mm_unpacklo_epi64(load8(r[0] + o + j), load8(r[1] + o + j));
      const __m128i b = _mm_unpacklo_epi64(load8(r[2] + o + j), load8(r[3] + o + j));
      acc = _mm_add_epi64(acc, _mm_add_epi64(_mm_sad_epu8(a, zero), _mm_sad_epu8(b, zero)));
    }
    out[i] = uint32_t(_mm_cvtsi128_si32(acc) + _mm_cvtsi128_si32(_mm_srli_si128(acc, 8)));
  }
}

// A cell's four rows added first, 8 bytes at a time, in 16-bit lanes (at
// most 4 x 255 a lane a group, 3 groups for a span of 24).
__m128i rows_u16(const unsigned char* const r[kRows], int64_t o, int span) {
  const __m128i zero = _mm_setzero_si128();
  __m128i s = zero;
  for (int j = 0; j < span; j += 8) {
    const __m128i a = _mm_add_epi16(_mm_unpacklo_epi8(load8(r[0] + o + j), zero),
                                    _mm_unpacklo_epi8(load8(r[1] + o + j), zero));
    const __m128i b = _mm_add_epi16(_mm_unpacklo_epi8(load8(r[2] + o + j), zero),
                                    _mm_unpacklo_epi8(load8(r[3] + o + j), zero));
    s = _mm_add_epi16(s, _mm_add_epi16(a, b));
  }
  return s;
}

// Four cells' lanes reduced at once: pairs to 32 bits, then a transpose.
void sum4_u16(const unsigned char* const r[kRows], int count, int64_t cellStep, int span,
              uint32_t* out) {
  const __m128i ones = _mm_set1_epi16(1);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i a = _mm_madd_epi16(rows_u16(r, i * cellStep, span), ones);
    const __m128i b = _mm_madd_epi16(rows_u16(r, (i + 1) * cellStep, span), ones);
    const __m128i c = _mm_madd_epi16(rows_u16(r, (i + 2) * cellStep, span), ones);
    const __m128i d = _mm_madd_epi16(rows_u16(r, (i + 3) * cellStep, span), ones);
    const __m128i ab = _mm_add_epi32(_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b));
    const __m128i cd = _mm_add_epi32(_mm_unpacklo_epi32(c, d), _mm_unpackhi_epi32(c, d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_add_epi32(_mm_unpacklo_epi64(ab, cd), _mm_unpackhi_epi64(ab, cd)));
  }
  if (i < count) {
    const unsigned char* rest[kRows] = {r[0] + i * cellStep, r[1] + i * cellStep,
                                        r[2] + i * cellStep, r[3] + i * cellStep};
    sum4_sad(rest, count - i, cellStep, span, out + i);
  }
}

using Sum4 = void (*)(const unsigned char* const r[kRows], int count, int64_t cellStep, int span,
                      uint32_t* out);

// The next cell row's rows asked for while this one is summed.
void prefetch_rows(const unsigned char* const r[kRows], int64_t bytes) {
  for (int k = 0; k < kRows; ++k)
    for (int64_t x = 0; x < bytes; x += 64)
      _mm_prefetch(reinterpret_cast<const char*>(r[k] + x), _MM_HINT_T0);
}

// A working image as read_cells makes it (the mean by the same reciprocal),
// from the cell sums of sum.
void read_proto(Sum4 sum, bool prefetch, const unsigned char* luma, int64_t stride, const Grid& g,
                Cell* cells) {
  const uint32_t n = uint32_t(g.span) * kRows;
  const uint64_t inverse = (uint64_t(1) << 32) / n + 1;
  const int64_t bytes = int64_t(g.width - 1) * g.cellW + g.span;
  uint32_t sums[128];
  const unsigned char* rows[kRows];
  const unsigned char* ahead[kRows];
  cell_rows(luma, stride, g, 0, rows);
  for (int cy = 0; cy < g.height; ++cy) {
    if (prefetch && cy + 1 < g.height) {
      cell_rows(luma, stride, g, cy + 1, ahead);
      prefetch_rows(ahead, bytes);
    }
    sum(rows, g.width, g.cellW, g.span, sums);
    Cell* out = cells + g.at(0, cy);
    for (int i = 0; i < g.width; ++i)
      out[i] = Cell(((uint64_t(sums[i]) * qm::steady::kCellOne + n / 2) * inverse) >> 32);
    if (cy + 1 < g.height) cell_rows(luma, stride, g, cy + 1, rows);
  }
}

// The floor's rows with the next cell row's rows prefetched.
uint64_t floor_prefetch(const unsigned char* luma, int64_t stride, const Grid& g) {
  const int64_t bytes = int64_t(g.width - 1) * g.cellW + g.span;
  const __m128i zero = _mm_setzero_si128();
  __m128i acc = zero;
  const unsigned char* rows[kRows];
  const unsigned char* ahead[kRows];
  for (int cy = 0; cy < g.height; ++cy) {
    cell_rows(luma, stride, g, cy, rows);
    if (cy + 1 < g.height) {
      cell_rows(luma, stride, g, cy + 1, ahead);
      prefetch_rows(ahead, bytes);
    }
    for (int k = 0; k < kRows; ++k) {
      int64_t x = 0;
      for (; x + 16 <= bytes; x += 16)
        acc = _mm_add_epi64(acc, _mm_sad_epu8(load16(rows[k] + x), zero));
    }
  }
  return uint64_t(_mm_cvtsi128_si64(acc));
}

enum class How { kLib, kSad, kU16, kFloor, kFloorPrefetch, kSadPrefetch, kU16Prefetch };

void run_read(How how, const CameraFrameQM& f, const Grid& g, Cell* cells) {
  const unsigned char* luma = f.planes[0].data;
  const int64_t stride = f.planes[0].rowStride;
  switch (how) {
    case How::kLib:
      return qm::steady::read_cells(qm::steady::luma_source(f), g, cells);
    case How::kSad:
      return read_proto(sum4_sad, false, luma, stride, g, cells);
    case How::kU16:
      return read_proto(sum4_u16, false, luma, stride, g, cells);
    case How::kSadPrefetch:
      return read_proto(sum4_sad, true, luma, stride, g, cells);
    case How::kU16Prefetch:
      return read_proto(sum4_u16, true, luma, stride, g, cells);
    case How::kFloor:
      benchmark::DoNotOptimize(floor_sum(luma, stride, g));
      return;
    case How::kFloorPrefetch:
      benchmark::DoNotOptimize(floor_prefetch(luma, stride, g));
      return;
  }
}

// The prototype's cells are the library's, on every frame of the ring.
bool same_cells(How how, const Size& s, const Grid& g) {
  if (how == How::kFloor || how == How::kFloorPrefetch) return true;
  std::vector<Cell> want(size_t(g.padded())), got(size_t(g.padded()));
  for (int k = 0; k < kRingFrames; ++k) {
    const CameraFrameQM f = camera_frame(s, kCameraLayouts[1], ring_frame(s, Scene::kA, k));
    run_read(How::kLib, f, g, want.data());
    run_read(how, f, g, got.data());
    if (want != got) return false;
  }
  return true;
}

void proto_cells(benchmark::State& state, How how, Size s) {
  const Grid g = shipped_grid(s);
  if (g.rows != kRows || g.span % 8) return state.SkipWithError("not the shipped grid");
  if (!same_cells(how, s, g)) return state.SkipWithError("cells differ from the library's");
  std::vector<Cell> cells(size_t(g.padded()));
  const CameraFrameQM f = camera_frame(s, kCameraLayouts[1], ring_frame(s, Scene::kA, 0));
  for (auto _ : state) {
    run_read(how, f, g, cells.data());
    benchmark::DoNotOptimize(cells.data());
  }
}

void proto_cold(benchmark::State& state, How how, Size s) {
  const Grid g = shipped_grid(s);
  if (g.rows != kRows || g.span % 8) return state.SkipWithError("not the shipped grid");
  if (!same_cells(how, s, g)) return state.SkipWithError("cells differ from the library's");
  std::vector<Cell> cells(size_t(g.padded()));
  int i = 0;
  for (auto _ : state) {
    const std::vector<unsigned char>& b = ring_frame(s, Scene::kA, i++);
    const CameraFrameQM f = camera_frame(s, kCameraLayouts[1], b);
    evict(b.data(), b.size());
    const auto t0 = Clock::now();
    run_read(how, f, g, cells.data());
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    benchmark::DoNotOptimize(cells.data());
  }
}

// The plain change marks (mark_changes_c, steady/change_marks.cpp), copied to
// be timed alone.
int mark_copy(const Grid& g, const Cell* cur, const Cell* pred, int shake, int texture,
              int threshold, const uint8_t* ignore, uint8_t* mask, int* large) {
  const int st = g.stride();
  const int w = g.width;
  int changed = 0, big = 0;
  for (int y = 0; y < g.height; ++y) {
    const int i0 = g.at(0, y);
    const Cell* __restrict c = cur + i0;
    const Cell* __restrict p = pred + i0;
    const uint8_t* __restrict skip = ignore + i0;
    uint8_t* __restrict m = mask + i0;
    for (int x = 0; x < w; ++x) {
      const int v = p[x];
      const int lo =
          std::min(std::min(std::min(p[x - 1], p[x + 1]), std::min(p[x - st], p[x + st])), p[x]);
      const int hi =
          std::max(std::max(std::max(p[x - 1], p[x + 1]), std::max(p[x - st], p[x + st])), p[x]);
      const int textured = ((hi - lo) * texture) >> 8;
      const int above = v + (((hi - v) * shake) >> 8) + textured;
      const int below = v - (((v - lo) * shake) >> 8) - textured;
      const int excess = std::max(c[x] - above, below - c[x]);
      const int on = excess > threshold;
      const int counted = skip[x] ? 0 : 1;
      m[x] = uint8_t(on);
      changed += on & counted;
      big += (excess > 4 * threshold + (hi - lo)) & counted;
    }
  }
  *large = big;
  return changed;
}

// The same in 16-bit lanes, 8 cells a step: (d * k) >> 8 as the high half
// of d * (k << 8), exact for k below 256 (k = 256 is d itself).
int mark_sse2(const Grid& g, const Cell* cur, const Cell* pred, int shake, int texture,
              int threshold, const uint8_t* ignore, uint8_t* mask, int* large) {
  const int st = g.stride();
  const __m128i zero = _mm_setzero_si128();
  const __m128i kShake = _mm_set1_epi16(int16_t(uint16_t(std::min(shake, 255) << 8)));
  const __m128i kTexture = _mm_set1_epi16(int16_t(uint16_t(std::min(texture, 255) << 8)));
  const __m128i kThreshold = _mm_set1_epi16(int16_t(threshold));
  const __m128i kLarge = _mm_set1_epi16(int16_t(4 * threshold));
  auto scale = [](__m128i d, __m128i k, bool whole) { return whole ? d : _mm_mulhi_epu16(d, k); };
  const bool shakeWhole = shake >= 256, textureWhole = texture >= 256;
  __m128i changed = zero, big = zero;
  auto at = [](const Cell* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  for (int y = 0; y < g.height; ++y) {
    const int i0 = g.at(0, y);
    for (int x = 0; x + 8 <= g.width; x += 8) {
      const Cell* p = pred + i0 + x;
      const __m128i v = at(p);
      const __m128i l = at(p - 1), r = at(p + 1), u = at(p - st), d = at(p + st);
      const __m128i lo = _mm_min_epi16(_mm_min_epi16(_mm_min_epi16(l, r), _mm_min_epi16(u, d)), v);
      const __m128i hi = _mm_max_epi16(_mm_max_epi16(_mm_max_epi16(l, r), _mm_max_epi16(u, d)), v);
      const __m128i range = _mm_sub_epi16(hi, lo);
      const __m128i textured = scale(range, kTexture, textureWhole);
      const __m128i above = _mm_add_epi16(
          _mm_add_epi16(v, scale(_mm_sub_epi16(hi, v), kShake, shakeWhole)), textured);
      const __m128i below = _mm_sub_epi16(
          _mm_sub_epi16(v, scale(_mm_sub_epi16(v, lo), kShake, shakeWhole)), textured);
      const __m128i c = at(cur + i0 + x);
      const __m128i excess = _mm_max_epi16(_mm_sub_epi16(c, above), _mm_sub_epi16(below, c));
      const __m128i on = _mm_cmpgt_epi16(excess, kThreshold);
      const __m128i counted =
          _mm_cmpeq_epi16(_mm_unpacklo_epi8(load8(ignore + i0 + x), zero), zero);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(mask + i0 + x),
                       _mm_packs_epi16(_mm_srli_epi16(on, 15), zero));
      changed = _mm_sub_epi16(changed, _mm_and_si128(on, counted));
      big = _mm_sub_epi16(
          big, _mm_and_si128(_mm_cmpgt_epi16(excess, _mm_add_epi16(kLarge, range)), counted));
    }
  }
  // Lanes count at most a cell row a lane: 128 rows, no wrap.
  auto total = [](__m128i s) {
    const __m128i pairs = _mm_madd_epi16(s, _mm_set1_epi16(1));
    const __m128i half = _mm_add_epi32(pairs, _mm_srli_si128(pairs, 8));
    return _mm_cvtsi128_si32(_mm_add_epi32(half, _mm_srli_si128(half, 4)));
  };
  *large = total(big);
  return total(changed);
}

using Mark = int (*)(const Grid&, const Cell*, const Cell*, int, int, int, const uint8_t*, uint8_t*,
                     int*);

// Still frames of page A against the first, as the detector compares them
// (the first's border replicated, as the prediction's is), shake 30 %, a
// little texture, the threshold of a quiet camera.
void proto_mark(benchmark::State& state, Mark mark, Size s) {
  const Grid g = shipped_grid(s);
  if (g.width % 8) return state.SkipWithError("not the shipped grid");
  const size_t n = size_t(g.padded());
  std::vector<std::vector<Cell>> cells(kRingFrames, std::vector<Cell>(n));
  for (int k = 0; k < kRingFrames; ++k) {
    const CameraFrameQM f = camera_frame(s, kCameraLayouts[1], ring_frame(s, Scene::kA, k));
    qm::steady::read_cells(qm::steady::luma_source(f), g, cells[size_t(k)].data());
    qm::steady::replicate_border(g, cells[size_t(k)].data());
  }
  const int shake = 30 * 256 / 100, texture = 12, threshold = 12;
  std::vector<uint8_t> ignore(n), want(n), got(n);
  for (int k = 1; k < kRingFrames; ++k) {
    int wantLarge = 0, gotLarge = 0;
    const int a = mark_copy(g, cells[size_t(k)].data(), cells[0].data(), shake, texture, threshold,
                            ignore.data(), want.data(), &wantLarge);
    const int b = mark(g, cells[size_t(k)].data(), cells[0].data(), shake, texture, threshold,
                       ignore.data(), got.data(), &gotLarge);
    if (a != b || wantLarge != gotLarge || want != got)
      return state.SkipWithError("marks differ from the library's");
  }
  int i = 0, changed = 0, large = 0;
  for (auto _ : state) {
    changed += mark(g, cells[size_t(1 + i++ % (kRingFrames - 1))].data(), cells[0].data(), shake,
                    texture, threshold, ignore.data(), got.data(), &large);
    benchmark::DoNotOptimize(got.data());
  }
  state.counters["changed"] =
      benchmark::Counter(double(changed), benchmark::Counter::kAvgIterations);
}

}  // namespace

void register_steady_proto() {
  const struct {
    How how;
    const char* name;
    bool warm;
  } reads[] = {{How::kLib, "lib", true},
               {How::kSad, "rows4_sad", true},
               {How::kU16, "rows4_u16", true},
               {How::kFloor, "floor", false},
               {How::kFloorPrefetch, "floor_prefetch", false},
               {How::kSadPrefetch, "rows4_sad_prefetch", false},
               {How::kU16Prefetch, "rows4_u16_prefetch", false}};
  for (const Size& s : kSizes) {
    for (const auto& r : reads) {
      if (r.warm)
        benchmark::RegisterBenchmark(
            ("steady_proto_cells/" + std::string(r.name) + "/" + size_name(s)).c_str(), proto_cells,
            r.how, s)
            ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(
          ("steady_proto_cold/" + std::string(r.name) + "/" + size_name(s)).c_str(), proto_cold,
          r.how, s)
          ->Unit(benchmark::kMicrosecond)
          ->UseManualTime();
    }
    benchmark::RegisterBenchmark(("steady_proto_mark/copy/" + size_name(s)).c_str(), proto_mark,
                                 mark_copy, s)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("steady_proto_mark/sse2/" + size_name(s)).c_str(), proto_mark,
                                 mark_sse2, s)
        ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace qmbench

#else

namespace qmbench {
void register_steady_proto() {}
}  // namespace qmbench

#endif
