// Half-size output in the frame's own format: every second row and column,
// written from the buffer's start. Every source byte is read before anything
// at or after it is written, so the source and destination may be one buffer.
#include "internal.h"

namespace {

// Neutral chroma, stored where a selection would reach past the frame.
constexpr unsigned char kNeutralChroma = 128;

void half_row(const unsigned char* src, unsigned char* dst, int outWidth, int ch) {
  if (ch == 1) {
    for (int j = 0; j < outWidth; ++j) dst[j] = src[2 * j];
    return;
  }
  for (int j = 0; j < outWidth; ++j)
    for (int k = 0; k < ch; ++k) dst[j * ch + k] = src[2 * j * ch + k];
}

}  // namespace

extern "C" {

QM_API void cvHalfRGB(const unsigned char* dataSrc, unsigned char* dataDst,
                      int srcHeight, int srcWidth, int srcChannels) {
  if (!dataSrc || !dataDst || srcHeight < 2 || srcWidth < 2 || srcChannels < 1 ||
      int64_t(srcHeight) * srcWidth * srcChannels > qm::kMaxBytes)
    return;
  const int64_t stepSrc = int64_t(srcWidth) * srcChannels;
  const int64_t stepDst = int64_t(srcWidth / 2) * srcChannels;
  for (int i = 0; i < srcHeight / 2; ++i)
    half_row(dataSrc + 2 * i * stepSrc, dataDst + i * stepDst, srcWidth / 2,
             srcChannels);
}

QM_API void cvHalfYUV420(const unsigned char* dataSrc, unsigned char* dataDst,
                         int srcHeight, int srcWidth) {
  const int64_t w = srcWidth, h = srcHeight;
  if (!dataSrc || !dataDst || h < 1 || w < 1 || w * h * 3 / 2 > qm::kMaxBytes) return;
  const int64_t frameBytes = w * h * 3 / 2;
  int64_t n = 0;
  for (int64_t y = 0; y < h; y += 2) {
    half_row(dataSrc + y * w, dataDst + n, int((w + 1) / 2), 1);
    n += (w + 1) / 2;
  }
  // Every second chroma pair of every second chroma row. With a width of
  // 4k + 1 a pair's second byte is the next row's first; at the frame's end
  // there is none, and neutral chroma stands in.
  const int64_t base = w * h;
  for (int64_t y = 0; y < h / 2; y += 2) {
    for (int64_t x = 0; x < w; x += 4) {
      const int64_t at = base + y * w + x;
      dataDst[n] = dataSrc[at];
      dataDst[n + 1] = at + 1 < frameBytes ? dataSrc[at + 1] : kNeutralChroma;
      n += 2;
    }
  }
}

QM_API void cvHalfYUV422(const unsigned char* dataSrc, unsigned char* dataDst,
                         int srcHeight, int srcWidth) {
  const int64_t w = srcWidth, h = srcHeight;
  if (!dataSrc || !dataDst || h < 1 || w < 1 || 2 * w * h > qm::kMaxBytes) return;
  const int64_t frameBytes = 2 * w * h;
  int64_t n = 0;
  for (int64_t y = 0; y < h; y += 2) {
    for (int64_t x = 0; x < w; x += 4) {
      const int64_t at = y * 2 * w + 2 * x;
      // With a width of 4k + 1 the last group of a row takes its second
      // pixel from the next row; past the frame's end, the group's first
      // pixel stands in for it.
      const int64_t second = at + 4 <= frameBytes ? at + 2 : at;
      const unsigned char group[4] = {dataSrc[at], dataSrc[at + 1], dataSrc[second],
                                      dataSrc[second + 1]};
      // A frame one pixel wide has rows of half a group: the output never
      // grows past the frame's own length.
      for (int k = 0; k < 4 && n < frameBytes; ++k) dataDst[n++] = group[k];
    }
  }
}

}  // extern "C"
