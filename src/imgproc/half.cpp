// Half-size output in the frame's own format: every second row and column,
// written from the buffer's start. Every source byte is read before anything
// at or after it is written, so the source and destination may be one buffer.
// These are the plane functions of planes.h over rows that lie back to back.
#include "imgproc/planes.h"
#include "imgproc/size_rules.h"

namespace {

// Neutral chroma, stored where a selection would reach past the frame.
constexpr unsigned char kNeutralChroma = 128;

}  // namespace

extern "C" {

QM_API void cvHalfRGB(const unsigned char* dataSrc, unsigned char* dataDst, int srcHeight,
                      int srcWidth, int srcChannels) {
  if (!dataSrc || !dataDst || srcHeight < 2 || srcWidth < 2 || srcChannels < 1 ||
      int64_t(srcHeight) * srcWidth * srcChannels > qm::kMaxBytes)
    return;
  // An odd last row is never kept.
  qm::half_plane(dataSrc, int64_t(srcWidth) * srcChannels, dataDst, srcHeight / 2 * 2, srcWidth / 2,
                 srcChannels, srcWidth);
}

QM_API void cvHalfYUV420(const unsigned char* dataSrc, unsigned char* dataDst, int srcHeight,
                         int srcWidth) {
  const int64_t w = srcWidth, h = srcHeight;
  if (!dataSrc || !dataDst || h < 1 || w < 1 || w * h * 3 / 2 > qm::kMaxBytes) return;
  const int64_t frameBytes = w * h * 3 / 2;
  qm::half_plane(dataSrc, w, dataDst, srcHeight, int((w + 1) / 2), 1, w);
  int64_t n = (h + 1) / 2 * ((w + 1) / 2);
  // Every second chroma pair of every second chroma row. With a width of
  // 4k + 1 the last pair starts at the row's last byte and its second byte is
  // the next row's first; at the frame's end there is none, and neutral
  // chroma stands in.
  const int64_t base = w * h;
  const bool tail = w % 4 == 1;
  const int pairs = int((w + 3) / 4 - (tail ? 1 : 0));
  const int chromaRows = int(h / 2);
  if (!tail) {
    const qm::ChromaPlanes nv = {dataSrc + base, dataSrc + base + 1, w, w, 2, 2};
    qm::half_chroma(nv, dataDst + n, chromaRows, pairs, w / 2);
    return;
  }
  for (int64_t y = 0; y < chromaRows; y += 2) {
    const int64_t row = base + y * w;
    const qm::ChromaPlanes nv = {dataSrc + row, dataSrc + row + 1, w, w, 2, 2};
    qm::half_chroma(nv, dataDst + n, 1, pairs, w / 2);
    n += 2 * pairs;
    const int64_t at = row + w - 1;
    dataDst[n] = dataSrc[at];
    dataDst[n + 1] = at + 1 < frameBytes ? dataSrc[at + 1] : kNeutralChroma;
    n += 2;
  }
}

QM_API void cvHalfYUV422(const unsigned char* dataSrc, unsigned char* dataDst, int srcHeight,
                         int srcWidth) {
  const int64_t w = srcWidth, h = srcHeight;
  if (!dataSrc || !dataDst || h < 1 || w < 1 || 2 * w * h > qm::kMaxBytes) return;
  qm::half_422(dataSrc, 2 * w, dataDst, srcWidth, srcHeight);
}

}  // extern "C"
