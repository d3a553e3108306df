// What the Java bridge accepts from Java, and the length of what it sends back.
#include "md_args.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr int kMax = INT32_MAX;

// One call of md_out_length with its result. Rows differ in few inputs, so that a failing row
// points at the rule it breaks.
struct LengthCase {
  // ocrFlag counts as zero or non-zero: 2 and -1 both give the full 640 * 480 = 307200.
  int width, height, channels, code, ocrFlag;
  int expected;
};

// With ocrFlag 0 the order of the integer divisions shows in the result: width is halved first,
// then multiplied by height, and that product is halved, so 640 x 481 gives (320 * 481) / 2 =
// 76960. Halving the height first would give 320 * 240 = 76800.
TEST(MdOutLength, FollowsTheRuleInItsOrder) {
  const LengthCase cases[] = {
      {640, 480, 3, 6, 0, 230400},
      {640, 480, 3, 6, 1, 921600},
      {640, 480, 1, 106, 0, 115200},
      {640, 480, 1, 106, 1, 460800},
      {640, 480, 1, 0, 2, 307200},
      {640, 480, 1, 0, -1, 307200},
      {640, 481, 1, 0, 0, 76960},   // odd height: more than the 76800 halved bytes
      {641, 481, 3, 7, 0, 230880},  // ((320 * 481) / 2) * 3
      {5, 3, 1, 106, 0, 4},         // (((2 * 3) / 2) * 3) / 2
      {5, 3, 1, 106, 1, 22},        // (15 * 3) / 2
      {1, 1, 1, 0, 0, 0},           // nothing left after halving
      {3, 3, 1, 106, 7, 13},        // channels plays no part for 4:2:0
      {3, 3, 9, 106, 7, 13},
  };
  for (const LengthCase& c : cases)
    EXPECT_EQ(md_out_length(c.width, c.height, c.channels, c.code, c.ocrFlag), c.expected)
        << c.width << "x" << c.height << "x" << c.channels << " code " << c.code << " ocr "
        << c.ocrFlag;
}

TEST(MdOutLength, IsNegativeWhereAStepOverflows) {
  // The product is 2^32, which a 32-bit int would wrap to 0, so a test for a negative product
  // would not notice this overflow.
  EXPECT_LT(md_out_length(65536, 65536, 1, 0, 1), 0);
  // 46341 squared is 2147488281, just past 2^31 - 1; 46340 squared is 2147395600 and fits, so the
  // pair marks the limit from both sides.
  EXPECT_LT(md_out_length(46341, 46341, 1, 0, 1), 0);
  EXPECT_LT(md_out_length(32768, 32768, 1, 106, 1), 0);  // (w * h) * 3 passes 2^31
  // Overflow must be caught on the halved path too: (kMax / 2) * kMax is already too large.
  EXPECT_LT(md_out_length(kMax, kMax, kMax, 6, 0), 0);
  EXPECT_EQ(md_out_length(46340, 46340, 1, 0, 1), 46340 * 46340);
  EXPECT_EQ(md_out_length(kMax, 1, 1, 0, 1), kMax);
}

struct ArgsCase {
  const char* what;
  // 64 bits wide, so a row can offer INT64_MAX bytes and be refused for the frame's size alone,
  // not for a short array.
  int64_t arrayLength;
  int width, height, channels, code;
  bool ok;
};

// Each dimension needs its own sign check: -640 * -480 is a positive 307200 that would fit the
// array.
TEST(MdFrameArgsOk, AcceptsOnlyFramesTheArrayHoldsWhole) {
  const ArgsCase cases[] = {
      {"grey, exact", 640 * 480, 640, 480, 1, 0, true},
      {"grey, one short", 640 * 480 - 1, 640, 480, 1, 0, false},
      {"grey, longer array", 640 * 480 + 9, 640, 480, 1, 0, true},
      {"BGR, exact", 640 * 480 * 3, 640, 480, 3, 6, true},
      {"BGR, one short", 640 * 480 * 3 - 1, 640, 480, 3, 6, false},
      {"4:2:0, exact", 640 * 480 * 3 / 2, 640, 480, 1, 106, true},
      {"4:2:0, one short", 640 * 480 * 3 / 2 - 1, 640, 480, 1, 106, false},
      {"4:2:0 odd, exact", 22, 5, 3, 1, 106, true},  // (15 * 3) / 2
      {"4:2:0, channels 0 do not count", 1, 1, 1, 0, 106, true},
      {"packed 4:2:2", 640 * 480 * 2, 640, 480, 2, 123, true},
      {"unknown code", 640 * 480 * 3, 640, 480, 3, 99, true},
      {"width 0", 1 << 20, 0, 480, 1, 0, false},
      {"height 0", 1 << 20, 640, 0, 1, 0, false},
      {"negative width", 1 << 20, -640, 480, 1, 0, false},
      {"negative height", 1 << 20, 640, -480, 1, 0, false},
      {"both negative", 1 << 20, -640, -480, 1, 0, false},
      {"channels 0", 1 << 20, 640, 480, 0, 0, false},
      {"negative channels", 1 << 20, 640, 480, -3, 6, false},
      {"negative array length", -1, 1, 1, 1, 0, false},
      {"2^32 bytes", INT64_MAX, 65536, 65536, 1, 0, false},
      {"one past 2^31 - 1", INT64_MAX, 46341, 46341, 1, 0, false},
      {"largest 32-bit frame", kMax, kMax, 1, 1, 0, true},
      {"4:2:0 with (w * h) * 3 past 2^31", INT64_MAX, 32768, 32768, 1, 106, false},
      {"largest sizes", INT64_MAX, kMax, kMax, kMax, 0, false},
      {"channels beyond the array", 64, 1, 1, kMax, 0, false},
  };
  for (const ArgsCase& c : cases)
    EXPECT_EQ(md_frame_args_ok(c.arrayLength, c.width, c.height, c.channels, c.code), c.ok)
        << c.what;
}

// Whatever the sizes, an accepted frame's output lengths are non-negative and
// fit in the array.
TEST(MdFrameArgsOk, AcceptedFramesGiveLengthsInsideTheArray) {
  // The sizes lie on both sides of each limit: zero, odd values that lose a pixel when halved, and
  // 46340 and 46341 around the largest square.
  const int sizes[] = {INT32_MIN, -1, 0, 1, 2, 3, 7, 640, 46340, 46341, 65536, kMax};
  const int channels[] = {INT32_MIN, -1, 0, 1, 2, 3, 4, kMax};
  const int codes[] = {0, 6, 7, 106, 123, 124, -1, 5};
  const int64_t lengths[] = {0, 1, 64, 1 << 20, kMax, INT64_MAX};
  for (int w : sizes)
    for (int h : sizes)
      for (int ch : channels)
        for (int code : codes)
          for (int64_t length : lengths) {
            // Refused frames promise nothing about their output length, so they are skipped.
            if (!md_frame_args_ok(length, w, h, ch, code)) continue;
            // Both flags matter, as the caller picks one after the check: 7 x 3 with code 106
            // gives 6 bytes halved and 31 whole, both within a length of 64.
            for (int ocr : {0, 1}) {
              const int n = md_out_length(w, h, ch, code, ocr);
              ASSERT_GE(n, 0) << w << "x" << h << "x" << ch << " code " << code;
              ASSERT_LE(n, length) << w << "x" << h << "x" << ch << " code " << code;
            }
          }
}

}  // namespace
