// Grey-scale erosion over the five-pixel cross, wrapping at the edges. The
// pass is written as the reads and writes it is made of, in row-major order:
// each pixel reads its centre and four neighbours from the source buffer as
// it stands at that moment and is written at once. With one buffer for both
// images that is exactly the in-place rule (visited neighbours hold their new
// value, the centre its old one) and it needs no copy of anything.
#include <algorithm>
#include <cstdint>

#include "imgproc/size_rules.h"

namespace {

// One row of the pass. above and below are the wrapped neighbour rows (either
// may be row itself when the image is one or two rows high); out may be row.
void erode_row(const unsigned char* above, const unsigned char* row, const unsigned char* below,
               unsigned char* out, int width) {
  if (width == 1) {
    // Left and right neighbours are the pixel itself.
    out[0] = std::min({row[0], above[0], below[0]});
    return;
  }
  const int last = width - 1;
  out[0] = std::min({row[0], above[0], below[0], row[last], row[1]});
  for (int x = 1; x < last; ++x)
    out[x] = std::min({row[x], above[x], below[x], row[x - 1], row[x + 1]});
  // The right neighbour wraps to column 0, already written in place.
  out[last] = std::min({row[last], above[last], below[last], row[last - 1], row[0]});
}

// The same row when out shares no byte with the rows read: the compiler may
// then take the interior many pixels at a time.
void erode_row_apart(const unsigned char* __restrict above, const unsigned char* __restrict row,
                     const unsigned char* __restrict below, unsigned char* __restrict out,
                     int width) {
  if (width < 3) return erode_row(above, row, below, out, width);
  const int last = width - 1;
  out[0] = std::min({row[0], above[0], below[0], row[last], row[1]});
  for (int x = 1; x < last; ++x) {
    const unsigned char vertical = std::min(above[x], below[x]);
    const unsigned char horizontal = std::min(row[x - 1], row[x + 1]);
    out[x] = std::min({row[x], vertical, horizontal});
  }
  out[last] = std::min({row[last], above[last], below[last], row[last - 1], row[0]});
}

void erode_pass(const unsigned char* src, unsigned char* dst, int width, int height, bool apart) {
  const int64_t w = width;
  for (int y = 0; y < height; ++y) {
    const int up = y == 0 ? height - 1 : y - 1;
    const int down = y == height - 1 ? 0 : y + 1;
    if (apart)
      erode_row_apart(src + up * w, src + y * w, src + down * w, dst + y * w, width);
    else
      erode_row(src + up * w, src + y * w, src + down * w, dst + y * w, width);
  }
}

// True when the two blocks of n bytes share no byte.
bool disjoint(const unsigned char* a, const unsigned char* b, int64_t n) {
  const uintptr_t pa = reinterpret_cast<uintptr_t>(a), pb = reinterpret_cast<uintptr_t>(b);
  return pa + uintptr_t(n) <= pb || pb + uintptr_t(n) <= pa;
}

}  // namespace

extern "C" {

QM_API void cvErodeQM(const IplImageQM* src, IplImageQM* dst, int m, int iterations) {
  (void)m;  // the cross is the only shape
  if (!src || !dst || !src->imageData || !dst->imageData || iterations <= 0) return;
  const int W = src->width, H = src->height;
  if (W <= 0 || H <= 0) return;
  const int64_t bytes = int64_t(W) * H;
  if (bytes > src->imageSize || bytes > dst->imageSize) return;
  // A source that the passes never write gives the same result every pass.
  const bool apart = disjoint(src->imageData, dst->imageData, bytes);
  const int passes = apart ? 1 : iterations;
  for (int p = 0; p < passes; ++p) erode_pass(src->imageData, dst->imageData, W, H, apart);
}

}  // extern "C"
