// SteadyDetector's natives over a stand-in VM, against the C interface of
// the steady detector fed the same frames: an array exactly on a send, holding
// the bytes the C call writes, the result record in the object's fields,
// refusals that name their argument and change nothing, settings refused
// field by field, and close.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "camera_frames.h"
#include "steady_detect_c.h"
#include "steady_vm.h"

namespace {

using steadyvm::Buffer;
using steadyvm::Bytes;
using steadyvm::Detector;
using steadyvm::seen;

constexpr int kW = 64, kH = 48;
constexpr int kSettleMs = 60, kStepMs = 33, kPhase = 8;

// A page as NV21: a checkerboard of 4-pixel squares, the second page with its
// left half inverted; chroma that differs at every byte.
std::vector<unsigned char> page(bool second) {
  std::vector<unsigned char> f(kW * kH * 3 / 2);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int v = 60 + ((x / 4 + y / 4) % 2) * 100;
      f[y * kW + x] = static_cast<unsigned char>(second && x < kW / 2 ? 255 - v : v);
    }
  for (size_t i = kW * kH; i < f.size(); ++i) f[i] = static_cast<unsigned char>(40 + i * 7 % 150);
  return f;
}

// The settings the natives take, with a short settle and no send wait.
std::vector<jint> quick() {
  std::vector<jint> s = Detector::defaults();
  s[13] = kSettleMs;  // settleMs
  s[14] = 0;          // sendWaitMs
  return s;
}

SteadySettingsQM quick_record() {
  SteadySettingsQM s;
  steadySettingsDefaults(&s);
  s.settleMs = kSettleMs;
  s.sendWaitMs = 0;
  return s;
}

class SteadyNatives : public testing::Test {
 protected:
  void SetUp() override {
    seen.clear();
    int error = 0;
    SteadySettingsQM s = quick_record();
    reference = steadyDetectorCreate(&s, &error);
    ASSERT_NE(reference, nullptr) << error;
  }
  void TearDown() override {
    steadyDetectorFree(reference);
    EXPECT_EQ(seen.violations, 0);
    steadyvm::failNewByteArray = false;
  }

  // The result fields of the object against the C detector's result.
  void expect_same_result(const Detector& d, const char* where) {
    SteadyResultQM r{};
    r.size = sizeof r;
    ASSERT_EQ(steadyDetectorResult(reference, &r), 0);
    const steadyvm::Object& o = d.object();
    SCOPED_TRACE(where);
    EXPECT_EQ(o.field("state").i, r.state);
    EXPECT_EQ(o.field("held").i, r.held);
    EXPECT_EQ(o.field("sent").z, r.sent ? JNI_TRUE : JNI_FALSE);
    EXPECT_EQ(o.field("changedShare").f, r.changed);
    EXPECT_EQ(o.field("lightChange").f, r.light);
    EXPECT_EQ(o.field("noise").f, r.noise);
    EXPECT_EQ(o.field("threshold").f, r.threshold);
    EXPECT_EQ(o.field("skinShare").f, r.skin);
    EXPECT_EQ(o.field("pageDifference").f, r.pageDifference);
    EXPECT_EQ(o.field("stillMs").j, r.stillMs);
    EXPECT_EQ(o.field("lastSendMs").j, r.lastSendMs);
    EXPECT_EQ(o.field("gridWidth").i, r.gridWidth);
    EXPECT_EQ(o.field("gridHeight").i, r.gridHeight);
  }

  // One frame through the C detector: the bytes it sends, or none.
  std::vector<unsigned char> reference_frame(const CameraFrameQM& frame, int64_t t, bool* sent) {
    std::vector<unsigned char> out(size_t(steadyOutSize(reference, &frame)) + 1);
    const int n = steadyDetectorFrame(reference, &frame, t, out.data(), out.size());
    EXPECT_GE(n, 0);
    *sent = n > 0;
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
  }

  SteadyDetectorQM* reference = nullptr;
};

