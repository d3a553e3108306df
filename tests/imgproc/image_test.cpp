// The image record: size rules by code, copy, export and release.
#include <malloc.h>

#include <climits>

#include "test_util.h"

using namespace qmtest;

namespace {

struct SizeCase {
  int w, h, ch, code;
  int imageSize, widthStep;
};

TEST(CreateImage, SizeFollowsTheCodeNotTheChannels) {
  const SizeCase cases[] = {
      {5, 2, 1, 7, 32, 5},    // 2 rows of 15 + 1
      {8, 2, 3, 6, 48, 24},   // 8 % 4 == 0
      {5, 3, 1, 106, 22, 5},  // 45 / 2 truncated
      {4, 4, 1, 123, 32, 4}, {4, 4, 1, 124, 32, 4},
      {3, 3, 1, 42, 36, 3},  // unknown code: default rule
      {6, 4, 1, 0, 24, 6},   {0, 7, 1, 0, 0, 0},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " ch " << c.ch << " code " << c.code);
    Image img = make_image(c.w, c.h, c.ch, c.code);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->imageSize, c.imageSize);
    EXPECT_EQ(img->widthStep, c.widthStep);
    EXPECT_EQ(img->width, c.w);
    EXPECT_EQ(img->height, c.h);
    EXPECT_EQ(img->nChannels, c.ch);
    for (int i = 0; i < img->imageSize; ++i) ASSERT_EQ(img->imageData[i], 0) << i;
  }
}

TEST(CreateImage, RefusesSizesThatCannotBeHeld) {
  EXPECT_EQ(cvCreateImageQM(-1, 4, 1, QM_CV_GRAY2GRAY), nullptr);
  EXPECT_EQ(cvCreateImageQM(4, -1, 1, QM_CV_GRAY2GRAY), nullptr);
  EXPECT_EQ(cvCreateImageQM(4, 4, -1, QM_CV_GRAY2GRAY), nullptr);
  // Byte counts beyond 32 bits, which would wrap in the size rule.
  EXPECT_EQ(cvCreateImageQM(65536, 65536, 1, QM_CV_GRAY2GRAY), nullptr);
  EXPECT_EQ(cvCreateImageQM(30000, 30000, 1, QM_CV_RGB2GRAY), nullptr);
  EXPECT_EQ(cvCreateImageQM(INT_MAX, 1, 2, QM_CV_GRAY2GRAY), nullptr);
}

TEST(CreateImageByUChar, CopiesImageSizeBytes) {
  const auto src = ramp(32, 3, 1);
  Image img(cvCreateImageQMByUChar(src.data(), 5, 2, 1, QM_CV_RGB2GRAY));
  ASSERT_TRUE(img);
  EXPECT_EQ(bytes_of(img.get()), src);
  EXPECT_EQ(cvCreateImageQMByUChar(nullptr, 5, 2, 1, QM_CV_GRAY2GRAY), nullptr);
}

TEST(CopyImage, CopiesRowsWhateverTheBufferSizes) {
  Image a = make_image(5, 2, 1, QM_CV_GRAY2GRAY);  // imageSize 10
  Image b = make_image(5, 2, 1, QM_CV_RGB2GRAY);   // imageSize 32
  const auto src = ramp(10, 7, 2);
  std::copy(src.begin(), src.end(), a->imageData);
  std::fill(b->imageData, b->imageData + b->imageSize, 0xEE);
  EXPECT_EQ(stdout_of([&] { cvCopyImageQM(a.get(), b.get()); }), "");
  EXPECT_EQ(bytes_of(b.get(), 10), src);
  for (int i = 10; i < 32; ++i) EXPECT_EQ(b->imageData[i], 0xEE);  // left as they were
}

