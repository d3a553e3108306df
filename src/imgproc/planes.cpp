// Strided planes to packed bytes, whole or halved. The plane functions do the
// bookkeeping once and hand each row to a half-row kernel: half_row_kernel of
// simd/kernels.h, the plain or vector kernel (half_rows.cpp) that the
// dispatch chose for this process.
#include "imgproc/planes.h"

#include <cstring>

#include "imgproc/size_rules.h"
#include "simd/kernels.h"

namespace {

// Every second unit of a row, for units no kernel has.
void half_units(const unsigned char* src, unsigned char* dst, int count, int unit) {
  for (int64_t j = 0; j < count; ++j)
    for (int k = 0; k < unit; ++k) dst[j * unit + k] = src[2 * j * unit + k];
}

// One chroma row whose pairs lie interleaved in one run, first byte first:
// the 2-byte unit kernel applies.
bool interleaved_run(const qm::ChromaPlanes& c) {
  return c.second == c.first + 1 && c.firstStep == 2 && c.secondStep == 2 &&
         c.firstStride == c.secondStride;
}

}  // namespace

namespace qm {

void copy_rows(const unsigned char* src, int64_t srcStride, unsigned char* dst, int rows,
               int64_t rowBytes) {
  if (rows <= 0 || rowBytes <= 0) return;
  // Coalesce rows: back to back, they are one run.
  if (srcStride == rowBytes) {
    std::memmove(dst, src, size_t(rowBytes * rows));
    return;
  }
  for (int64_t y = 0; y < rows; ++y)
    std::memmove(dst + y * rowBytes, src + y * srcStride, size_t(rowBytes));
}

void half_plane(const unsigned char* src, int64_t srcStride, unsigned char* dst, int rows,
                int outUnits, int unit, int64_t srcUnits) {
  if (rows <= 0 || outUnits <= 0 || unit <= 0) return;
  const int64_t rowBytes = int64_t(outUnits) * unit;
  const HalfRowKernel kernel = half_row_kernel(unit);
  // The kernels may read the unit each kept one skips; where a row ends on a
  // kept unit (an odd width), the last one is taken by hand.
  const int lastByHand = srcUnits >= 2 * int64_t(outUnits) ? 0 : 1;
  const int64_t last = int64_t(outUnits - 1) * unit;
  for (int64_t y = 0, i = 0; y < rows; y += 2, ++i) {
    const unsigned char* s = src + y * srcStride;
    unsigned char* d = dst + i * rowBytes;
    if (!kernel) {
      half_units(s, d, outUnits, unit);
      continue;
    }
    kernel(s, d, outUnits - lastByHand);
    if (lastByHand)
      for (int k = 0; k < unit; ++k) d[last + k] = s[2 * last + k];
  }
}

void half_chroma(const ChromaPlanes& c, unsigned char* dst, int rows, int pairs, int64_t rowPairs) {
  if (rows <= 0 || pairs <= 0) return;
  if (interleaved_run(c)) {
    half_plane(c.first, c.firstStride, dst, rows, pairs, 2, rowPairs);
    return;
  }
  const int64_t firstJump = 2 * int64_t(c.firstStep), secondJump = 2 * int64_t(c.secondStep);
  for (int64_t y = 0; y < rows; y += 2) {
    const unsigned char* a = c.first + y * c.firstStride;
    const unsigned char* b = c.second + y * c.secondStride;
    for (int m = 0; m < pairs; ++m, a += firstJump, b += secondJump) {
      *dst++ = *a;
      *dst++ = *b;
    }
  }
}

void interleave_chroma(const ChromaPlanes& c, unsigned char* dst, int rows, int pairs) {
  if (rows <= 0 || pairs <= 0) return;
  if (interleaved_run(c)) {
    copy_rows(c.first, c.firstStride, dst, rows, 2 * int64_t(pairs));
    return;
  }
  for (int64_t y = 0; y < rows; ++y) {
    const unsigned char* a = c.first + y * c.firstStride;
    const unsigned char* b = c.second + y * c.secondStride;
    for (int m = 0; m < pairs; ++m, a += c.firstStep, b += c.secondStep) {
      *dst++ = *a;
      *dst++ = *b;
    }
  }
}

int64_t half_422(const unsigned char* src, int64_t srcStride, unsigned char* dst, int width,
                 int height) {
  const int64_t total = half_422_bytes(width, height);
  if (total == 0) return 0;
  // With a width of 4k + 1 the last group starts at the row's last pixel and
  // reaches into the next row, so it is taken on its own.
  const bool tail = width % 4 == 1;
  const int groups = (width + 3) / 4 - (tail ? 1 : 0);
  const HalfRowKernel kernel = half_row_kernel(4);
  // The kernel may read the group each kept one skips; where the row of
  // 2*width bytes ends before the last one's, that group is taken by hand.
  const int lastByHand = 8 * int64_t(groups) <= 2 * int64_t(width) ? 0 : 1;
  const int64_t last = 4 * int64_t(groups - 1);
  int64_t n = 0;
  for (int64_t y = 0; y < height; y += 2) {
    const unsigned char* row = src + y * srcStride;
    kernel(row, dst + n, groups - lastByHand);
    if (lastByHand) std::memmove(dst + n + last, row + 2 * last, 4);
    n += 4 * int64_t(groups);
    if (tail) {
      const unsigned char* at = row + 2 * int64_t(width - 1);
      const unsigned char* second = y + 1 < height ? row + srcStride : at;
      const unsigned char group[4] = {at[0], at[1], second[0], second[1]};
      // A frame one pixel wide has rows of half a group: the output stops at
      // the frame's own length.
      for (int k = 0; k < 4 && n < total; ++k) dst[n++] = group[k];
    }
  }
  return n;
}

}  // namespace qm
