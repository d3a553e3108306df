// Nearest-neighbour sampling: one ratio of widths for both axes, top-left
// samples, clamping, empty destinations.
#include "test_util.h"

using namespace qmtest;

namespace {

// A w x h source whose pixel (y, x) encodes its position.
Image position_image(int w, int h, int ch = 1) {
  Image img = make_image(w, h, ch, ch == 1 ? QM_CV_GRAY2GRAY : QM_CV_RGB2GRAY);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < ch; ++k)
        img->imageData[y * img->widthStep + x * ch + k] =
            static_cast<unsigned char>((y * 31 + x * 7 + k * 101) & 255);
  return img;
}

unsigned char at(const IplImageQM* img, int y, int x, int k = 0) {
  return img->imageData[y * img->widthStep + x * img->nChannels + k];
}

struct GridCase {
  int sw, sh, dw, dh;
  int ratio;
};

TEST(NearestScale, SamplesTheTopLeftOfEachBlockClamped) {
  const GridCase cases[] = {
      {640, 480, 66, 50, 9},  // the detector's working size
      {100, 10, 10, 10, 10},  // rows past the source repeat its last row
      {7, 5, 7, 9, 1},        // equal widths, taller destination
      {5, 3, 8, 2, 0},        // wider destination: every pixel is (0, 0)
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
    Image src = position_image(c.sw, c.sh);
    Image dst = make_image(c.dw, c.dh, 1, QM_CV_GRAY2GRAY);
    cvRsizeNear(src.get(), dst.get());
    for (int i = 0; i < c.dh; ++i)
      for (int j = 0; j < c.dw; ++j)
        ASSERT_EQ(at(dst.get(), i, j),
                  at(src.get(), std::min(i * c.ratio, c.sh - 1), std::min(j * c.ratio, c.sw - 1)))
            << i << "," << j;
    // The plane form reads the same bytes from a bare buffer.
    Image plane = make_image(c.dw, c.dh, 1, QM_CV_GRAY2GRAY);
    cvGrayRsizeNear(src->imageData, c.sw, c.sh, plane.get());
    EXPECT_EQ(bytes_of(plane.get()), bytes_of(dst.get()));
  }
}

TEST(NearestScale, WorkingSizeOf640x480LeavesTheBottomAndRightUnread) {
  Image src = position_image(640, 480);
  Image dst = make_image(66, 50, 1, QM_CV_GRAY2GRAY);
  cvRsizeNear(src.get(), dst.get());
  const std::vector<unsigned char> before = bytes_of(dst.get());
  // Rows 442.. and columns 586.. play no part.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (y >= 442 || x >= 586) src->imageData[y * 640 + x] ^= 0xFF;
  cvRsizeNear(src.get(), dst.get());
  EXPECT_EQ(bytes_of(dst.get()), before);
}

TEST(NearestScale, AllChannelsOfASampledPixelInOrder) {
  Image src = position_image(9, 6, 3);
  Image dst = make_image(3, 2, 3, QM_CV_RGB2GRAY);
  cvRsizeNear(src.get(), dst.get());
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) ASSERT_EQ(at(dst.get(), i, j, k), at(src.get(), i * 3, j * 3, k));
  Image wider = make_image(12, 1, 3, QM_CV_RGB2GRAY);  // n = 0
  cvRsizeNear(src.get(), wider.get());
  for (int j = 0; j < 12; ++j)
    for (int k = 0; k < 3; ++k) ASSERT_EQ(at(wider.get(), 0, j, k), at(src.get(), 0, 0, k));
}

TEST(NearestScale, EmptyOrUnwalkableRecordsReceiveNothing) {
  Image src = position_image(8, 8);
  for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}}) {
    Image dst = make_image(w, h, 1, QM_CV_RGB2GRAY);
    std::fill(dst->imageData, dst->imageData + dst->imageSize, 3);
    cvRsizeNear(src.get(), dst.get());
    cvGrayRsizeNear(src->imageData, 8, 8, dst.get());
    EXPECT_EQ(bytes_of(dst.get()), std::vector<unsigned char>(dst->imageSize, 3));
  }
  // A three-channel source into a one-channel destination would write three
  // times its rows: refused.
  Image rgb = position_image(8, 8, 3);
  Image grey = make_image(8, 8, 1, QM_CV_GRAY2GRAY);
  cvRsizeNear(rgb.get(), grey.get());
  EXPECT_EQ(bytes_of(grey.get()), std::vector<unsigned char>(64, 0));
  // A source with no rows has nothing to sample.
  Image none = make_image(8, 0, 1, QM_CV_GRAY2GRAY);
  cvRsizeNear(none.get(), grey.get());
  cvGrayRsizeNear(src->imageData, 8, 0, grey.get());
  EXPECT_EQ(bytes_of(grey.get()), std::vector<unsigned char>(64, 0));
}

TEST(NearestScale, PlaneFormReadsOnlyTheLumaPlane) {
  // Exactly W * H bytes: any read past them trips the address sanitizer and
  // would change the samples below.
  const int w = 64, h = 48;
  std::vector<unsigned char> luma = ramp(w * h, 5, 1);
  Image dst = make_image(16, 12, 1, QM_CV_GRAY2GRAY);
  cvGrayRsizeNear(luma.data(), w, h, dst.get());
  EXPECT_EQ(dst->imageData[12 * 16 - 1], luma[(11 * 4) * w + 15 * 4]);
}

}  // namespace
