// Sent frames for viewing, converted with libyuv.
#include "report/view.h"

#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <libyuv/planar_functions.h>

#include <cstring>

#include "motion_detect_c.h"

namespace qm_tools {
namespace {

// ARGB (libyuv's B,G,R,A in memory) to R,G,B bytes (libyuv's "RAW").
ViewImage argb_to_view(const std::vector<uint8_t>& argb, int w, int h) {
  ViewImage v{w, h, 3, std::vector<uint8_t>(size_t(w) * h * 3)};
  libyuv::ARGBToRAW(argb.data(), w * 4, v.pixels.data(), w * 3, w, h);
  return v;
}

ViewImage view_nv21(const uint8_t* y, int stride, int w, int h) {
  std::vector<uint8_t> argb(size_t(w) * h * 4);
  libyuv::NV21ToARGBMatrix(y, stride, y + int64_t(stride) * h, stride, argb.data(), w * 4,
                           &libyuv::kYuvJPEGConstants, w, h);
  return argb_to_view(argb, w, h);
}

// Packed 4:2:2 rows of 2*w bytes, through I422 planes.
ViewImage view_422(PixelFormat f, const uint8_t* src, int w, int h) {
  const int cw = (w + 1) / 2;
  std::vector<uint8_t> y(size_t(w) * h), u(size_t(cw) * h), v(size_t(cw) * h);
  if (f == PixelFormat::kUyvy) {
    libyuv::UYVYToI422(src, 2 * w, y.data(), w, u.data(), cw, v.data(), cw, w, h);
  } else {
    libyuv::YUY2ToI422(src, 2 * w, y.data(), w, u.data(), cw, v.data(), cw, w, h);
  }
  std::vector<uint8_t> argb(size_t(w) * h * 4);
  libyuv::I422ToARGBMatrix(y.data(), w, u.data(), cw, v.data(), cw, argb.data(), w * 4,
                           &libyuv::kYuvJPEGConstants, w, h);
  return argb_to_view(argb, w, h);
}

// Every step-th byte from offset, w samples a row, rows row_bytes apart.
// A halving whose last group reached past the frame kept nothing there:
// such samples, beyond size, show as black.
ViewImage pick_luma(const uint8_t* src, int64_t size, int w, int h, int64_t row_bytes, int step,
                    int offset) {
  ViewImage v{w, h, 1, std::vector<uint8_t>(size_t(w) * h)};
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      const int64_t at = r * row_bytes + int64_t(c) * step + offset;
      v.pixels[size_t(r) * w + c] = at < size ? src[at] : 0;
    }
  }
  return v;
}

}  // namespace

ViewImage view_sent_frame(PixelFormat f, const uint8_t* data, int64_t size, int src_w, int src_h,
                          bool halved) {
  const SentShape s = sent_shape(f, src_w, src_h, halved);
  const int w = s.width, h = s.height;
  if (w < 1 || h < 1) return ViewImage{};
  // Whole frames are converted as they are; they always fit the buffer.
  if (!s.luma_only && s.bytes > size) return ViewImage{};
  const int64_t npix = int64_t(w) * h;
  switch (f) {
    case PixelFormat::kGray:
      return ViewImage{w, h, 1, std::vector<uint8_t>(data, data + npix)};
    case PixelFormat::kRgb:
      return ViewImage{w, h, 3, std::vector<uint8_t>(data, data + npix * 3)};
    case PixelFormat::kBgr: {
      ViewImage v{w, h, 3, std::vector<uint8_t>(size_t(npix) * 3)};
      // Swapping the first and third byte of each pixel is its own inverse.
      libyuv::RAWToRGB24(data, w * 3, v.pixels.data(), w * 3, w, h);
      return v;
    }
    case PixelFormat::kNv21:
      // The luma plane leads in both shapes; its rows are w bytes.
      return s.luma_only ? pick_luma(data, size, w, h, w, 1, 0) : view_nv21(data, w, w, h);
    case PixelFormat::kUyvy:
    case PixelFormat::kYuyv: {
      if (!s.luma_only) return view_422(f, data, w, h);
      const int64_t row_bytes = halved ? 4 * ((int64_t(src_w) + 3) / 4) : 2 * int64_t(src_w);
      return pick_luma(data, size, w, h, row_bytes, 2, f == PixelFormat::kUyvy ? 1 : 0);
    }
  }
  return ViewImage{};
}

}  // namespace qm_tools
