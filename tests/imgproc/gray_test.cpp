// Grey conversion of every pixel format, by the dispatcher, the record form
// and the raw workers.
#include "test_util.h"

using namespace qmtest;

namespace {

// The frame is passed as a bare pointer, so its length is never checked here: each caller must
// supply as many bytes as w, h, ch and code make the conversion read. The returned Image owns the
// new record.
Image grey_of(const std::vector<unsigned char>& frame, int w, int h, int ch, int code) {
  return Image(cvCreateImageGRAYQMByUChar(frame.data(), w, h, ch, QM_IMAGE_TYPE(code)));
}

// White gives 255 although the three pure colours give 76, 149 and 29, which add up to only 254,
// so the fraction must be dropped once, after the weighted sum, and not per channel.
TEST(Luma, WeightsAndTruncation) {
  struct Case {
    unsigned char r, g, b, grey;
  };
  const Case cases[] = {
      {255, 0, 0, 76},      {0, 255, 0, 149}, {0, 0, 255, 29}, {100, 150, 200, 140},  // 140.75
      {255, 255, 255, 255}, {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rgbToGray(c.r, c.g, c.b), c.grey);
    // The same colour in both byte orders must give the same grey; swapped red and blue weights
    // would show in the pure red case as 29 instead of 76.
    const std::vector<unsigned char> rgb = {c.r, c.g, c.b}, bgr = {c.b, c.g, c.r};
    EXPECT_EQ(grey_of(rgb, 1, 1, 3, QM_CV_RGB2GRAY)->imageData[0], c.grey);
    EXPECT_EQ(grey_of(bgr, 1, 1, 3, QM_CV_BGR2GRAY)->imageData[0], c.grey);
  }
  // Equal channels must come back unchanged. Weights that add up to slightly less than one would
  // truncate some v to v - 1.
  for (int v = 0; v < 256; ++v) ASSERT_EQ(rgbToGray(v, v, v), v);
}

TEST(GreyImage, FourChannelFramesIgnoreTheFourthByte) {
  const std::vector<unsigned char> a = {255, 0, 0, 0, 0, 255, 0, 9, 0, 0, 255, 200};
  std::vector<unsigned char> b = a;
  // Indices 3, 7 and 11 are the fourth bytes of the three pixels; they held 0, 9 and 200, and the
  // colour bytes stay equal in both frames.
  b[3] = b[7] = b[11] = 77;
  for (int code : {QM_CV_RGB2GRAY, QM_CV_BGR2GRAY}) {
    Image ga = grey_of(a, 3, 1, 4, code), gb = grey_of(b, 3, 1, 4, code);
    EXPECT_EQ(ga->width, 3);
    // Whole buffers are compared, so the bytes after the three grey values must not depend on the
    // fourth channel either.
    EXPECT_EQ(bytes_of(ga.get()), bytes_of(gb.get()));
  }
  EXPECT_EQ(bytes_of(grey_of(a, 3, 1, 4, QM_CV_RGB2GRAY).get(), 3),
            (std::vector<unsigned char>{76, 149, 29}));
}

TEST(GreyImage, LumaBytesOfEachFormat) {
  const std::vector<unsigned char> packed = {10, 20, 30, 40};
  // UYVY keeps luma in the odd bytes, here 20 and 40; YUY2 below keeps it in the even ones, 10 and
  // 30.
  EXPECT_EQ(bytes_of(grey_of(packed, 2, 1, 2, QM_CV_YUV2GRAY_UYVY).get()),
            (std::vector<unsigned char>{20, 40, 0, 0}));  // buffer: 2 * W * H
  EXPECT_EQ(bytes_of(grey_of(packed, 2, 1, 2, QM_CV_YUV2GRAY_YUY2).get(), 2),
            (std::vector<unsigned char>{10, 30}));
  const auto nv21 = ramp(4 * 2 * 3 / 2, 13, 5);
  Image g = grey_of(nv21, 4, 2, 1, QM_CV_YUV2GRAY_NV21);
  // The first W * H = 8 bytes of NV21 are the luma plane and are taken as they are. The image is
  // still sized for the whole frame, 4 * 2 * 3 / 2 = 12, and its last four bytes stay zero because
  // chroma is not copied.
  EXPECT_EQ(bytes_of(g.get(), 8), std::vector<unsigned char>(nv21.begin(), nv21.begin() + 8));
  EXPECT_EQ(g->imageSize, 12);
  for (int i = 8; i < 12; ++i) EXPECT_EQ(g->imageData[i], 0);
}

TEST(GreyImage, SizedByTheFramesCode) {
  // The image has one channel and a row step of 5, yet its buffer follows the source code: 5 * 3 *
  // 3 plus 5 % 4 for each of three rows is 48, and 45 / 2 truncates to 22.
  struct Case {
    int code, ch, imageSize;
  };
  // 5 x 3 frames.
  const Case cases[] = {{0, 1, 15}, {6, 3, 48}, {7, 3, 48}, {106, 1, 22}, {123, 2, 30}, {5, 3, 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const auto frame = ramp(5 * 3 * 3, 7, 1);
    Image g = grey_of(frame, 5, 3, c.ch, c.code);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->imageSize, c.imageSize);
    EXPECT_EQ(g->nChannels, 1);
    EXPECT_EQ(g->widthStep, 5);
    // Code 5 selects no conversion, so the image is created by the default size rule and stays
    // zero.
    if (c.code == 5) {
      EXPECT_EQ(bytes_of(g.get()), std::vector<unsigned char>(48, 0));
    }
  }
  // Empty frames still give an image of their size.
  Image empty = grey_of({1}, 0, 4, 3, QM_CV_RGB2GRAY);
  // The frame has one byte so that its pointer is not null; a null frame gives no image at all, as
  // the next test checks.
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->height, 4);
}

