// The size rules of images and frames, in one place: the bytes a pixel and a
// frame of each pixel-format code take, the caller's buffer for a frame, the
// halved frame to send, the buffer cvCreateImageQM gives a code and the bytes
// cvImageQMToUChar exports, whether a record can be walked, and the 32-bit
// limit the interface speaks.
#ifndef QM_IMGPROC_SIZE_RULES_H_
#define QM_IMGPROC_SIZE_RULES_H_

#include <algorithm>
#include <cstdint>

#include "frame/format.h"
#include "qm_imgproc.h"

namespace qm {

constexpr int64_t kMaxBytes = INT32_MAX;

// Bytes a pixel of a code takes in its rows: 1 for grey and the 4:2:0 luma
// plane, 3 for BGR/RGB, 2 for packed 4:2:2; 0 for a code without a layout.
inline int packed_pixel_bytes(int code) {
  const PixelFormat* f = packed_format(code);
  return f ? f->pixelBytes : 0;
}

// Bytes of a w x h frame in the code's own layout, rows back to back (4:2:0:
// the luma plane and (w*h)/2 bytes of chroma); 0 for a code without a layout
// (f nullptr). w*h must fit 32 bits, so that nothing here passes 64.
inline int64_t packed_frame_bytes(int64_t w, int64_t h, const PixelFormat* f) {
  return f ? w * h * f->twoPixelBytes / 2 : 0;
}
inline int64_t packed_frame_bytes(int64_t w, int64_t h, int code) {
  return packed_frame_bytes(w, h, packed_format(code));
}

// Bytes the host's buffer holds for a frame it describes: w*h*channels, or
// (w*h*3)/2 for code 106 whatever the channels (a 4:2:0 pixel takes a byte
// and a half, which no channel count states), in 64 bits (w*h must fit 32).
inline int64_t host_frame_bytes(int64_t w, int64_t h, int channels, const PixelFormat* f) {
  return f && f->twoPixelBytes % 2 ? packed_frame_bytes(w, h, f) : w * h * channels;
}
inline int64_t host_frame_bytes(int64_t w, int64_t h, int channels, int code) {
  return host_frame_bytes(w, h, channels, packed_format(code));
}

// Bytes of the 4:2:0 halving of a w x h frame: the luma samples of the even
// rows and columns, then every second chroma pair of every second chroma
// row (at a width of 4k + 1 the last pair is the one at the row's last byte).
inline int64_t half_420_bytes(int64_t w, int64_t h) {
  if (w < 1 || h < 1) return 0;
  return (h + 1) / 2 * ((w + 1) / 2) + (h / 2 + 1) / 2 * 2 * ((w + 3) / 4);
}

// Bytes of the packed 4:2:2 halving of a w x h frame: the four-byte groups
// 0, 2, 4, ... of the even rows (at a width of 4k + 1 also the group at the
// row's last pixel), never past the frame's own 2*w*h.
inline int64_t half_422_bytes(int64_t w, int64_t h) {
  if (w < 1 || h < 1) return 0;
  return std::min((h + 1) / 2 * 4 * ((w + 3) / 4), 2 * w * h);
}

// Bytes of the halved frame of a code, as the in-place halving writes it
// from the buffer's start: grey and BGR/RGB keep the pixels of the even rows
// and columns below the last odd ones (3 bytes a BGR/RGB pixel); 0 for a
// code without a layout.
inline int64_t half_frame_bytes(int64_t w, int64_t h, const PixelFormat* f) {
  if (!f) return 0;
  switch (f->halving) {
    case Halving::k420:
      return half_420_bytes(w, h);
    case Halving::k422:
      return half_422_bytes(w, h);
    case Halving::kPixels:
      break;
  }
  return w < 1 || h < 1 ? 0 : h / 2 * (w / 2) * f->pixelBytes;
}
inline int64_t half_frame_bytes(int64_t w, int64_t h, int code) {
  return half_frame_bytes(w, h, packed_format(code));
}

// Buffer size that cvCreateImageQM gives code for a w x h image, in 64 bits
// so that a caller can tell when it would not fit: the frame's own bytes for
// grey, 4:2:0 and packed 4:2:2, h * (3*w + w%4) for colour and every code
// without a layout.
inline int64_t image_size_for_format(int64_t w, int64_t h, const PixelFormat* f) {
  // Every rule gives at least w*h; past 32 bits that alone says too big, and
  // the rules' own products could pass 64 bits.
  if (w * h > kMaxBytes) return w * h;
  if (f && f->pixels != Pixels::kColour) return packed_frame_bytes(w, h, f);
  return w * h * 3 + (w % 4) * h;
}
inline int64_t image_size_for_code(int64_t w, int64_t h, int code) {
  return image_size_for_format(w, h, packed_format(code));
}

// Bytes cvImageQMToUChar exports of a w x h image of channels channels: the
// grey plane for one channel; the frame of the code for 4:2:0 and packed
// 4:2:2 (stored chroma); else the channels' bytes and the padding of
// cvCreateImageQM's default rule. w*h must fit 32 bits.
inline int64_t export_bytes(int64_t w, int64_t h, int channels, int code) {
  if (channels == 1) return w * h;
  const PixelFormat* f = packed_format(code);
  if (f && f->pixels == Pixels::kYuv) return packed_frame_bytes(w, h, f);
  return w * h * channels + (w % 4) * h;
}

// True when rows of rowBytes bytes, step bytes apart, fit in size bytes.
inline bool plane_fits(int64_t rows, int64_t step, int64_t rowBytes, int64_t size) {
  if (rows <= 0 || rowBytes <= 0) return true;
  return step >= 0 && (rows - 1) * step + rowBytes <= size;
}

// True when img is present, has a buffer and non-negative sizes, and the
// bytes [0, rowBytes) of each of its height rows lie inside imageData.
inline bool rows_fit(const IplImageQM* img, int64_t rowBytes) {
  if (!img || !img->imageData || img->height < 0 || img->width < 0 || img->nChannels < 0 ||
      img->widthStep < 0 || img->imageSize < 0 || rowBytes < 0)
    return false;
  return plane_fits(img->height, img->widthStep, rowBytes, img->imageSize);
}

// The usual case: height rows of widthStep bytes.
inline bool rows_fit(const IplImageQM* img) { return img && rows_fit(img, img->widthStep); }

}  // namespace qm

#endif  // QM_IMGPROC_SIZE_RULES_H_
