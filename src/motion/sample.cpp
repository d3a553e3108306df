// Nearest-neighbour sampling of the frame's grey straight from the frame. The
// plane function picks the row function and its steps once; the row
// functions only step through bytes.
#include "motion/sample.h"

#include <algorithm>
#include <cstring>

#include "imgproc/luma.h"

namespace {

// BGR/RGB: the red and blue offsets in a pixel; green is byte 1.
template <int R, int B>
void sample_row_colour(const unsigned char* src, unsigned char* dst, int count, int64_t step) {
  for (int j = 0; j < count; ++j, src += step) dst[j] = qm::luma(src[R], src[1], src[B]);
}

}  // namespace

namespace qm {

void sample_row_luma(const unsigned char* src, unsigned char* dst, int count, int64_t step) {
  // Four samples a round: the loads are independent, the stores adjacent.
  int j = 0;
  for (; j + 4 <= count; j += 4, src += 4 * step) {
    dst[j] = src[0];
    dst[j + 1] = src[step];
    dst[j + 2] = src[2 * step];
    dst[j + 3] = src[3 * step];
  }
  for (; j < count; ++j, src += step) dst[j] = *src;
}

void sample_row_rgb(const unsigned char* src, unsigned char* dst, int count, int64_t step) {
  sample_row_colour<0, 2>(src, dst, count, step);
}

void sample_row_bgr(const unsigned char* src, unsigned char* dst, int count, int64_t step) {
  sample_row_colour<2, 0>(src, dst, count, step);
}

Sampler sampler_for(const LumaRows& frame, int workWidth) {
  // The one ratio of widths serves both axes. Column j*n never passes the
  // last column: j < workWidth gives j*n <= width - n.
  const int64_t n = workWidth > 0 ? frame.width / workWidth : 0;
  const int64_t step = n * frame.pixelStep;
  switch (frame.from) {
    case LumaFrom::kByte:  // grey, the 4:2:0 luma plane, the luma bytes of 4:2:2
      return {sample_row_luma, frame.offset, step, n};
    case LumaFrom::kColour:  // RGB or BGR: green is byte 1 of both
      return {frame.colour.red == 0 ? sample_row_rgb : sample_row_bgr, 0, step, n};
    case LumaFrom::kNothing:  // no layout: a grey image of zeros
      break;
  }
  return {nullptr, 0, 0, n};
}

void sample_rows(const LumaRows& frame, const Sampler& s, int workWidth, int firstRow, int rows,
                 unsigned char* dst) {
  if (workWidth <= 0 || rows <= 0) return;
  if (!s.row) {
    std::memset(dst, 0, size_t(int64_t(workWidth) * rows));
    return;
  }
  const int64_t lastRow = frame.height - 1;
  for (int64_t i = firstRow; i < int64_t(firstRow) + rows; ++i, dst += workWidth) {
    const int64_t y = std::min(i * s.ratio, lastRow);
    s.row(frame.data + y * frame.rowStride + s.firstByte, dst, workWidth, s.step);
  }
}

}  // namespace qm
