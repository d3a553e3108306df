// Half-size output in the frame's own format: every second row and column,
// written from the buffer's start. Every source byte is read before anything
// at or after it is written, so the source and destination may be one buffer.
// The planes below do the bookkeeping; the row kernels in half_rows.h move
// the bytes.
#include "half_rows.h"
#include "internal.h"

namespace {

// Neutral chroma, stored where a selection would reach past the frame.
constexpr unsigned char kNeutralChroma = 128;

// Every second pixel of a row of ch-byte pixels, for pixels no kernel has.
void half_pixels(const unsigned char* src, unsigned char* dst, int outWidth, int ch) {
  for (int64_t j = 0; j < outWidth; ++j)
    for (int k = 0; k < ch; ++k) dst[j * ch + k] = src[2 * j * ch + k];
}

// Units (chroma pairs, 4:2:2 groups) taken from each kept row: one every
// four pixels. With a width of 4k + 1 the last one starts at the row's last
// pixel and reaches into the next row, so it is handled on its own.
int64_t units_in_row(int64_t w) { return (w + 3) / 4 - (w % 4 == 1 ? 1 : 0); }

}  // namespace

extern "C" {

QM_API void cvHalfRGB(const unsigned char* dataSrc, unsigned char* dataDst,
                      int srcHeight, int srcWidth, int srcChannels) {
  if (!dataSrc || !dataDst || srcHeight < 2 || srcWidth < 2 || srcChannels < 1 ||
      int64_t(srcHeight) * srcWidth * srcChannels > qm::kMaxBytes)
    return;
  const int64_t stepSrc = int64_t(srcWidth) * srcChannels;
  const int64_t stepDst = int64_t(srcWidth / 2) * srcChannels;
  const qm::HalfRowKernel kernel = qm::half_row_kernel(srcChannels);
  for (int i = 0; i < srcHeight / 2; ++i) {
    const unsigned char* src = dataSrc + 2 * i * stepSrc;
    unsigned char* dst = dataDst + i * stepDst;
    if (kernel)
      kernel(src, dst, srcWidth / 2);
    else
      half_pixels(src, dst, srcWidth / 2, srcChannels);
  }
}

QM_API void cvHalfYUV420(const unsigned char* dataSrc, unsigned char* dataDst,
                         int srcHeight, int srcWidth) {
  const int64_t w = srcWidth, h = srcHeight;
  if (!dataSrc || !dataDst || h < 1 || w < 1 || w * h * 3 / 2 > qm::kMaxBytes) return;
  const int64_t frameBytes = w * h * 3 / 2;
  const qm::HalfRowKernel luma = qm::half_row_kernel(1), chroma = qm::half_row_kernel(2);
  int64_t n = 0;
  for (int64_t y = 0; y < h; y += 2) {
    luma(dataSrc + y * w, dataDst + n, int((w + 1) / 2));
    n += (w + 1) / 2;
  }
  // Every second chroma pair of every second chroma row. With a width of
  // 4k + 1 the last pair's second byte is the next row's first; at the
  // frame's end there is none, and neutral chroma stands in.
  const int64_t base = w * h;
  const int64_t pairs = units_in_row(w);
  for (int64_t y = 0; y < h / 2; y += 2) {
    const int64_t row = base + y * w;
    chroma(dataSrc + row, dataDst + n, int(pairs));
    n += 2 * pairs;
    if (w % 4 == 1) {
      const int64_t at = row + w - 1;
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
  const int64_t groups = units_in_row(w);
  const qm::HalfRowKernel kernel = qm::half_row_kernel(4);
  int64_t n = 0;
  for (int64_t y = 0; y < h; y += 2) {
    const int64_t row = y * 2 * w;
    kernel(dataSrc + row, dataDst + n, int(groups));
    n += 4 * groups;
    if (w % 4 == 1) {
      // The last group takes its second pixel from the next row; past the
      // frame's end, the group's first pixel stands in for it.
      const int64_t at = row + 2 * (w - 1);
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
