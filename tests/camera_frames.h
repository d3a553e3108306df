// Camera frames laid out as devices hand them over, built from a packed
// frame: YUV_420_888 planes from an NV21 frame, strided rows from a packed
// one. Every plane is an allocation of its own that ends exactly where the
// capacity rule says the plane may end (rowStride*(rows-1) plus the last
// row's bytes), so that the address sanitizer sees a read one byte too far.
// Padding bytes hold kPadding, which no test picture uses.
#ifndef QM_TESTS_CAMERA_FRAMES_H_
#define QM_TESTS_CAMERA_FRAMES_H_

#include <cstring>
#include <memory>
#include <vector>

#include "motion_detect_c.h"

namespace qmtest {

constexpr unsigned char kPadding = 0xEE;

// How a device lays out YUV_420_888.
struct PlaneLayout {
  const char* name;
  int yPad;           // Y row stride = width + yPad
  int uvPad;          // chroma row stride = the bytes of a chroma row + uvPad
  int pixelStride;    // 1 (separate planes) or 2 (one interleaved allocation)
  bool uFirst;        // pixel stride 2: U one byte before V (NV12-like), else V before U
  bool wholeLastRow;  // planes that also hold the padding of their last row
};

constexpr PlaneLayout kPlaneLayouts[] = {
    {"nv21_like", 0, 0, 2, false, false},
    {"nv12_like", 0, 0, 2, true, false},
    {"separate", 0, 0, 1, false, false},
    {"nv21_padded", 256, 256, 2, false, false},  // 1536 for 1280 on some devices
    {"nv12_padded", 7, 3, 2, true, false},
    {"separate_padded", 32, 16, 1, false, false},
    {"nv21_whole_rows", 64, 64, 2, false, true},
};

// One heap block of exactly n bytes, filled with kPadding.
inline std::unique_ptr<unsigned char[]> block(size_t n) {
  std::unique_ptr<unsigned char[]> p(new unsigned char[n == 0 ? 1 : n]);
  std::memset(p.get(), kPadding, n);
  return p;
}

// A YUV_420_888 frame holding the picture of an NV21 frame (w x h, even).
class PlanarFrame {
 public:
  PlanarFrame(const std::vector<unsigned char>& nv21, int w, int h, const PlaneLayout& l) {
    const int cw = w / 2, ch = h / 2, ps = l.pixelStride;
    const int yStride = w + l.yPad;
    const int uvRowBytes = ps * (cw - 1) + 1;
    const int uvStride = (ps == 2 ? w : cw) + l.uvPad;
    const size_t yBytes = size_t(yStride) * (h - 1) + (l.wholeLastRow ? yStride : w);
    const size_t uvBytes = size_t(uvStride) * (ch - 1) + (l.wholeLastRow ? uvStride : uvRowBytes);
    y_ = block(yBytes);
    for (int r = 0; r < h; ++r) std::memcpy(&y_[size_t(r) * yStride], &nv21[size_t(r) * w], w);
    unsigned char *u, *v;
    if (ps == 2) {
      // One allocation of both: the second plane starts one byte in and ends
      // with the allocation.
      chroma_ = block(uvBytes + 1);
      u = chroma_.get() + (l.uFirst ? 0 : 1);
      v = chroma_.get() + (l.uFirst ? 1 : 0);
    } else {
      chroma_ = block(uvBytes);
      second_ = block(uvBytes);
      u = chroma_.get();
      v = second_.get();
    }
    const unsigned char* vu = &nv21[size_t(w) * h];
    for (int r = 0; r < ch; ++r)
      for (int k = 0; k < cw; ++k) {
        v[size_t(r) * uvStride + size_t(k) * ps] = vu[size_t(r) * w + 2 * k];
        u[size_t(r) * uvStride + size_t(k) * ps] = vu[size_t(r) * w + 2 * k + 1];
      }
    frame_.width = w;
    frame_.height = h;
    frame_.format = QM_FRAME_YUV_420_888;
    frame_.planes[0] = {y_.get(), yBytes, yStride, 1};
    frame_.planes[1] = {u, uvBytes, uvStride, ps};
    frame_.planes[2] = {v, uvBytes, uvStride, ps};
  }
  const CameraFrameQM& frame() const { return frame_; }
  CameraFrameQM& frame() { return frame_; }

 private:
  std::unique_ptr<unsigned char[]> y_, chroma_, second_;
  CameraFrameQM frame_{};
};

// Bytes a row of a packed code holds, and its rows (4:2:0: luma then chroma).
inline int packed_row_bytes(int code, int w) {
  switch (code) {
    case QM_CV_BGR2GRAY:
    case QM_CV_RGB2GRAY:
      return 3 * w;
    case QM_CV_YUV2GRAY_UYVY:
    case QM_CV_YUV2GRAY_YUY2:
      return 2 * w;
    default:
      return w;
  }
}
inline int packed_rows(int code, int h) { return code == QM_CV_YUV2GRAY_420 ? h + h / 2 : h; }

// A packed frame with pad bytes after each row, in an allocation that ends
// with its last row's last byte.
class StridedFrame {
 public:
  StridedFrame(const std::vector<unsigned char>& packed, int w, int h, int code, int pad) {
    const int rowBytes = packed_row_bytes(code, w), rows = packed_rows(code, h);
    const int stride = rowBytes + pad;
    const size_t bytes = size_t(stride) * (rows - 1) + rowBytes;
    data_ = block(bytes);
    for (int r = 0; r < rows; ++r)
      std::memcpy(&data_[size_t(r) * stride], &packed[size_t(r) * rowBytes], rowBytes);
    frame_.width = w;
    frame_.height = h;
    frame_.format = code;
    frame_.planes[0] = {data_.get(), bytes, stride, 0};
  }
  const CameraFrameQM& frame() const { return frame_; }
  CameraFrameQM& frame() { return frame_; }

 private:
  std::unique_ptr<unsigned char[]> data_;
  CameraFrameQM frame_{};
};

}  // namespace qmtest

#endif  // QM_TESTS_CAMERA_FRAMES_H_