TEST_F(SteadyNatives, AnArrayIsMadeExactlyOnASendAndHoldsTheBytesTheDetectorWrites) {
  const std::vector<unsigned char> pages[2] = {page(false), page(true)};
  qmtest::PlanarFrame planes[2] = {{pages[0], kW, kH, qmtest::kPlaneLayouts[3]},
                                   {pages[1], kW, kH, qmtest::kPlaneLayouts[3]}};
  qmtest::StridedFrame packed[2] = {{pages[0], kW, kH, QM_CV_YUV2GRAY_NV21, 5},
                                    {pages[1], kW, kH, QM_CV_YUV2GRAY_NV21, 5}};
  Detector d(quick());
  ASSERT_TRUE(seen.thrown.empty());
  expect_same_result(d, "created");
  int sends = 0;
  for (int i = 0; i < 6 * kPhase; ++i) {
    const int p = (i / kPhase) % 2;
    const int64_t t = 1000 + int64_t(kStepMs) * i;
    // Planes and packed frames by turns: one detector sees both.
    const CameraFrameQM& frame = i % 3 ? planes[p].frame() : packed[p].frame();
    const int made = seen.arraysMade;
    Bytes* out;
    if (i % 3) {
      const CameraPlaneQM* q = frame.planes;
      Buffer y{q[0].data, q[0].length}, u{q[1].data, q[1].length}, v{q[2].data, q[2].length};
      out = d.planes(&y, q[0].rowStride, &u, &v, q[1].rowStride, q[1].pixelStride, kW, kH, t);
    } else {
      Buffer f{frame.planes[0].data, frame.planes[0].length};
      out = d.buffer(&f, frame.planes[0].rowStride, kW, kH, QM_CV_YUV2GRAY_NV21, t);
    }
    bool sent;
    const std::vector<unsigned char> expected = reference_frame(frame, t, &sent);
    const std::string where = "call " + std::to_string(i);
    ASSERT_EQ(out != nullptr, sent) << where;
    EXPECT_EQ(seen.arraysMade, made + (sent ? 1 : 0)) << where;
    if (sent) {
      ++sends;
      EXPECT_EQ(std::vector<unsigned char>(out->bytes.begin(), out->bytes.end()), expected)
          << where;
    }
    expect_same_result(d, where.c_str());
  }
  EXPECT_GE(sends, 3);
  EXPECT_TRUE(seen.thrown.empty());
}

// Each setting out of range is refused with its own code, in field order:
// the int[] crosses in the record's order.
TEST_F(SteadyNatives, EachSettingOutOfRangeIsRefusedByItsOwnCode) {
  const std::vector<jint> defaults = Detector::defaults();
  ASSERT_EQ(defaults.size(), size_t(steadySettingCount()));
  for (size_t i = 0; i < defaults.size(); ++i) {
    seen.thrown.clear();
    std::vector<jint> s = defaults;
    s[i] = -5;  // below every field's range
    Detector d(s);
    SCOPED_TRACE("field " + std::to_string(i));
    ASSERT_EQ(seen.thrown.size(), 1u);
    EXPECT_EQ(seen.thrown[0].first, "java/lang/IllegalArgumentException");
    EXPECT_EQ(seen.thrown[0].second, steadyErrorText(steadySettingInfo(int(i))->code));
    EXPECT_EQ(d.object().field("handle").j, 0);
  }
  seen.thrown.clear();
  Detector d(std::vector<jint>(defaults.begin(), defaults.end() - 1));
  EXPECT_EQ(seen.thrown.size(), 1u) << "one value short";
}

TEST_F(SteadyNatives, TheDefaultsAreTheShippedRecordsFieldsInOrder) {
  SteadySettingsQM s;
  steadySettingsDefaults(&s);
  std::vector<jint> record(static_cast<size_t>(steadySettingCount()));
  std::memcpy(record.data(), reinterpret_cast<const char*>(&s) + sizeof s.size,
              record.size() * sizeof(jint));
  EXPECT_EQ(Detector::defaults(), record);
}

