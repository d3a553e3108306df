// A frame's luma as the detectors read it, from its format's description:
// the exact detector's road samples it, the steady detector's grid sums it.
#ifndef QM_FRAME_LUMA_ROWS_H_
#define QM_FRAME_LUMA_ROWS_H_

#include <cstdint>

#include "frame/format.h"

namespace qm {

// How a pixel's grey is had.
enum class LumaFrom {
  kNothing,  // a code without a layout: its grey is zeros
  kByte,     // the byte at offset
  kColour,   // the luma of the colour bytes (imgproc/luma.h)
};

// Row y of the luma starts at data + y * rowStride; pixel x's bytes start
// pixelStep bytes after pixel x - 1's. The frame holds every row whole.
struct LumaRows {
  const unsigned char* data;
  int64_t rowStride;
  int width, height;
  int pixelStep;
  LumaFrom from;
  int offset;          // kByte: the luma byte within a pixel
  ColourBytes colour;  // kColour: the red, green and blue bytes within a pixel
};

// The rows of a frame in format f (nullptr: a code without a layout).
inline LumaRows luma_rows_of(const PixelFormat* f, const unsigned char* data, int64_t rowStride,
                             int width, int height, int pixelStep) {
  LumaRows rows = {data, rowStride, width, height, pixelStep, LumaFrom::kNothing, 0, {}};
  if (!f) return rows;
  if (f->pixels == Pixels::kColour) {
    rows.from = LumaFrom::kColour;
    rows.colour = f->colour;
  } else {
    rows.from = LumaFrom::kByte;
    rows.offset = f->lumaOffset;
  }
  return rows;
}

// The luma of a camera frame that check_camera_frame accepts: the Y plane, or
// the packed frame's own rows.
inline LumaRows luma_rows(const CameraFrameQM& frame) {
  const PixelFormat* f = camera_format(frame.format);
  const CameraPlaneQM& p = frame.planes[0];
  return luma_rows_of(f, p.data, p.rowStride, frame.width, frame.height, f ? f->pixelBytes : 0);
}

// The luma of a packed frame of the caller's in format f (nullptr: a code
// without a layout), rows back to back: its pixels take the format's bytes,
// or for colour the channel count the caller states (a pixel may carry more
// than its three colour bytes).
inline LumaRows packed_luma_rows(const unsigned char* image, int width, int height, int channels,
                                 const PixelFormat* f) {
  const int pixelBytes = !f ? 0 : f->pixels == Pixels::kColour ? channels : f->pixelBytes;
  return luma_rows_of(f, image, int64_t(width) * pixelBytes, width, height, pixelBytes);
}

}  // namespace qm

#endif  // QM_FRAME_LUMA_ROWS_H_