TEST(CopyImage, ShapeMismatchPrintsOnceAndCopiesNothing) {
  struct Case {
    int w, h, ch;
  };
  const Case others[] = {{5, 3, 1}, {6, 2, 1}, {5, 2, 3}};
  for (const Case& o : others) {
    Image src = make_image(5, 2, 1, QM_CV_RGB2GRAY);
    Image dst = make_image(o.w, o.h, o.ch, QM_CV_RGB2GRAY);
    std::fill(src->imageData, src->imageData + src->imageSize, 9);
    EXPECT_EQ(stdout_of([&] { cvCopyImageQM(src.get(), dst.get()); }),
              "error copyImage shape is different\n");
    for (int i = 0; i < dst->imageSize; ++i) ASSERT_EQ(dst->imageData[i], 0);
  }
}

TEST(CopyImage, RowsLongerThanTheBufferAreRefused) {
  // One channel of code 0 holds W*H bytes; a widthStep for 3 channels would
  // walk past it, so nothing is copied.
  Image src = make_image(4, 4, 3, QM_CV_GRAY2GRAY);
  Image dst = make_image(4, 4, 3, QM_CV_RGB2GRAY);
  EXPECT_EQ(stdout_of([&] { cvCopyImageQM(src.get(), dst.get()); }), "");
  for (int i = 0; i < dst->imageSize; ++i) ASSERT_EQ(dst->imageData[i], 0);
}

TEST(ImageToUChar, OwnSizeRule) {
  struct Case {
    int w, h, ch, code, bytes;
  };
  const Case cases[] = {
      {10, 10, 1, 106, 100},                    // one channel: the luma plane only
      {6, 2, 3, 7, 40},                         // 36 + 2 * 2
      {5, 2, 2, 123, 20},    {5, 2, 1, 7, 10},  // one channel: no rounding bytes
      {4, 2, 2, 42, 16},                        // W*H*nChannels + (W%4)*H
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Image img = make_image(c.w, c.h, c.ch, c.code);
    ASSERT_TRUE(img);
    const auto fill = ramp(img->imageSize, 5, 3);
    std::copy(fill.begin(), fill.end(), img->imageData);
    unsigned char* out = cvImageQMToUChar(img.get(), QM_IMAGE_TYPE(c.code));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(out, out + c.bytes),
              std::vector<unsigned char>(fill.begin(), fill.begin() + c.bytes));
    free(out);
  }
}

TEST(ImageToUChar, RefusesAnExportLongerThanTheBuffer) {
  // Two channels exported as 4:2:0 would read 1.5x a buffer of W*H bytes.
  Image img = make_image(4, 4, 2, QM_CV_GRAY2GRAY);
  EXPECT_EQ(cvImageQMToUChar(img.get(), QM_CV_YUV2GRAY_420), nullptr);
  EXPECT_EQ(cvImageQMToUChar(nullptr, QM_CV_GRAY2GRAY), nullptr);
}

// Bytes the C allocator holds for the program, where the C library tells
// (glibc's mallinfo2); -1 elsewhere.
int64_t heap_in_use() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
  const struct mallinfo2 m = mallinfo2();
  return int64_t(m.uordblks + m.hblkhd);
#else
  return -1;
#endif
}

TEST(FreeImage, GivesTheBufferBackAndAcceptsAbsent) {
  // A 4 MB buffer, far beyond the allocator's small-block caches, so that its
  // release shows in the heap figures. The record is too small to show there;
  // the sanitizer build's leak checker sees it.
  const int64_t bufferBytes = 2048 * 2048;
  const int64_t before = heap_in_use();
  IplImageQM* img = cvCreateImageQM(2048, 2048, 1, QM_CV_GRAY2GRAY);
  const int64_t held = heap_in_use();
  cvFreeImageQM(img);
  const int64_t released = heap_in_use();
  cvFreeImageQM(nullptr);
  const int64_t afterAbsent = heap_in_use();
  ASSERT_NE(img, nullptr);
  if (before < 0 || held - before < bufferBytes)
    GTEST_SKIP() << "this allocator's figures do not show the buffer (no mallinfo2, or a "
                    "sanitizer's own allocator)";
  EXPECT_GE(held - released, bufferBytes);
  EXPECT_EQ(afterAbsent, released);
}

}  // namespace
