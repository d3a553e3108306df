// The pixel kernels of the library: which exist on this target, and the one
// table that says which this process runs.
//
// Each family has a plain C kernel, the reference that tests hold the others
// to, and vector kernels beside it that give the same bytes:
//   half rows      imgproc/half_rows.cpp  keep every second unit of a row
//   change count   motion/changes.cpp     count bytes that differ by more
//                                         than QM_CHANGE_THRESHOLD, refreshing
//                                         the reference as it goes
//   cell sums      steady/cell_sums.cpp   the steady detector's sums of a
//                                         cell's bytes over its rows
//   change marks   steady/change_marks.cpp the steady detector's changed
//                                         cells, against a prediction
// The kernels come in levels (QM_SIMD_LEVELS below): on x86 plain, sse2,
// ssse3, avx2; on ARM with NEON plain, neon; elsewhere plain alone. kernels()
// takes, once per process, the best level the CPU runs (x86: SSE2 is always
// there, SSSE3 and AVX2 are asked for; NEON is known at compile time),
// capped by the environment variable QM_SIMD_MAX when it names a level, so
// that tests can run the lower levels on a machine that has the higher ones.
#ifndef QM_SIMD_KERNELS_H_
#define QM_SIMD_KERNELS_H_

#include <cstddef>
#include <cstdint>

// x86 with SSE2, the baseline of x86-64 (src/CMakeLists.txt asks for it on
// 32-bit x86); the kernels for later features are compiled with target
// attributes and run only where the CPU has them.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
#define QM_SIMD_X86 1
#endif
#if defined(__ARM_NEON) || defined(__ARM_NEON__)
#define QM_SIMD_NEON 1
#endif

// This target's levels, lowest first, as X(name, enumerator): each level
// runs the kernels of those below it as well. The names are what QM_SIMD_MAX
// takes; tests/CMakeLists.txt reads them to run suites once a level.
#if QM_SIMD_X86
#define QM_SIMD_LEVELS(X) X(plain, kPlain) X(sse2, kSse2) X(ssse3, kSsse3) X(avx2, kAvx2)
#elif QM_SIMD_NEON
#define QM_SIMD_LEVELS(X) X(plain, kPlain) X(neon, kNeon)
#else
#define QM_SIMD_LEVELS(X) X(plain, kPlain)
#endif

