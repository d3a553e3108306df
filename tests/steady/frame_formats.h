// One NV21 picture (scene.h paints them) handed over in each pixel format
// and plane layout a camera uses: packed NV21 (code 106), YUV_420_888 planes
// of pixel stride 1 and 2, packed UYVY (123) and YUYV (124), BGR (6), RGB
// (7) and grey (0), the packed ones with and without row padding. Each frame
// ends where its buffers end (camera_frames.h), so that a sanitizer build
// sees a read past them.
#ifndef QM_TESTS_STEADY_FRAME_FORMATS_H_
#define QM_TESTS_STEADY_FRAME_FORMATS_H_

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "camera_frames.h"
#include "motion_detect_c.h"

namespace qm_test {

struct FrameFormat {
  const char* name;
  int code;         // QM_FRAME_YUV_420_888 or a packed code
  int planeLayout;  // YUV_420_888: the index in qmtest::kPlaneLayouts
  int rowPad;       // packed: bytes after each row
  bool colour;      // chroma the detector reads (a hand can be seen)
};

constexpr FrameFormat kFrameFormats[] = {
    {"nv21", QM_CV_YUV2GRAY_420, 0, 0, true},
    {"nv21_padded", QM_CV_YUV2GRAY_420, 0, 24, true},
    {"planes_stride1", QM_FRAME_YUV_420_888, 2, 0, true},            // separate
    {"planes_stride1_padded", QM_FRAME_YUV_420_888, 5, 0, true},     // separate_padded
    {"planes_stride2_vu", QM_FRAME_YUV_420_888, 0, 0, true},         // nv21_like
    {"planes_stride2_uv_padded", QM_FRAME_YUV_420_888, 4, 0, true},  // nv12_padded
    {"uyvy", QM_CV_YUV2GRAY_UYVY, 0, 0, true},
    {"yuyv", QM_CV_YUV2GRAY_YUY2, 0, 6, true},
    {"bgr", QM_CV_BGR2GRAY, 0, 0, true},
    {"rgb", QM_CV_RGB2GRAY, 0, 9, true},
    {"grey", QM_CV_GRAY2GRAY, 0, 0, false},
};

inline void PrintTo(const FrameFormat& f, std::ostream* os) { *os << f.name; }

// The picture of an NV21 frame (w x h, both even) in format f.
class FormattedFrame {
 public:
  FormattedFrame(const std::vector<uint8_t>& nv21, int w, int h, const FrameFormat& f) {
    if (f.code == QM_FRAME_YUV_420_888) {
      planar_ =
          std::make_unique<qmtest::PlanarFrame>(nv21, w, h, qmtest::kPlaneLayouts[f.planeLayout]);
      return;
    }
    strided_ =
        std::make_unique<qmtest::StridedFrame>(packed(nv21, w, h, f.code), w, h, f.code, f.rowPad);
  }
  const CameraFrameQM& frame() const { return planar_ ? planar_->frame() : strided_->frame(); }

 private:
  static std::vector<uint8_t> packed(const std::vector<uint8_t>& nv21, int w, int h, int code) {
    const uint8_t* vu = nv21.data() + size_t(w) * h;
    auto y_at = [&](int x, int y) { return int(nv21[size_t(y) * w + x]); };
    auto v_at = [&](int x, int y) { return int(vu[size_t(y / 2) * w + size_t(x / 2) * 2]); };
    auto u_at = [&](int x, int y) { return int(vu[size_t(y / 2) * w + size_t(x / 2) * 2 + 1]); };
    std::vector<uint8_t> out;
    switch (code) {
      case QM_CV_YUV2GRAY_420:
        return nv21;
      case QM_CV_GRAY2GRAY:
        return std::vector<uint8_t>(nv21.begin(), nv21.begin() + size_t(w) * h);
      case QM_CV_YUV2GRAY_UYVY:
      case QM_CV_YUV2GRAY_YUY2:
        out.resize(size_t(w) * h * 2);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; x += 2) {
            uint8_t* q = &out[(size_t(y) * w + x) * 2];
            const uint8_t y0 = uint8_t(y_at(x, y)), y1 = uint8_t(y_at(x + 1, y));
            const uint8_t u = uint8_t(u_at(x, y)), v = uint8_t(v_at(x, y));
            if (code == QM_CV_YUV2GRAY_UYVY) {
              q[0] = u, q[1] = y0, q[2] = v, q[3] = y1;
            } else {
              q[0] = y0, q[1] = u, q[2] = y1, q[3] = v;
            }
          }
        return out;
      default: {  // BGR, RGB: BT.601 full range
        out.resize(size_t(w) * h * 3);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const double l = y_at(x, y), cb = u_at(x, y) - 128.0, cr = v_at(x, y) - 128.0;
            auto byte = [](double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
            const uint8_t r = byte(l + 1.402 * cr), g = byte(l - 0.344136 * cb - 0.714136 * cr),
                          b = byte(l + 1.772 * cb);
            uint8_t* px = &out[(size_t(y) * w + x) * 3];
            px[0] = code == QM_CV_RGB2GRAY ? r : b;
            px[1] = g;
            px[2] = code == QM_CV_RGB2GRAY ? b : r;
          }
        return out;
      }
    }
  }

  std::unique_ptr<qmtest::PlanarFrame> planar_;
  std::unique_ptr<qmtest::StridedFrame> strided_;
};

}  // namespace qm_test

#endif  // QM_TESTS_STEADY_FRAME_FORMATS_H_
