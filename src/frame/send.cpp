// The frame to send, written by the plane functions of imgproc/planes.h from
// where the format's description says the luma and chroma lie.
#include "frame/send.h"

#include "frame/chroma.h"
#include "frame/format.h"
#include "imgproc/planes.h"

namespace {

// The chroma planes of a 4:2:0 frame as NV21 takes them: V first, then U.
qm::ChromaPlanes nv21_chroma(const CameraFrameQM& frame, const qm::PixelFormat& f) {
  const qm::ChromaRows v = qm::chroma_rows(frame, f, f.chroma.cr);
  const qm::ChromaRows u = qm::chroma_rows(frame, f, f.chroma.cb);
  return {v.first, u.first, v.rowStride, u.rowStride, v.step, u.step};
}

// The packed frame whole: the rows of planes[0] without their padding, then
// for chroma planes of their own their rows interleaved (V,U).
void write_whole(const CameraFrameQM& frame, const qm::PixelFormat& f, unsigned char* out) {
  const CameraPlaneQM& p = frame.planes[0];
  const int w = frame.width, h = frame.height;
  qm::copy_rows(p.data, p.rowStride, out, int(qm::first_plane_rows(f, h)),
                int64_t(w) * f.pixelBytes);
  if (f.chromaPlanes)
    qm::interleave_chroma(nv21_chroma(frame, f), out + int64_t(w) * h, h >> f.chroma.yShift,
                          w >> f.chroma.xShift);
}

// The packed frame halved, as getOutImgData halves it in place.
void write_half(const CameraFrameQM& frame, const qm::PixelFormat& f, unsigned char* out) {
  const CameraPlaneQM& p = frame.planes[0];
  const int w = frame.width, h = frame.height;
  switch (f.halving) {
    case qm::Halving::k420:
      // Even sizes: every second luma row and column, then every second
      // chroma pair of every second chroma row; no pair reaches past its row.
      qm::half_plane(p.data, p.rowStride, out, h, w / 2, 1, w);
      qm::half_chroma(nv21_chroma(frame, f), out + int64_t(h / 2) * (w / 2), h / 2, (w + 3) / 4,
                      w / 2);
      return;
    case qm::Halving::k422:
      qm::half_422(p.data, p.rowStride, out, w, h);
      return;
    case qm::Halving::kPixels:
      // One pixel wide or high halves to nothing.
      if (w >= 2 && h >= 2)
        qm::half_plane(p.data, p.rowStride, out, h / 2 * 2, w / 2, f.pixelBytes, w);
      return;
  }
}

}  // namespace

namespace qm {

void write_frame_to_send(const CameraFrameQM& frame, int whole, unsigned char* out) {
  const PixelFormat& f = *camera_format(frame.format);
  if (whole)
    write_whole(frame, f, out);
  else
    write_half(frame, f, out);
}

}  // namespace qm
