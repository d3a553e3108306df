// Chroma samples found through the format's description.
#include "frame/chroma.h"

#include <algorithm>

namespace qm {

bool has_chroma(const CameraFrameQM& frame) {
  const PixelFormat* f = camera_format(frame.format);
  if (!f) return false;
  switch (f->pixels) {
    case Pixels::kColour:
      return true;
    case Pixels::kYuv:
      // The shift counts whole chroma pairs in a row: a packed 4:2:2 frame of width 1 gives 1 >> 1
      // = 0 and has no chroma, while widths 2 and 3 give 1.
      return frame.width >> f->chroma.xShift >= 1;
    case Pixels::kGrey:
      break;
  }
  return false;
}

ChromaRows chroma_rows(const CameraFrameQM& frame, const PixelFormat& f, const ChromaSamples& s) {
  const CameraPlaneQM& p = frame.planes[s.plane];
  // 64 bits keep the offset product below from overflowing int. For NV21 at height 480 and
  // rowStride 640, chroma starts 307200 bytes in.
  const int64_t firstRow = f.chroma.belowLuma ? frame.height : 0;
  return {p.data + firstRow * p.rowStride + s.offset, p.rowStride, s.step ? s.step : p.pixelStride};
}

ChromaBytes stored_chroma_at(const CameraFrameQM& frame, const PixelFormat& f, int x, int y) {
  const ChromaLayout& c = f.chroma;
  // Width 5 holds 5 >> 1 = 2 pairs, so x = 4 is clamped from 2 to 1. Width 1 would give -1, so
  // has_chroma must hold first.
  const int64_t i = std::min(x >> c.xShift, (frame.width >> c.xShift) - 1);
  const int64_t j = y >> c.yShift;
  const ChromaRows cb = chroma_rows(frame, f, c.cb), cr = chroma_rows(frame, f, c.cr);
  return {cb.first[j * cb.rowStride + i * cb.step], cr.first[j * cr.rowStride + i * cr.step]};
}

}  // namespace qm
