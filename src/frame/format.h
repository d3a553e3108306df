// The pixel formats, one description each: where a frame's luma and chroma
// lie (plane, offset, pixel step, subsampling), the bytes its packed frame
// takes and how its frame to send is halved. Everything that reads a frame
// (the exact detector's road, the steady detector's grid and hand, the
// toolkit's grey conversions and size rules, the writer of the frame to
// send) asks this table rather than knowing a format itself.
//
// Data only, below the rest of the library: it depends on the public headers
// alone, so that the toolkit's size rules can read it too.
#ifndef QM_FRAME_FORMAT_H_
#define QM_FRAME_FORMAT_H_

#include <cstdint>

#include "camera_frame_c.h"

namespace qm {

// What a pixel holds.
enum class Pixels {
  kGrey,    // luma only
  kColour,  // red, green and blue bytes: luma and chroma computed from them
  kYuv,     // stored luma, and chroma samples shared by neighbouring pixels
};

// How the frame to send is halved (getOutImgData, and the camera-frame
// writer): its bytes and its writer.
enum class Halving {
  kPixels,  // every second pixel of every second row (half_plane)
  k420,     // so the luma, then every second chroma pair of every second chroma row
  k422,     // the four-byte groups 0, 2, 4, ... of every second row (half_422)
};

// The bytes of red, green and blue in a colour pixel.
struct ColourBytes {
  int red, green, blue;
};

// Where one chroma component's samples lie. Sample (i, j), that of pixels
// x >> xShift == i of rows y >> yShift == j, is byte offset + i * step of
// sample row j of planes[plane]; a step of 0 takes the plane's pixelStride.
struct ChromaSamples {
  int plane;
  int offset;
  int step;
};

struct ChromaLayout {
  ChromaSamples cb, cr;  // U and V
  int xShift, yShift;    // 1 and 1 for 4:2:0, 1 and 0 for 4:2:2
  bool belowLuma;        // the sample rows start after the frame's luma rows
};

struct PixelFormat {
  Pixels pixels;
  bool chromaPlanes;    // chroma in planes[1] and planes[2] of their own
  bool evenSizes;       // width and height must be even (4:2:0)
  int pixelBytes;       // bytes a pixel takes in the rows of planes[0]
  int twoPixelBytes;    // bytes two pixels take packed (4:2:0: 3), as sent whole
  int lumaOffset;       // stored luma: its byte within a pixel
  ColourBytes colour;   // kColour only
  ChromaLayout chroma;  // kYuv only
  Halving halving;
};

namespace format_table {

// One plane of whole pixels: a grey byte, or three colour bytes.
constexpr PixelFormat whole_pixels(Pixels pixels, int pixelBytes, ColourBytes colour) {
  PixelFormat f = {};
  f.pixels = pixels;
  f.pixelBytes = pixelBytes;
  f.twoPixelBytes = 2 * pixelBytes;
  f.colour = colour;
  f.halving = Halving::kPixels;
  return f;
}

// Packed 4:2:2: two pixels in four bytes, a luma byte each and one U and one
// V for both.
constexpr PixelFormat packed_422(int lumaOffset, int cbOffset, int crOffset) {
  PixelFormat f = {};
  f.pixels = Pixels::kYuv;
  f.pixelBytes = 2;
  f.twoPixelBytes = 4;
  f.lumaOffset = lumaOffset;
  f.chroma = {{0, cbOffset, 4}, {0, crOffset, 4}, 1, 0, false};
  f.halving = Halving::k422;
  return f;
}

// 4:2:0: a luma plane of one byte a pixel and a U and a V sample for each
// 2 x 2 pixels, in planes of their own or in rows below the luma; sent as
// NV21.
constexpr PixelFormat yuv_420(bool chromaPlanes, ChromaSamples cb, ChromaSamples cr) {
  PixelFormat f = {};
  f.pixels = Pixels::kYuv;
  f.chromaPlanes = chromaPlanes;
  f.evenSizes = true;
  f.pixelBytes = 1;
  f.twoPixelBytes = 3;
  f.chroma = {cb, cr, 1, 1, !chromaPlanes};
  f.halving = Halving::k420;
  return f;
}

constexpr PixelFormat kGrey = whole_pixels(Pixels::kGrey, 1, {});
constexpr PixelFormat kBgr = whole_pixels(Pixels::kColour, 3, {2, 1, 0});
constexpr PixelFormat kRgb = whole_pixels(Pixels::kColour, 3, {0, 1, 2});
// NV21: rows of V,U pairs below the luma.
constexpr PixelFormat kNv21 = yuv_420(false, {0, 1, 2}, {0, 0, 2});
constexpr PixelFormat kUyvy = packed_422(1, 0, 2);  // U Y0 V Y1
constexpr PixelFormat kYuyv = packed_422(0, 1, 3);  // Y0 U Y1 V
// U and V in planes of their own, at the planes' pixel strides.
constexpr PixelFormat kYuv420888 = yuv_420(true, {1, 0, 0}, {2, 0, 0});

}  // namespace format_table

// The description of a packed code, or nullptr for a code without a layout
// (QM_FRAME_YUV_420_888 among them: it is no packed code).
constexpr const PixelFormat* packed_format(int code) {
  switch (code) {
    case QM_CV_GRAY2GRAY:
      return &format_table::kGrey;
    case QM_CV_BGR2GRAY:
      return &format_table::kBgr;
    case QM_CV_RGB2GRAY:
      return &format_table::kRgb;
    case QM_CV_YUV2GRAY_420:
      return &format_table::kNv21;
    case QM_CV_YUV2GRAY_UYVY:
      return &format_table::kUyvy;
    case QM_CV_YUV2GRAY_YUY2:
      return &format_table::kYuyv;
    default:
      return nullptr;
  }
}

// The description of a camera frame's format: YUV_420_888 or a packed code;
// nullptr for any other.
constexpr const PixelFormat* camera_format(int format) {
  return format == QM_FRAME_YUV_420_888 ? &format_table::kYuv420888 : packed_format(format);
}

// Rows of planes[0] in a frame h rows high: the luma rows, and the chroma
// rows below them (4:2:0 packed as NV21: h + h/2).
constexpr int64_t first_plane_rows(const PixelFormat& f, int64_t h) {
  return h + (f.chroma.belowLuma ? h >> f.chroma.yShift : 0);
}

}  // namespace qm

#endif  // QM_FRAME_FORMAT_H_
