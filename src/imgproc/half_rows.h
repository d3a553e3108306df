// Row kernels of the half-size output: keep every second unit of a row, where
// a unit is a pixel (1 or 3 bytes), a 4:2:0 chroma pair (2 bytes) or a packed
// 4:2:2 group (4 bytes).
//
// half_rowN(src, dst, count) writes units 0, 2, 4, ... of src as count units
// to dst: dst[u*j + k] = src[2*u*j + k] for j < count, k < u (u = N bytes).
// It reads no byte past the last kept unit (src[(2*count - 1) * u - 1]) and
// writes no byte past dst[u*count - 1]. dst may equal src, or lie anywhere
// before it: every source byte is read before a store can reach it.
//
// The _c kernels are the plain reference; the vector ones beside them give
// the same bytes. half_row_kernel gives the fastest one the machine runs:
// chosen at compile time for ARM (NEON) and other targets, and once per
// process on x86 by the CPU's features (SSE2 is always there; SSSE3 and AVX2
// are asked for).
#ifndef QM_IMGPROC_HALF_ROWS_H_
#define QM_IMGPROC_HALF_ROWS_H_

#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
#define QM_HALF_ROWS_X86 1
#endif
#if defined(__SSE2__)
#define QM_HALF_ROWS_SSE2 1
#endif
#if defined(__ARM_NEON) || defined(__ARM_NEON__)
#define QM_HALF_ROWS_NEON 1
#endif

namespace qm {

using HalfRowKernel = void (*)(const unsigned char* src, unsigned char* dst, int count);

void half_row1_c(const unsigned char* src, unsigned char* dst, int count);
void half_row2_c(const unsigned char* src, unsigned char* dst, int count);
void half_row3_c(const unsigned char* src, unsigned char* dst, int count);
void half_row4_c(const unsigned char* src, unsigned char* dst, int count);
// Portable: a 4-byte move a pixel, for targets without a vector kernel.
void half_row3_word(const unsigned char* src, unsigned char* dst, int count);

#if QM_HALF_ROWS_SSE2
void half_row1_sse2(const unsigned char* src, unsigned char* dst, int count);
void half_row2_sse2(const unsigned char* src, unsigned char* dst, int count);
void half_row4_sse2(const unsigned char* src, unsigned char* dst, int count);
#endif
#if QM_HALF_ROWS_X86
// Run these only where the CPU has the feature.
bool cpu_has_ssse3();
bool cpu_has_avx2();
void half_row3_ssse3(const unsigned char* src, unsigned char* dst, int count);
void half_row1_avx2(const unsigned char* src, unsigned char* dst, int count);
void half_row2_avx2(const unsigned char* src, unsigned char* dst, int count);
void half_row4_avx2(const unsigned char* src, unsigned char* dst, int count);
#endif
#if QM_HALF_ROWS_NEON
void half_row1_neon(const unsigned char* src, unsigned char* dst, int count);
void half_row2_neon(const unsigned char* src, unsigned char* dst, int count);
void half_row3_neon(const unsigned char* src, unsigned char* dst, int count);
void half_row4_neon(const unsigned char* src, unsigned char* dst, int count);
#endif

// The fastest kernel for units of 1 to 4 bytes; NULL for other units.
HalfRowKernel half_row_kernel(int unit);

}  // namespace qm

#endif  // QM_IMGPROC_HALF_ROWS_H_