namespace qm {

// Half rows: half_rowN(src, dst, count) writes units 0, 2, 4, ... of src as
// count units to dst: dst[u*j + k] = src[2*u*j + k] for j < count, k < u
// (u = N bytes: a pixel of 1 or 3 bytes, a 4:2:0 chroma pair, a packed 4:2:2
// group). It may read the unit each kept one skips, the last one's too: up to
// src[2*count*u - 1], never further; it writes no byte past dst[u*count - 1].
// dst may equal src, or lie anywhere before it: every source byte is read
// before a store can reach it.
using HalfRowKernel = void (*)(const unsigned char* src, unsigned char* dst, int count);

void half_row1_c(const unsigned char* src, unsigned char* dst, int count);
void half_row2_c(const unsigned char* src, unsigned char* dst, int count);
void half_row3_c(const unsigned char* src, unsigned char* dst, int count);
void half_row4_c(const unsigned char* src, unsigned char* dst, int count);
// Portable: a 4-byte move a pixel, for targets without a vector kernel.
void half_row3_word(const unsigned char* src, unsigned char* dst, int count);
#if QM_SIMD_X86
void half_row1_sse2(const unsigned char* src, unsigned char* dst, int count);
void half_row2_sse2(const unsigned char* src, unsigned char* dst, int count);
void half_row4_sse2(const unsigned char* src, unsigned char* dst, int count);
void half_row3_ssse3(const unsigned char* src, unsigned char* dst, int count);
void half_row1_avx2(const unsigned char* src, unsigned char* dst, int count);
void half_row2_avx2(const unsigned char* src, unsigned char* dst, int count);
void half_row4_avx2(const unsigned char* src, unsigned char* dst, int count);
#endif
#if QM_SIMD_NEON
void half_row1_neon(const unsigned char* src, unsigned char* dst, int count);
void half_row2_neon(const unsigned char* src, unsigned char* dst, int count);
void half_row3_neon(const unsigned char* src, unsigned char* dst, int count);
void half_row4_neon(const unsigned char* src, unsigned char* dst, int count);
#endif

// Change count with refresh: the bytes i < n with |ref[i] - frame[i]| >
// QM_CHANGE_THRESHOLD, counted without making a change mask, while frame is
// copied into ref (ref[i] = frame[i]), in one pass: the detector's steady
// state, comparing with the reference and refreshing it at once.
using RefreshKernel = int64_t (*)(unsigned char* ref, const unsigned char* frame, int64_t n);

int64_t refresh_counting_changes_c(unsigned char* ref, const unsigned char* frame, int64_t n);
#if QM_SIMD_X86
int64_t refresh_counting_changes_sse2(unsigned char* ref, const unsigned char* frame, int64_t n);
#endif
#if QM_SIMD_NEON
int64_t refresh_counting_changes_neon(unsigned char* ref, const unsigned char* frame, int64_t n);
#endif

// Cell sums over rows: for each of count cells cellStep bytes apart, the sum
// of span bytes step bytes apart in each of rowCount rows: sums[i] =
// sum(rows[k][i*cellStep + j*step], k < rowCount, j < span). ahead, when not
// NULL, holds rowCount rows read next (the next cell row's, at the same
// cells): their lines are asked from memory as the sums reach each cell. The
// vector kernels read rows of step 1 in groups of 8 bytes; a span shorter
// than that they read as a group too, masked, in every cell but the last
// when the group reaches no further than the next cell's span; what they do
// not read so they hand to the plain one.
namespace steady {
using SumCellsRows = void (*)(const unsigned char* const* rows, const unsigned char* const* ahead,
                              int rowCount, int count, int64_t cellStep, int span, int step,
                              uint32_t* sums);

void sum_cells_rows_c(const unsigned char* const* rows, const unsigned char* const* ahead,
                      int rowCount, int count, int64_t cellStep, int span, int step,
                      uint32_t* sums);
#if QM_SIMD_X86
void sum_cells_rows_sse2(const unsigned char* const* rows, const unsigned char* const* ahead,
                         int rowCount, int count, int64_t cellStep, int span, int step,
                         uint32_t* sums);
void sum_cells_rows_avx2(const unsigned char* const* rows, const unsigned char* const* ahead,
                         int rowCount, int count, int64_t cellStep, int span, int step,
                         uint32_t* sums);
#endif
#if QM_SIMD_NEON
void sum_cells_rows_neon(const unsigned char* const* rows, const unsigned char* const* ahead,
                         int rowCount, int count, int64_t cellStep, int span, int step,
                         uint32_t* sums);
#endif

// Change marks: over height rows of width cells, stride cells apart, each
// cell with its neighbours left, right, above and below (a padded image's
// interior: cur, pred, left and changed at its first cell), changed[i] = 1
// where cur differs from pred beyond the threshold after taking off
// shake256/256 of the way towards the highest and lowest of pred's cell and
// its four neighbours, and tremor256/256 of their range; 0 elsewhere. The
// changed cells and the large changes (beyond four thresholds and the range)
// are counted where left[i] is 0. Cells are 0 to 4095; the vector kernels
// take allowances of 0 to 256 and hand others to the plain one.
struct ChangeLimits {
  int shake256, tremor256, threshold;
};
struct ChangeCounts {
  int changed, large;
};
using MarkChanges = ChangeCounts (*)(const int16_t* cur, const int16_t* pred, const uint8_t* left,
                                     int width, int height, ptrdiff_t stride,
                                     const ChangeLimits& limits, uint8_t* changed);

ChangeCounts mark_changes_c(const int16_t* cur, const int16_t* pred, const uint8_t* left, int width,
                            int height, ptrdiff_t stride, const ChangeLimits& limits,
                            uint8_t* changed);
#if QM_SIMD_X86
ChangeCounts mark_changes_sse2(const int16_t* cur, const int16_t* pred, const uint8_t* left,
                               int width, int height, ptrdiff_t stride, const ChangeLimits& limits,
                               uint8_t* changed);
#endif
#if QM_SIMD_NEON
ChangeCounts mark_changes_neon(const int16_t* cur, const int16_t* pred, const uint8_t* left,
                               int width, int height, ptrdiff_t stride, const ChangeLimits& limits,
                               uint8_t* changed);
#endif
}  // namespace steady

#if QM_SIMD_X86
// What the CPU offers beyond SSE2.
bool cpu_has_ssse3();
bool cpu_has_avx2();
#endif

#define QM_SIMD_ENUMERATOR(name, enumerator) enumerator,
enum class SimdLevel { QM_SIMD_LEVELS(QM_SIMD_ENUMERATOR) };
#undef QM_SIMD_ENUMERATOR
#define QM_SIMD_ONE(name, enumerator) +1
constexpr int kSimdLevelCount = 0 QM_SIMD_LEVELS(QM_SIMD_ONE);
#undef QM_SIMD_ONE
constexpr SimdLevel kSimdBest = SimdLevel(kSimdLevelCount - 1);

// The level's name ("plain", "sse2", ...).
const char* simd_level_name(SimdLevel level);
// The level of this target with that name; false for any other name.
bool simd_level_named(const char* name, SimdLevel* level);
// The best level this CPU runs.
SimdLevel cpu_simd_level();
// The cap QM_SIMD_MAX sets: the level it names, or kSimdBest when it is
// unset or empty. A name this target lacks ends the process with a message
// on stderr, so that a test run never passes at a level it did not ask for.
SimdLevel simd_level_cap();
// The level this process runs: the CPU's, capped; decided at first use.
SimdLevel simd_level();

// A table of kernels, one of each family.
struct Kernels {
  HalfRowKernel halfRow[5];  // by unit bytes, 1 to 4; [0] is NULL
  RefreshKernel refreshCountingChanges;
  steady::SumCellsRows sumCellsRows;
  steady::MarkChanges markChanges;
};
// The fastest kernels of the level and those below it. The CPU must run
// that level for the table to be run.
Kernels kernels_for(SimdLevel level);
// The kernels this process runs: kernels_for(simd_level()), chosen at first
// use.
const Kernels& kernels();

// The half-row kernel for units of 1 to 4 bytes; NULL for other units.
inline HalfRowKernel half_row_kernel(int unit) {
  return unit >= 1 && unit <= 4 ? kernels().halfRow[unit] : nullptr;
}

inline int64_t refresh_counting_changes(unsigned char* ref, const unsigned char* frame, int64_t n) {
  return kernels().refreshCountingChanges(ref, frame, n);
}

namespace steady {
inline SumCellsRows sum_cells_rows_kernel() { return kernels().sumCellsRows; }
inline MarkChanges mark_changes_kernel() { return kernels().markChanges; }
}  // namespace steady

}  // namespace qm

#endif  // QM_SIMD_KERNELS_H_
