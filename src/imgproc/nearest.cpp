// Nearest-neighbour down-sampling to the detector's working size: one integer
// ratio of widths for both axes, top-left sample of each block, clamped.
#include <algorithm>

#include "imgproc/size_rules.h"

namespace {

struct Plane {
  const unsigned char* data;
  int width, height;
  int64_t step;
};

void sample_row(const unsigned char* src, unsigned char* dst, int dstWidth, int ratio,
                int lastColumn, int ch) {
  if (ch == 1) {
    for (int j = 0; j < dstWidth; ++j) dst[j] = src[std::min(j * ratio, lastColumn)];
    return;
  }
  for (int j = 0; j < dstWidth; ++j) {
    const unsigned char* s = src + int64_t(std::min(j * ratio, lastColumn)) * ch;
    for (int k = 0; k < ch; ++k) dst[int64_t(j) * ch + k] = s[k];
  }
}

// Samples src (ch bytes a pixel) into dst. srcSize < 0 means the source's
// length is the caller's guarantee; otherwise reads must stay within it.
void sample_nearest(const Plane& src, int ch, int64_t srcSize, IplImageQM* dst) {
  if (!src.data || !dst || !dst->imageData) return;
  const int dw = dst->width, dh = dst->height;
  if (dw <= 0 || dh <= 0 || src.width < 1 || src.height < 1 || ch < 1) return;

  const int n = src.width / dw;
  const int lastRow = int(std::min<int64_t>(int64_t(dh - 1) * n, src.height - 1));
  const int lastColumn = std::min((dw - 1) * n, src.width - 1);
  if (srcSize >= 0 && (src.step < 0 || lastRow * src.step + int64_t(lastColumn + 1) * ch > srcSize))
    return;
  if (!qm::plane_fits(dh, dst->widthStep, int64_t(dw) * ch, dst->imageSize)) return;

  for (int i = 0; i < dh; ++i) {
    const int64_t y = std::min<int64_t>(int64_t(i) * n, src.height - 1);
    sample_row(src.data + y * src.step, dst->imageData + int64_t(i) * dst->widthStep, dw, n,
               src.width - 1, ch);
  }
}

}  // namespace

extern "C" {

QM_API void cvRsizeNear(const IplImageQM* src, IplImageQM* dst) {
  if (!src) return;
  sample_nearest({src->imageData, src->width, src->height, src->widthStep}, src->nChannels,
                 src->imageSize, dst);
}

QM_API void cvGrayRsizeNear(const unsigned char* dataSrc, int srcWidth, int srcHeight,
                            IplImageQM* dst) {
  sample_nearest({dataSrc, srcWidth, srcHeight, srcWidth}, 1, -1, dst);
}

}  // extern "C"