// The int[] is the library's table in its order: slot i is setting i, named
// by nativeSettingNames' i-th word and shipped as nativeDefaults' i-th value;
// a value in slot i is checked as setting i.
TEST_F(SteadyNatives, TheIntArrayFollowsTheLibrarysTable) {
  std::istringstream words(Detector::settingNames());
  const std::vector<std::string> names{std::istream_iterator<std::string>(words), {}};
  const std::vector<jint> defaults = Detector::defaults();
  ASSERT_EQ(names.size(), size_t(steadySettingCount()));
  ASSERT_EQ(defaults.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const SteadySettingInfoQM* info = steadySettingInfo(int(i));
    SCOPED_TRACE(info->name);
    EXPECT_EQ(names[i], info->name);
    EXPECT_EQ(defaults[i], info->shipped);
    std::vector<jint> s = defaults;
    s[i] = info->highest + 1;
    seen.thrown.clear();
    Detector d(s);
    ASSERT_EQ(seen.thrown.size(), 1u);
    EXPECT_EQ(seen.thrown[0].second, steadyErrorText(info->code));
  }
}

// The refusals come where the next frame settles the second page and sends
// it; each throws naming its argument, leaves the fields as they were, and the
// frame after them is sent as the C detector sends it.
TEST_F(SteadyNatives, RefusedArgumentsThrowNamingTheArgumentAndChangeNothing) {
  const std::vector<unsigned char> first = page(false), second = page(true);
  qmtest::PlanarFrame p0(first, kW, kH, qmtest::kPlaneLayouts[0]);
  qmtest::PlanarFrame p(second, kW, kH, qmtest::kPlaneLayouts[0]);
  qmtest::StridedFrame packed(second, kW, kH, QM_CV_YUV2GRAY_NV21, 4);
  const CameraPlaneQM* q = p.frame().planes;
  Buffer y{q[0].data, q[0].length}, u{q[1].data, q[1].length}, v{q[2].data, q[2].length};
  Buffer shortV{v.data, v.capacity - 1}, heapU{u.data, u.capacity, false};
  Buffer frame{packed.frame().planes[0].data, packed.frame().planes[0].length};
  const int stride = kW + 4;

  Detector d(quick());
  int64_t t = 1000;
  auto feed = [&](const qmtest::PlanarFrame& f) {
    const CameraPlaneQM* k = f.frame().planes;
    Buffer a{k[0].data, k[0].length}, b{k[1].data, k[1].length}, c{k[2].data, k[2].length};
    bool sent;
    reference_frame(f.frame(), t, &sent);
    Bytes* out = d.planes(&a, k[0].rowStride, &b, &c, k[1].rowStride, 2, kW, kH, t);
    t += kStepMs;
    return out;
  };
  for (int i = 0; i < kPhase; ++i) feed(p0);
  ASSERT_EQ(feed(p), nullptr);  // moving
  ASSERT_EQ(feed(p), nullptr);  // settling: the third frame settles
  const int64_t now = t;

  struct Case {
    const char* message;
    std::function<Bytes*()> call;
  };
  const Case cases[] = {
      {"y: null", [&] { return d.planes(nullptr, kW, &u, &v, kW, 2, kW, kH, now); }},
      {"u: not a direct buffer", [&] { return d.planes(&y, kW, &heapU, &v, kW, 2, kW, kH, now); }},
      {"v: V plane ends before its last row's last byte",
       [&] { return d.planes(&y, kW, &u, &shortV, kW, 2, kW, kH, now); }},
      {"uvPixelStride: U pixel stride neither 1 nor 2",
       [&] { return d.planes(&y, kW, &u, &v, kW, 3, kW, kH, now); }},
      {"yRowStride: Y (or packed) row stride below the bytes of a row",
       [&] { return d.planes(&y, kW - 2, &u, &v, kW, 2, kW, kH, now); }},
      {"width: width below 1, or odd for a 4:2:0 frame",
       [&] { return d.planes(&y, kW, &u, &v, kW, 2, kW - 1, kH, now); }},
      {"code: format is not YUV_420_888 (35) nor one of the codes 0, 6, 7, 106, 123, 124",
       [&] { return d.buffer(&frame, stride, kW, kH, 42, now); }},
      {"code: 35 (YUV_420_888) is three planes: detectPlanes",
       [&] { return d.buffer(&frame, stride, kW, kH, QM_FRAME_YUV_420_888, now); }},
      {"rowStride: Y (or packed) row stride below the bytes of a row",
       [&] { return d.buffer(&frame, stride, kW, kH, QM_CV_RGB2GRAY, now); }},
      {"frame: Y (or packed) plane ends before its last row's last byte",
       [&] { return d.buffer(&frame, stride + 1, kW, kH, QM_CV_YUV2GRAY_NV21, now); }},
      {"frame: null", [&] { return d.buffer(nullptr, stride, kW, kH, 0, now); }},
  };
  const int made = seen.arraysMade;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    seen.thrown.clear();
    EXPECT_EQ(c.call(), nullptr);
    ASSERT_EQ(seen.thrown.size(), 1u);
    EXPECT_EQ(seen.thrown[0].first, "java/lang/IllegalArgumentException");
    EXPECT_EQ(seen.thrown[0].second, c.message);
    expect_same_result(d, c.message);
  }
  EXPECT_EQ(seen.arraysMade, made);
  seen.thrown.clear();
  Bytes* sent = d.buffer(&frame, stride, kW, kH, QM_CV_YUV2GRAY_NV21, now);
  bool referenceSent;
  const std::vector<unsigned char> expected = reference_frame(packed.frame(), now, &referenceSent);
  ASSERT_TRUE(referenceSent);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(std::vector<unsigned char>(sent->bytes.begin(), sent->bytes.end()), expected);
  EXPECT_TRUE(seen.thrown.empty());
}