TEST(GreyImage, FramesThatClaimTheWrongChannelCountStayInBounds) {
  // A grey frame claiming 2 channels holds 2 * W * H bytes; only W * H fit
  // the grey image, and they are the frame's first bytes.
  const auto frame = ramp(4 * 3 * 2, 3, 1);
  Image g = grey_of(frame, 4, 3, 2, QM_CV_GRAY2GRAY);
  EXPECT_EQ(bytes_of(g.get()), std::vector<unsigned char>(frame.begin(), frame.begin() + 12));
  // RGB claiming fewer than 3 channels cannot be read as RGB: zeros.
  for (int ch : {0, 1, 2}) {
    // At least one byte is kept for ch 0, again for a non-null pointer. The fill of 200 would show
    // up as grey 200 if pixels were converted.
    std::vector<unsigned char> small(12 * std::max(ch, 1), 200);
    Image z = grey_of(small, 4, 3, ch, QM_CV_RGB2GRAY);
    ASSERT_TRUE(z);
    EXPECT_EQ(bytes_of(z.get(), 12), std::vector<unsigned char>(12, 0));
  }
  EXPECT_EQ(cvCreateImageGRAYQMByUChar(nullptr, 4, 3, 1, QM_CV_GRAY2GRAY), nullptr);
}

TEST(CvtColor, MatchesTheDispatcherForEveryCode) {
  const int w = 6, h = 4;
  const struct { int code, ch; } cases[] = {{0, 1}, {6, 3}, {7, 3}, {106, 1}, {123, 2}, {124, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    Image src = make_image(w, h, c.ch, c.code);
    // The ramp is as long as the source buffer, so both paths see the same bytes, rounding bytes
    // included.
    const auto fill = ramp(src->imageSize, 29, 3);
    std::copy(fill.begin(), fill.end(), src->imageData);
    Image dst = make_image(w, h, 1, QM_CV_GRAY2GRAY);
    cvtColorQM(src.get(), dst.get(), QM_IMAGE_TYPE(c.code));
    Image expected = grey_of(fill, w, h, c.ch, c.code);
    // Only W * H bytes are compared: the dispatcher's image is sized by the source code and can be
    // longer than dst, 80 bytes against 24 for RGB.
    EXPECT_EQ(bytes_of(dst.get()), bytes_of(expected.get(), w * h));
  }
}

TEST(CvtColor, UnknownCodeOrTooSmallDestinationLeavesDst) {
  Image src = make_image(6, 4, 3, QM_CV_RGB2GRAY);
  std::fill(src->imageData, src->imageData + src->imageSize, 99);
  Image dst = make_image(6, 4, 1, QM_CV_GRAY2GRAY);
  std::fill(dst->imageData, dst->imageData + dst->imageSize, 7);
  cvtColorQM(src.get(), dst.get(), QM_IMAGE_TYPE(5));
  EXPECT_EQ(bytes_of(dst.get()), std::vector<unsigned char>(24, 7));
  Image small = make_image(3, 2, 1, QM_CV_GRAY2GRAY);
  cvtColorQM(src.get(), small.get(), QM_CV_RGB2GRAY);
  // A new image is all zeros, so zeros here mean untouched; a conversion of the source would have
  // left 99. The 6-byte buffer cannot take the 24 grey bytes.
  EXPECT_EQ(bytes_of(small.get()), std::vector<unsigned char>(6, 0));
}

TEST(Workers, StridesOfSourceAndDestination) {
  // Two RGB rows of 2 pixels, written into rows 4 bytes apart.
  const std::vector<unsigned char> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 100, 150, 200};
  std::vector<unsigned char> out(8, 1);
  // The source step is 6 bytes, the destination step 4. The two bytes after each pair of grey
  // values must keep their 1, or the worker has written past the row's width.
  cvRgbToGray(rgb.data(), out.data(), 6, 2, 3, 4);
  EXPECT_EQ(out, (std::vector<unsigned char>{76, 149, 1, 1, 29, 140, 1, 1}));
  std::vector<unsigned char> packed(8);
  cvYuvToGray_UYVY(ramp(8, 1, 1).data(), packed.data(), 2, 2, 4);
  EXPECT_EQ(packed, (std::vector<unsigned char>{2, 4, 0, 0, 6, 8, 0, 0}));
  // Fewer than three channels cannot be read as colour: nothing is written,
  // and no channels at all is no endless walk along the row.
  for (int ch : {0, 1, 2}) {
    SCOPED_TRACE(ch);
    std::vector<unsigned char> untouched(8, 1);
    // Both workers share one buffer, since neither may change it.
    cvRgbToGray(rgb.data(), untouched.data(), 6, 2, ch, 4);
    cvBgrToGray(rgb.data(), untouched.data(), 6, 2, ch, 4);
    EXPECT_EQ(untouched, std::vector<unsigned char>(8, 1));
  }
}

}  // namespace
