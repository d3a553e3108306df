// The pixel kernels of the library: which exist on this target, and the one
// table that says which this process runs.
//
// Each family has a plain C kernel, the reference that tests hold the others
// to, and vector kernels beside it that give the same bytes:
//   half rows      imgproc/half_rows.cpp  keep every second unit of a row
//   change count   motion/changes.cpp     count bytes that differ by more
//                                         than QM_CHANGE_THRESHOLD, refreshing
//                                         the reference as it goes
// kernels() picks one of each: on x86 once per process from the CPU's
// features (SSE2 is always there, SSSE3 and AVX2 are asked for), on ARM at
// compile time (NEON), elsewhere the plain ones.
#ifndef QM_SIMD_KERNELS_H_
#define QM_SIMD_KERNELS_H_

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

#if QM_SIMD_X86
// What the CPU offers beyond SSE2.
bool cpu_has_ssse3();
bool cpu_has_avx2();
#endif

// The kernels this process runs, chosen at first use.
struct Kernels {
  HalfRowKernel halfRow[5];  // by unit bytes, 1 to 4; [0] is NULL
  RefreshKernel refreshCountingChanges;
};
const Kernels& kernels();

// The half-row kernel for units of 1 to 4 bytes; NULL for other units.
inline HalfRowKernel half_row_kernel(int unit) {
  return unit >= 1 && unit <= 4 ? kernels().halfRow[unit] : nullptr;
}

inline int64_t refresh_counting_changes(unsigned char* ref, const unsigned char* frame, int64_t n) {
  return kernels().refreshCountingChanges(ref, frame, n);
}

}  // namespace qm

#endif  // QM_SIMD_KERNELS_H_
