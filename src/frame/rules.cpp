// The size rules of frames: packed frames in one buffer, and camera frames
// whose planes have strides of their own and may end right after their last
// pixel.
#include "frame/rules.h"

#include "frame/format.h"
#include "imgproc/size_rules.h"

namespace {

// The codes of one plane's refusals.
struct PlaneErrors {
  int data, rowStride, pixelStride, length;
};
constexpr PlaneErrors kPlaneErrors[3] = {
    {QM_FRAME_E_Y_DATA, QM_FRAME_E_Y_ROW_STRIDE, 0, QM_FRAME_E_Y_LENGTH},
    {QM_FRAME_E_U_DATA, QM_FRAME_E_U_ROW_STRIDE, QM_FRAME_E_U_PIXEL_STRIDE, QM_FRAME_E_U_LENGTH},
    {QM_FRAME_E_V_DATA, QM_FRAME_E_V_ROW_STRIDE, QM_FRAME_E_V_PIXEL_STRIDE, QM_FRAME_E_V_LENGTH},
};

// A plane of rows rows, each reaching rowBytes bytes from its start: present,
// rows no closer than their bytes, and its length reaching the last byte of
// the last row (rowStride*(rows-1) + rowBytes, not a whole last row).
int check_plane(const CameraPlaneQM& p, int64_t rows, int64_t rowBytes, const PlaneErrors& e) {
  if (!p.data) return e.data;
  if (p.rowStride < rowBytes) return e.rowStride;
  const int64_t extent = p.rowStride * (rows - 1) + rowBytes;
  if (extent > qm::kMaxBytes) return QM_FRAME_E_TOO_LARGE;
  if (p.length < uint64_t(extent)) return e.length;
  return 0;
}

// A chroma plane of its own: samples a row, pixelStride apart.
int check_chroma_plane(const CameraPlaneQM& p, int64_t rows, int64_t samples,
                       const PlaneErrors& e) {
  if (!p.data) return e.data;
  if (p.pixelStride != 1 && p.pixelStride != 2) return e.pixelStride;
  return check_plane(p, rows, p.pixelStride * (samples - 1) + 1, e);
}

}  // namespace

namespace qm {

bool frame_is_readable(int width, int height, int channels, const PixelFormat* f) {
  if (width < 1 || height < 1) return false;
  const int64_t w = width, h = height;
  // w*h first: times a channel count it could pass 64 bits.
  if (w * h > kMaxBytes) return false;
  // The host's buffer must hold all the road reads: the frame in its code's
  // own layout (so BGR/RGB need 3 channels, packed 4:2:2 two).
  const int64_t length = host_frame_bytes(w, h, channels, f);
  if (length > kMaxBytes || length < packed_frame_bytes(w, h, f)) return false;
  // Nor is a frame whose grey image (sized by its code's rule) would pass
  // 32-bit sizes, as the toolkit's grey conversion refuses it.
  return image_size_for_format(w, h, f) <= kMaxBytes;
}

int check_camera_frame(const CameraFrameQM* frame) {
  if (!frame) return QM_FRAME_E_RECORD;
  const PixelFormat* f = camera_format(frame->format);
  if (!f) return QM_FRAME_E_FORMAT;
  if (frame->width < 1 || (f->evenSizes && frame->width % 2)) return QM_FRAME_E_WIDTH;
  if (frame->height < 1 || (f->evenSizes && frame->height % 2)) return QM_FRAME_E_HEIGHT;
  // The packed frame it stands for must be one the road works on: the
  // frame to send, and every count on the way, fit 32 bits.
  if (!frame_is_readable(frame->width, frame->height, f->pixelBytes, f))
    return QM_FRAME_E_TOO_LARGE;

  const int64_t w = frame->width, h = frame->height;
  const int64_t rows = first_plane_rows(*f, h);
  if (int e = check_plane(frame->planes[0], rows, w * f->pixelBytes, kPlaneErrors[0])) return e;
  if (!f->chromaPlanes) return 0;
  for (int k = 1; k <= 2; ++k) {
    const int64_t chromaRows = h >> f->chroma.yShift, samples = w >> f->chroma.xShift;
    if (int e = check_chroma_plane(frame->planes[k], chromaRows, samples, kPlaneErrors[k]))
      return e;
  }
  return 0;
}

int frame_out_bytes(const CameraFrameQM& frame, int whole) {
  const PixelFormat* f = camera_format(frame.format);
  // The packed frame (NV21 for YUV_420_888), whole or halved.
  return int(whole ? packed_frame_bytes(frame.width, frame.height, f)
                   : half_frame_bytes(frame.width, frame.height, f));
}

int frame_out_size(const CameraFrameQM* frame, int whole) {
  if (int e = check_camera_frame(frame)) return e;
  return frame_out_bytes(*frame, whole);
}

}  // namespace qm
