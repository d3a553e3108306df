// The pixel formats' descriptions read back on frames as devices hand them
// over (rows padded, planes ending at their last byte): the luma and chroma
// of known pixels where each description says they are, and the bytes a send
// writes. The frames are built from the layouts qm_imgproc.h and
// camera_frame_c.h document, not from the descriptions.
#include "frame/format.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camera_frames.h"
#include "frame/chroma.h"
#include "frame/luma_rows.h"
#include "frame/rules.h"
#include "pixel_formats.h"

using namespace qmtest;

namespace {

// A picture every sample of which tells where it is, its luma, U, V, red,
// green and blue in ranges of their own (none holds kPadding), so that a
// wrong offset, a swap or a lost stride reads a value no other sample has.
unsigned char luma_of(int x, int y) {
  return static_cast<unsigned char>(10 + (7 * x + 31 * y) % 90);
}
unsigned char u_of(int i, int j) { return static_cast<unsigned char>(100 + (13 * i + 5 * j) % 50); }
unsigned char v_of(int i, int j) {
  return static_cast<unsigned char>(150 + (11 * i + 17 * j) % 50);
}
unsigned char red_of(int x, int y) {
  return static_cast<unsigned char>(10 + (3 * x + 11 * y) % 70);
}
unsigned char green_of(int x, int y) {
  return static_cast<unsigned char>(80 + (5 * x + 7 * y) % 70);
}
unsigned char blue_of(int x, int y) { return static_cast<unsigned char>(150 + (x + 13 * y) % 70); }

// The packed frame of a code as the toolkit's header lays it out. A 4:2:2 row
// of an odd width ends within its last group.
std::vector<unsigned char> packed_picture(int code, int w, int h) {
  std::vector<unsigned char> f(size_t(packed_row_bytes(code, w)) * packed_rows(code, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t p = size_t(y) * w + x;
      const unsigned char chroma = x % 2 ? v_of(x / 2, y) : u_of(x / 2, y);
      switch (code) {
        case QM_CV_GRAY2GRAY:
        case QM_CV_YUV2GRAY_420:
          f[p] = luma_of(x, y);
          break;
        case QM_CV_BGR2GRAY:
          f[3 * p] = blue_of(x, y), f[3 * p + 1] = green_of(x, y), f[3 * p + 2] = red_of(x, y);
          break;
        case QM_CV_RGB2GRAY:
          f[3 * p] = red_of(x, y), f[3 * p + 1] = green_of(x, y), f[3 * p + 2] = blue_of(x, y);
          break;
        case QM_CV_YUV2GRAY_UYVY:  // U Y0 V Y1
          f[2 * p] = chroma, f[2 * p + 1] = luma_of(x, y);
          break;
        case QM_CV_YUV2GRAY_YUY2:  // Y0 U Y1 V
          f[2 * p] = luma_of(x, y), f[2 * p + 1] = chroma;
          break;
      }
    }
  if (code == QM_CV_YUV2GRAY_420)  // NV21: rows of V,U pairs below the luma
    for (int j = 0; j < h / 2; ++j)
      for (int i = 0; i < w / 2; ++i) {
        f[size_t(w) * (h + j) + 2 * i] = v_of(i, j);
        f[size_t(w) * (h + j) + 2 * i + 1] = u_of(i, j);
      }
  return f;
}

// One format's frame, padded and ending at its last byte: a strided packed
// frame, or YUV_420_888 planes in one of the devices' layouts.
struct Case {
  std::string name;
  int code;  // the packed code, or QM_FRAME_YUV_420_888
  const PlaneLayout* layout;
};

std::vector<Case> cases() {
  std::vector<Case> all;
  for (const Format& f : kFormats) all.push_back({f.name, f.code, nullptr});
  for (const PlaneLayout& l : kPlaneLayouts)
    all.push_back({std::string("yuv_420_888/") + l.name, QM_FRAME_YUV_420_888, &l});
  return all;
}

class Frame {
 public:
  Frame(const Case& c, int w, int h) {
    if (c.layout)
      planar_ =
          std::make_unique<PlanarFrame>(packed_picture(QM_CV_YUV2GRAY_420, w, h), w, h, *c.layout);
    else
      strided_ = std::make_unique<StridedFrame>(packed_picture(c.code, w, h), w, h, c.code, 5);
  }
  const CameraFrameQM& get() const { return planar_ ? planar_->frame() : strided_->frame(); }

 private:
  std::unique_ptr<PlanarFrame> planar_;
  std::unique_ptr<StridedFrame> strided_;
};

// Pixel (x, y)'s grey as LumaRows describes it.
int read_luma(const qm::LumaRows& rows, int x, int y) {
  const unsigned char* px = rows.data + int64_t(y) * rows.rowStride + int64_t(x) * rows.pixelStep;
  switch (rows.from) {
    case qm::LumaFrom::kByte:
      return px[rows.offset];
    case qm::LumaFrom::kColour:
      return rgbToGray(px[rows.colour.red], px[rows.colour.green], px[rows.colour.blue]);
    case qm::LumaFrom::kNothing:
      break;
  }
  return -1;
}

// The first pixel, one inside, and the last one of the last row, where a
// plane ends.
struct Pixel {
  int x, y;
};
std::vector<Pixel> pixels_of(int w, int h) {
  return {{0, 0}, {w / 2 + 1, h / 2 - 1}, {w - 1, h - 1}};
}

constexpr int kW = 10, kH = 6;

TEST(PixelFormat, TheLumaOfAPixelIsWhereTheDescriptionSays) {
  for (const Case& c : cases()) {
    const Frame frame(c, kW, kH);
    const qm::LumaRows rows = qm::luma_rows(frame.get());
    for (const Pixel& p : pixels_of(kW, kH)) {
      const bool colour = c.code == QM_CV_BGR2GRAY || c.code == QM_CV_RGB2GRAY;
      const int want = colour ? rgbToGray(red_of(p.x, p.y), green_of(p.x, p.y), blue_of(p.x, p.y))
                              : luma_of(p.x, p.y);
      EXPECT_EQ(read_luma(rows, p.x, p.y), want) << c.name << " at " << p.x << "," << p.y;
    }
  }
}

TEST(PixelFormat, TheChromaOfAPixelIsWhereTheDescriptionSays) {
  for (const Case& c : cases()) {
    const Frame frame(c, kW, kH);
    const qm::PixelFormat& f = *qm::camera_format(c.code);
    EXPECT_EQ(qm::has_chroma(frame.get()), c.code != QM_CV_GRAY2GRAY) << c.name;
    for (const Pixel& p : pixels_of(kW, kH)) {
      const std::string at = c.name + " at " + std::to_string(p.x) + "," + std::to_string(p.y);
      if (f.pixels == qm::Pixels::kColour) {
        // The hand computes chroma from the colour bytes.
        const unsigned char* px = qm::pixel_at(frame.get(), f, p.x, p.y);
        EXPECT_EQ(px[f.colour.red], red_of(p.x, p.y)) << at;
        EXPECT_EQ(px[f.colour.green], green_of(p.x, p.y)) << at;
        EXPECT_EQ(px[f.colour.blue], blue_of(p.x, p.y)) << at;
      } else if (f.pixels == qm::Pixels::kYuv) {
        // 4:2:0 shares a sample among 2 x 2 pixels, 4:2:2 between two of a row.
        const int j =
            c.code == QM_CV_YUV2GRAY_UYVY || c.code == QM_CV_YUV2GRAY_YUY2 ? p.y : p.y / 2;
        const qm::ChromaBytes got = qm::stored_chroma_at(frame.get(), f, p.x, p.y);
        EXPECT_EQ(got.cb, u_of(p.x / 2, j)) << at;
        EXPECT_EQ(got.cr, v_of(p.x / 2, j)) << at;
      }
    }
  }
}

TEST(PixelFormat, AnOddLastPixelOfPacked422TakesThePairBeforeIt) {
  // Its own group is cut short by the row's end; on the last row the plane
  // ends there too.
  constexpr int w = 7, h = 3;
  for (int code : {int(QM_CV_YUV2GRAY_UYVY), int(QM_CV_YUV2GRAY_YUY2)}) {
    const StridedFrame frame(packed_picture(code, w, h), w, h, code, 3);
    const qm::LumaRows rows = qm::luma_rows(frame.frame());
    const qm::ChromaBytes last =
        qm::stored_chroma_at(frame.frame(), *qm::camera_format(code), w - 1, h - 1);
    EXPECT_EQ(read_luma(rows, w - 1, h - 1), luma_of(w - 1, h - 1)) << code;
    EXPECT_EQ(last.cb, u_of(w / 2 - 1, h - 1)) << code;
    EXPECT_EQ(last.cr, v_of(w / 2 - 1, h - 1)) << code;
  }
  const StridedFrame narrow(packed_picture(QM_CV_YUV2GRAY_YUY2, 1, 2), 1, 2, QM_CV_YUV2GRAY_YUY2,
                            0);
  EXPECT_FALSE(qm::has_chroma(narrow.frame())) << "one pixel wide: no chroma pair at all";
}

TEST(PixelFormat, ThePixelsOfAPackedFrameOfTheCallersTakeItsChannelsForColour) {
  // BGR with a fourth byte a pixel, as a host may pass it; grey whatever the
  // channels it claims; a code without a layout has no luma to read.
  std::vector<unsigned char> bgra(size_t(kW) * kH * 4, 0xEE);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      unsigned char* px = &bgra[(size_t(y) * kW + x) * 4];
      px[0] = blue_of(x, y), px[1] = green_of(x, y), px[2] = red_of(x, y);
    }
  const qm::LumaRows colour =
      qm::packed_luma_rows(bgra.data(), kW, kH, 4, qm::packed_format(QM_CV_BGR2GRAY));
  const std::vector<unsigned char> grey = packed_picture(QM_CV_GRAY2GRAY, kW, kH);
  const qm::LumaRows plain =
      qm::packed_luma_rows(grey.data(), kW, kH, 3, qm::packed_format(QM_CV_GRAY2GRAY));
  for (const Pixel& p : pixels_of(kW, kH)) {
    EXPECT_EQ(read_luma(colour, p.x, p.y),
              rgbToGray(red_of(p.x, p.y), green_of(p.x, p.y), blue_of(p.x, p.y)));
    EXPECT_EQ(read_luma(plain, p.x, p.y), luma_of(p.x, p.y));
  }
  EXPECT_EQ(qm::packed_luma_rows(grey.data(), kW, kH, 1, qm::packed_format(5)).from,
            qm::LumaFrom::kNothing);
}

TEST(PixelFormat, ASendWritesTheFramePackedWholeOrHalved) {
  // 10 x 6: whole, the packed frame (NV21 for YUV_420_888); halved, every
  // second pixel of rows 0, 2, 4 (3 x 5), for 4:2:0 then the chroma pairs 0,
  // 2, 4 of chroma rows 0 and 2, for 4:2:2 the four-byte groups 0, 2, 4 of
  // rows 0, 2, 4.
  struct Sizes {
    int whole, half;
  };
  auto sizes = [](int code) -> Sizes {
    switch (code) {
      case QM_CV_GRAY2GRAY:
        return {60, 15};
      case QM_CV_BGR2GRAY:
      case QM_CV_RGB2GRAY:
        return {180, 45};
      case QM_CV_YUV2GRAY_UYVY:
      case QM_CV_YUV2GRAY_YUY2:
        return {120, 36};
      default:  // 4:2:0, packed or in planes
        return {90, 15 + 12};
    }
  };
  for (const Case& c : cases()) {
    const Frame frame(c, kW, kH);
    EXPECT_EQ(qm::frame_out_size(&frame.get(), 1), sizes(c.code).whole) << c.name;
    EXPECT_EQ(qm::frame_out_size(&frame.get(), 0), sizes(c.code).half) << c.name;
  }
}

}  // namespace
