/*
 * Cuts the centre out of each camera frame in the proportions of a target size and scales it to
 * that size, as a packed grey or NV21 buffer. The crop is worked out once, at construction, from
 * the frame size given there, and convert() applies it to every frame. Chroma is brought to
 * separate U and V planes, scaled, then interleaved again. The planes in between live in buffers
 * the object keeps from frame to frame, so two threads must not convert through one object at
 * once.
 */
#include "input/analysis_view.h"

#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>

#include <algorithm>

namespace qm_tools {
namespace {

// The length that keeps the other side's proportion, to the nearest whole
// (even for 4:2:0), at most `most`.
int64_t in_proportion(int64_t side, int64_t to, int64_t from, int64_t most, bool grey) {
  // Adding half the divisor rounds to the nearest: 1080 rows at 640:480 give (1080 * 640 + 240) /
  // 480 = 1440. The 64-bit products leave room for large sides.
  int64_t n = (side * to + from / 2) / from;
  // An odd length goes up to the next even one; the limit below is even for 4:2:0 too, so capping
  // keeps it even.
  if (!grey) n = (n + 1) & ~int64_t(1);
  return std::max<int64_t>(grey ? 1 : 2, std::min(n, most));
}

// Where a camera frame's planes lie: Y, then U and V with their step.
struct Planes {
  // Pointers into the camera frame, not copies: good only as long as its buffers are.
  const uint8_t* y = nullptr;
  int y_stride = 0;
  const uint8_t *u = nullptr, *v = nullptr;
  int uv_stride = 0, uv_step = 1;
};

// False when the frame's format does not match grey, or when its chroma is laid out in a way
// convert() cannot read. *p may be partly filled by then, so use it only on true.
bool planes_of(const CameraFrameQM& f, bool grey, Planes* p) {
  p->y = f.planes[0].data;
  p->y_stride = f.planes[0].rowStride;
  if (f.format == QM_CV_GRAY2GRAY) return grey;
  if (grey) return false;
  if (f.format == 106) {  // packed NV21: the luma rows, then V,U pairs at the same stride
    p->v = p->y + size_t(p->y_stride) * size_t(f.height);
    p->u = p->v + 1;
    p->uv_stride = p->y_stride;
    p->uv_step = 2;
    return true;
  }
  if (f.format != QM_FRAME_YUV_420_888) return false;
  p->u = f.planes[1].data;
  p->v = f.planes[2].data;
  p->uv_stride = f.planes[1].rowStride;
  p->uv_step = f.planes[1].pixelStride;
  // Takes separate planes, or U and V as neighbouring bytes of one interleaved plane, which
  // convert() splits as a whole. The stride and step of planes[1] serve for V as well.
  return p->uv_step == 1 || (p->uv_step == 2 && (p->u + 1 == p->v || p->v + 1 == p->u));
}

std::string size_text(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

}  // namespace

// The largest centred part of the frame with the target's proportions. For 4:2:0 an odd last
// column or row is left out, since each chroma sample covers two of both.
FrameCrop centre_crop(int from_width, int from_height, int to_width, int to_height, bool grey) {
  const int64_t w = grey ? from_width : from_width & ~1;
  const int64_t h = grey ? from_height : from_height & ~1;
  FrameCrop c;
  // The two ratios compared by cross-multiplying, without division. 1920x1080 for 640x480: 921600
  // > 691200, so the crop is 1440x1080 at x = 240. Equal ratios take the other branch and keep the
  // whole frame.
  if (w * to_height > h * to_width) {  // wider than the stream: its full height
    c.height = int(h);
    c.width = int(in_proportion(h, to_width, to_height, w, grey));
  } else {
    c.width = int(w);
    c.height = int(in_proportion(w, to_height, to_width, h, grey));
  }
  const int odd = grey ? 0 : 1;
  // Rounds 4:2:0 offsets down to even, so that half of them is an exact chroma offset; for grey,
  // ~0 keeps every bit.
  c.x = ((from_width - c.width) / 2) & ~odd;
  c.y = ((from_height - c.height) / 2) & ~odd;
  return c;
}

AnalysisView::AnalysisView(int from_width, int from_height, bool grey, int to_width, int to_height)
    : from_width_(from_width),
      from_height_(from_height),
      to_width_(to_width),
      to_height_(to_height),
      grey_(grey),
      crop_(centre_crop(from_width, from_height, to_width, to_height, grey)) {}

bool AnalysisView::convert(const CameraFrameQM& frame, std::vector<uint8_t>* out) {
  Planes p;
  // The crop fits only the size given at construction; on another one it could reach past the
  // planes. *out is untouched on refusal.
  if (frame.width != from_width_ || frame.height != from_height_ || !planes_of(frame, grey_, &p))
    return false;
  const size_t luma = size_t(to_width_) * size_t(to_height_);
  // NV21 adds half as many bytes again for chroma: 640x480 takes 307200 + 153600.
  out->resize(grey_ ? luma : luma + luma / 2);
  const FrameCrop& c = crop_;
  libyuv::ScalePlane(p.y + size_t(c.y) * size_t(p.y_stride) + size_t(c.x), p.y_stride, c.width,
                     c.height, out->data(), to_width_, to_width_, to_height_, libyuv::kFilterBox);
  if (grey_) return true;
  // The chroma crop, at half the luma's offsets and size, as planes.
  const int cx = c.x / 2, cy = c.y / 2, cw = c.width / 2, ch = c.height / 2;
  // A step of 2 skips the other channel's byte between samples.
  const uint8_t *u = p.u + size_t(cy) * size_t(p.uv_stride) + size_t(cx) * size_t(p.uv_step),
                *v = p.v + size_t(cy) * size_t(p.uv_stride) + size_t(cx) * size_t(p.uv_step);
  int stride = p.uv_stride;
  // ScalePlane takes one channel at a time, so interleaved chroma is split first. The lower
  // pointer tells which channel leads each pair, and the split planes have no padding, hence the
  // stride of cw.
  if (p.uv_step == 2) {
    u_in_.resize(size_t(cw) * size_t(ch));
    v_in_.resize(size_t(cw) * size_t(ch));
    if (u < v)
      libyuv::SplitUVPlane(u, stride, u_in_.data(), cw, v_in_.data(), cw, cw, ch);
    else
      libyuv::SplitUVPlane(v, stride, v_in_.data(), cw, u_in_.data(), cw, cw, ch);
    u = u_in_.data();
    v = v_in_.data();
    stride = cw;
  }
  const int tw = to_width_ / 2, th = to_height_ / 2;
  u_out_.resize(size_t(tw) * size_t(th));
  v_out_.resize(size_t(tw) * size_t(th));
  libyuv::ScalePlane(u, stride, cw, ch, u_out_.data(), tw, tw, th, libyuv::kFilterBox);
  libyuv::ScalePlane(v, stride, cw, ch, v_out_.data(), tw, tw, th, libyuv::kFilterBox);
  // V is passed where the function expects U, which gives the V,U order of NV21, right after the
  // luma.
  libyuv::MergeUVPlane(v_out_.data(), tw, u_out_.data(), tw, out->data() + luma, to_width_, tw, th);
  return true;
}

std::string AnalysisView::text() const {
  const FrameCrop& c = crop_;
  const bool whole = c.width == from_width_ && c.height == from_height_;
  std::string part = whole ? "its " + size_text(from_width_, from_height_) + " frames"
                           : "the centre " + size_text(c.width, c.height) + " of its " +
                                 size_text(from_width_, from_height_) + " frames";
  std::string how;
  // Width alone decides between down and up, since the crop has the target's proportions, give or
  // take rounding.
  if (c.width == to_width_ && c.height == to_height_)
    how = " as they are";
  else if (c.width > to_width_)
    how = " scaled down to " + size_text(to_width_, to_height_) +
          " by area averaging (libyuv's box filter)";
  else
    how = " scaled up to " + size_text(to_width_, to_height_) + " bilinearly (libyuv)";
  return part + how + (grey_ ? ", grey" : ", NV21") + ", once per frame";
}

}  // namespace qm_tools
