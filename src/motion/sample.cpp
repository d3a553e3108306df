// Nearest-neighbour sampling of the frame's grey straight from the frame.
#include "motion/sample.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "imgproc/luma.h"

namespace {

// Where the sampled pixels of one frame lie: row y starts at y * rowStep,
// pixel x at x * pixelBytes within it.
struct Layout {
  int64_t rowStep;
  int64_t pixelBytes;
};

// A stored luma byte a pixel (grey, 4:2:0 luma plane, packed 4:2:2).
void sample_luma_row(const unsigned char* row, unsigned char* dst, int dstWidth, int n,
                     int lastColumn, int64_t pixelBytes) {
  for (int j = 0, x = 0; j < dstWidth; ++j, x += n)
    dst[j] = row[std::min(x, lastColumn) * pixelBytes];
}

// Interleaved colour; r and b are the red and blue offsets in a pixel.
void sample_colour_row(const unsigned char* row, unsigned char* dst, int dstWidth, int n,
                       int lastColumn, int64_t pixelBytes, int r, int b) {
  for (int j = 0, x = 0; j < dstWidth; ++j, x += n) {
    const unsigned char* p = row + std::min(x, lastColumn) * pixelBytes;
    dst[j] = qm::luma(p[r], p[1], p[b]);
  }
}

}  // namespace

namespace qm {

void sample_grey(const unsigned char* frame, int64_t rowStride, int width, int height,
                 int pixelBytes, QM_IMAGE_TYPE code, IplImageQM* work) {
  const int dw = work->width, dh = work->height;
  if (dw <= 0 || dh <= 0 || width < 1 || height < 1) return;
  const int n = width / dw;

  Layout layout;
  int lumaOffset = 0;
  switch (code) {
    case QM_CV_GRAY2GRAY:  // the grey image is the frame's first rows
    case QM_CV_YUV2GRAY_420:
      layout = {rowStride, 1};
      break;
    case QM_CV_BGR2GRAY:
    case QM_CV_RGB2GRAY:
      layout = {rowStride, pixelBytes};
      break;
    case QM_CV_YUV2GRAY_UYVY:
      layout = {rowStride, 2};
      lumaOffset = 1;
      break;
    case QM_CV_YUV2GRAY_YUY2:
      layout = {rowStride, 2};
      break;
    default:  // no layout: a grey image of zeros
      for (int i = 0; i < dh; ++i)
        std::memset(work->imageData + int64_t(i) * work->widthStep, 0, dw);
      return;
  }

  for (int i = 0; i < dh; ++i) {
    const int64_t y = std::min<int64_t>(int64_t(i) * n, height - 1);
    const unsigned char* row = frame + y * layout.rowStep;
    unsigned char* dst = work->imageData + int64_t(i) * work->widthStep;
    if (code == QM_CV_RGB2GRAY)
      sample_colour_row(row, dst, dw, n, width - 1, layout.pixelBytes, 0, 2);
    else if (code == QM_CV_BGR2GRAY)
      sample_colour_row(row, dst, dw, n, width - 1, layout.pixelBytes, 2, 0);
    else
      sample_luma_row(row + lumaOffset, dst, dw, n, width - 1, layout.pixelBytes);
  }
}

}  // namespace qm