// A send whose array the VM cannot make returns null with the VM's error
// pending; the send stays recorded, as the C detector records it.
TEST_F(SteadyNatives, ASendTheVmHasNoArrayForIsRecordedAndReturnsNull) {
  const std::vector<unsigned char> first = page(false);
  qmtest::StridedFrame packed(first, kW, kH, QM_CV_YUV2GRAY_NV21, 0);
  Buffer f{packed.frame().planes[0].data, packed.frame().planes[0].length};
  Detector d(quick());
  steadyvm::failNewByteArray = true;
  int64_t t = 1000;
  bool anySent = false;
  for (int i = 0; i < kPhase && !anySent; ++i, t += kStepMs) {
    EXPECT_EQ(d.buffer(&f, kW, kW, kH, QM_CV_YUV2GRAY_NV21, t), nullptr);
    reference_frame(packed.frame(), t, &anySent);
  }
  ASSERT_TRUE(anySent);
  expect_same_result(d, "the send");
  ASSERT_EQ(seen.thrown.size(), 1u);
  EXPECT_EQ(seen.thrown[0].first, "java/lang/OutOfMemoryError");
}

TEST_F(SteadyNatives, AfterCloseEveryCallThrowsAndCloseAgainIsHarmless) {
  const std::vector<unsigned char> first = page(false);
  qmtest::StridedFrame packed(first, kW, kH, QM_CV_YUV2GRAY_NV21, 0);
  Buffer f{packed.frame().planes[0].data, packed.frame().planes[0].length};
  Detector d(quick());
  EXPECT_NE(d.object().field("handle").j, 0);
  EXPECT_EQ(d.buffer(&f, kW, kW, kH, QM_CV_YUV2GRAY_NV21, 1000), nullptr);
  d.close();
  EXPECT_EQ(d.object().field("handle").j, 0);
  d.close();
  const std::function<void()> calls[] = {
      [&] { EXPECT_EQ(d.buffer(&f, kW, kW, kH, QM_CV_YUV2GRAY_NV21, 1033), nullptr); },
      // Arguments are not looked at once closed.
      [&] { EXPECT_EQ(d.planes(nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0), nullptr); },
      [&] { d.reset(); },
  };
  for (const auto& call : calls) {
    seen.thrown.clear();
    call();
    ASSERT_EQ(seen.thrown.size(), 1u);
    EXPECT_EQ(seen.thrown[0].first, "java/lang/IllegalStateException");
    EXPECT_EQ(seen.thrown[0].second, "SteadyDetector is closed");
  }
  EXPECT_EQ(seen.arraysMade, 0);
}

}  // namespace
