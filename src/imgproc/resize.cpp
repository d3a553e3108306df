// Bilinear resize with 11-bit fixed-point weights. Positions are computed in
// double precision and rounded to single, fractions and weights in single
// precision, every conversion truncates and the four-tap sum is shifted right
// by 22 bits without a rounding term, so the bytes are the same with every
// compiler and target (the library is built without floating-point
// contraction). Per destination sample the work is integer only.
#include <algorithm>
#include <cmath>

#include "imgproc/size_rules.h"

namespace {

constexpr int kWeightOne = 2048;  // 1.0 with 11 fractional bits
constexpr int kSumShift = 22;     // two weights' worth of fractional bits
// Column taps are worked out for this many destination columns at a time,
// on the stack, and then serve every row.
constexpr int kColumnChunk = 256;

// Where destination index i samples the source: the centre of pixel i mapped
// back by ratio, in double precision and then rounded to single.
float source_position(int i, double ratio) {
  const double centre = double(i) + 0.5;
  const double scaled = centre * ratio;
  const double position = scaled - 0.5;
  return static_cast<float>(position);
}

// Weight of the first of two taps whose fraction towards the second is f.
short first_weight(float f) {
  const float rest = 1.0f - f;
  const float scaled = rest * float(kWeightOne);
  return saturate_cast_short(scaled);
}

// Two source columns (as byte offsets into a row) and their weights.
struct ColumnTap {
  int64_t left, right;
  int w0, w1;
};

// Two source rows and their weights.
struct RowTap {
  int64_t top, bottom;
  int w0, w1;
};

// A position left of column 0 takes column 0 alone; one at or right of the
// last column takes the next-to-last alone. A source one pixel wide has only
// column 0, which then stands in for both taps.
ColumnTap column_tap(int j, double ratio, int width, int channels) {
  float f = source_position(j, ratio);
  int sx = cvFloorQM(f);
  f -= float(sx);
  if (sx < 0) {
    f = 0.0f;
    sx = 0;
  }
  if (sx >= width - 1) {
    f = 0.0f;
    sx = std::max(width - 2, 0);
  }
  const int w0 = first_weight(f);
  const int right = std::min(sx + 1, width - 1);
  return {int64_t(sx) * channels, int64_t(right) * channels, w0, kWeightOne - w0};
}

// The row pair is moved inside the source but keeps the weights of the
// fraction before the move. A source one row high has only row 0, which then
// stands in for both taps.
RowTap row_tap(int i, double ratio, int height, int64_t step) {
  float f = source_position(i, ratio);
  int sy = cvFloorQM(f);
  f -= float(sy);
  sy = std::min(sy, height - 2);
  sy = std::max(sy, 0);
  const int w0 = first_weight(f);
  const int bottom = std::min(sy + 1, height - 1);
  return {sy * step, bottom * step, w0, kWeightOne - w0};
}

// One destination row segment of count pixels, channels bytes each, blended
// from source rows top and bottom.
void blend_row(const unsigned char* top, const unsigned char* bottom, unsigned char* dst,
               const ColumnTap* taps, int count, int channels, int wy0, int wy1) {
  for (int j = 0; j < count; ++j) {
    const ColumnTap& t = taps[j];
    // Each product of two 11-bit weights is at most 2^22, so a byte times it
    // and the sum of the four stay below 2^31.
    const int c00 = t.w0 * wy0, c10 = t.w0 * wy1, c01 = t.w1 * wy0, c11 = t.w1 * wy1;
    const unsigned char* s00 = top + t.left;
    const unsigned char* s01 = top + t.right;
    const unsigned char* s10 = bottom + t.left;
    const unsigned char* s11 = bottom + t.right;
    unsigned char* d = dst + int64_t(j) * channels;
    for (int k = 0; k < channels; ++k) {
      const int sum = s00[k] * c00 + s10[k] * c10 + s01[k] * c01 + s11[k] * c11;
      d[k] = static_cast<unsigned char>(sum >> kSumShift);
    }
  }
}

}  // namespace

extern "C" {

QM_API void cvResizeQM(const IplImageQM* src, IplImageQM* dst, int interpolation) {
  (void)interpolation;  // always bilinear
  if (!src || !dst || !dst->imageData) return;
  const int dw = dst->width, dh = dst->height, n = src->nChannels;
  const int sw = src->width, sh = src->height;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || n <= 0) return;
  // Every source row is read up to its last pixel; the destination takes
  // the source's channel count in rows of its own stride.
  if (!qm::rows_fit(src, int64_t(sw) * n)) return;
  if (!qm::plane_fits(dh, dst->widthStep, int64_t(dw) * n, dst->imageSize)) return;

  const double xRatio = double(sw) / double(dw);
  const double yRatio = double(sh) / double(dh);
  const int64_t stepSrc = src->widthStep, stepDst = dst->widthStep;
  ColumnTap taps[kColumnChunk];
  for (int j0 = 0; j0 < dw; j0 += kColumnChunk) {
    const int count = std::min(kColumnChunk, dw - j0);
    for (int j = 0; j < count; ++j) taps[j] = column_tap(j0 + j, xRatio, sw, n);
    for (int i = 0; i < dh; ++i) {
      const RowTap r = row_tap(i, yRatio, sh, stepSrc);
      blend_row(src->imageData + r.top, src->imageData + r.bottom,
                dst->imageData + i * stepDst + int64_t(j0) * n, taps, count, n, r.w0, r.w1);
    }
  }
}

QM_API short saturate_cast_short(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  return static_cast<short>(static_cast<int>(v));
}

QM_API int cvFloorQM(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0) return INT32_MAX;
  if (value < -2147483648.0) return INT32_MIN;
  const int truncated = static_cast<int>(value);
  return double(truncated) > value ? truncated - 1 : truncated;
}

}  // extern "C"
