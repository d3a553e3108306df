// Frame differencing: row cropping, absolute difference, binary threshold.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "imgproc/size_rules.h"

namespace {

void absdiff_row(const unsigned char* a, const unsigned char* b, unsigned char* d, int64_t n) {
  for (int64_t i = 0; i < n; ++i) d[i] = a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
}

void threshold_binary_row(const unsigned char* s, unsigned char* d, int64_t n, unsigned char t) {
  for (int64_t i = 0; i < n; ++i) d[i] = s[i] > t ? 255 : 0;
}

// The threshold as an integer: truncated, saturated, NaN as 0.
int threshold_to_int(double threshold) {
  if (std::isnan(threshold)) return 0;
  if (threshold >= 2147483647.0) return INT32_MAX;
  if (threshold <= -2147483648.0) return INT32_MIN;
  return int(threshold);
}

bool same_shape(const IplImageQM* a, const IplImageQM* b) {
  return a->widthStep == b->widthStep && a->height == b->height && a->nChannels == b->nChannels;
}

}  // namespace

extern "C" {

QM_API void cvCutQM(const IplImageQM* src, IplImageQM* dst, int targetHeight) {
  if (!src || !dst || !src->imageData || !dst->imageData || targetHeight < 0) return;
  const int H = src->height, S = src->widthStep;
  const int64_t row = int64_t(src->width) * src->nChannels;
  if (H <= targetHeight || src->width <= 0 || src->nChannels <= 0 || S < 0) return;
  if (row > src->imageSize) return;  // then the products below stay within 64 bits
  const int64_t written = int64_t(H - targetHeight) * row;
  if (int64_t(H - 1) * S + row > src->imageSize || written > dst->imageSize) return;

  const unsigned char* in = src->imageData;
  unsigned char* out = dst->imageData;
  if (S == row) {
    // Unpadded rows: the kept rows are one block, moved forward.
    std::memmove(out, in + int64_t(targetHeight) * S, size_t(written));
    return;
  }
  // Rows that are not back to back: byte by byte, front to back, so that in
  // place every byte is still read before it is overwritten.
  int64_t n = 0;
  for (int y = targetHeight; y < H; ++y)
    for (int64_t i = 0; i < row; ++i) out[n++] = in[int64_t(y) * S + i];
}

QM_API void cvAbsDiffQM(const IplImageQM* src1, const IplImageQM* src2, IplImageQM* dst) {
  if (!src1 || !src2 || !dst) {
    std::fputs("qm_error cvAbsDiffQM src1 or src2 or dst is NULL \n", stdout);
    return;
  }
  if (!same_shape(src1, src2)) {
    std::fputs("qm_error cvAbsDiffQM src1 src2 shape is different\n", stdout);
    return;
  }
  if (!same_shape(src1, dst)) {
    std::fputs("qm_error cvAbsDiffQM src1 dst shape is different\n", stdout);
    return;
  }
  const int H = src1->height, S = src1->widthStep, N = src1->nChannels;
  if (H <= 0 || S <= 0 || N <= 0) return;
  // Each row is walked pixel by pixel while the pixel starts before the
  // stride, so a stride that is not a multiple of N spills into the next row.
  const int64_t span = (int64_t(S) + N - 1) / N * N;
  if (!qm::rows_fit(src1, span) || !qm::rows_fit(src2, span) || !qm::rows_fit(dst, span)) return;
  if (span == S) {
    // Coalesce rows.
    absdiff_row(src1->imageData, src2->imageData, dst->imageData, int64_t(H) * S);
    return;
  }
  for (int y = 0; y < H; ++y) {
    const int64_t o = int64_t(y) * S;
    absdiff_row(src1->imageData + o, src2->imageData + o, dst->imageData + o, span);
  }
}

QM_API void cvThresholdQM(const IplImageQM* src, IplImageQM* dst, double threshold,
                          double max_value, int threshold_type) {
  (void)max_value;  // set bytes are always 255
  if (!src || !dst) {
    std::fputs("qm_error cvThresholdQM src or dst is NULL \n", stdout);
    return;
  }
  if (threshold_type != QM_CV_THRESH_BINARY) return;
  if (src->height < 0 || src->width < 0 || src->nChannels < 0) return;
  const int64_t pixels = int64_t(src->height) * src->width;
  if (pixels > qm::kMaxBytes) return;  // times the channels it could pass 64 bits
  const int64_t count = pixels * src->nChannels;
  if (count == 0 || !src->imageData || !dst->imageData || count > src->imageSize ||
      count > dst->imageSize)
    return;

  const int t = threshold_to_int(threshold);
  if (t < 0)
    std::memset(dst->imageData, 255, size_t(count));
  else if (t >= 255)
    std::memset(dst->imageData, 0, size_t(count));
  else
    threshold_binary_row(src->imageData, dst->imageData, count, static_cast<unsigned char>(t));
}

}  // extern "C"
