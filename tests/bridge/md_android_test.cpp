// The native methods over a stand-in VM that hands out exact-size copies of
// its arrays, so that every borrow, release and failure can be seen (and
// sanitizers watch every byte read).
#include "md_android.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "test_util.h"

namespace {

struct FakeArray : _jbyteArray {
  std::vector<jbyte> bytes;
};

// The VM's side of the calls the bridge makes.
struct FakeVm {
  std::vector<std::unique_ptr<FakeArray>> arrays;
  std::map<jbyte*, FakeArray*> borrowed;  // elements handed out, not yet released
  int gets = 0, releases = 0, creates = 0;
  std::vector<jint> releaseModes;
  bool isCopyAsked = false;
  bool failGet = false, failCreate = false;
  JNINativeInterface_ table{};
  JNIEnv env{};

  FakeVm();
  FakeArray* array(std::vector<jbyte> bytes) {
    arrays.push_back(std::make_unique<FakeArray>());
    arrays.back()->bytes = std::move(bytes);
    return arrays.back().get();
  }
};

FakeVm* vm;

FakeArray* fake(jarray a) { return static_cast<FakeArray*>(a); }

FakeVm::FakeVm() {
  table.GetArrayLength = [](JNIEnv*, jarray a) { return jsize(fake(a)->bytes.size()); };
  table.GetByteArrayElements = [](JNIEnv*, jbyteArray a, jboolean* isCopy) -> jbyte* {
    vm->isCopyAsked |= isCopy != nullptr;
    if (vm->failGet) return nullptr;
    ++vm->gets;
    const std::vector<jbyte>& bytes = fake(a)->bytes;
    auto* copy = static_cast<jbyte*>(malloc(bytes.empty() ? 1 : bytes.size()));
    memcpy(copy, bytes.data(), bytes.size());
    vm->borrowed[copy] = fake(a);
    return copy;
  };
  table.ReleaseByteArrayElements = [](JNIEnv*, jbyteArray a, jbyte* elements, jint mode) {
    ++vm->releases;
    vm->releaseModes.push_back(mode);
    ASSERT_EQ(vm->borrowed.count(elements), 1u) << "released elements never obtained";
    ASSERT_EQ(vm->borrowed[elements], fake(a));
    if (mode != JNI_ABORT) memcpy(fake(a)->bytes.data(), elements, fake(a)->bytes.size());
    vm->borrowed.erase(elements);
    free(elements);
  };
  table.NewByteArray = [](JNIEnv*, jsize length) -> jbyteArray {
    if (vm->failCreate) return nullptr;
    ++vm->creates;
    return vm->array(std::vector<jbyte>(size_t(length)));
  };
  table.SetByteArrayRegion = [](JNIEnv*, jbyteArray a, jsize start, jsize length,
                                const jbyte* from) {
    ASSERT_GE(start, 0);
    ASSERT_LE(size_t(start) + size_t(length), fake(a)->bytes.size());
    memcpy(fake(a)->bytes.data() + start, from, size_t(length));
  };
  env.functions = &table;
}

// Runs before anything else in this process touches global_md.
TEST(GlobalMd, HoldsTheStaticValuesWhenLoaded) {
  const MotionDetection& md = global_md;
  EXPECT_EQ(md.dstHeight, 50);
  EXPECT_EQ(md.min_thr, 26);
  EXPECT_EQ(md.max_thr, 134);
  EXPECT_EQ(md.minThrWaitTime, 100);
  EXPECT_EQ(md.fps, 10);
  EXPECT_EQ(md.number_of_changes, 0);
  EXPECT_EQ(md.state, 0);
  EXPECT_EQ(md.sever_wait_state, 0);
  EXPECT_EQ(md.send_state, 3);
  EXPECT_EQ(md.cropRate, 33);
  EXPECT_EQ(md.serverWaitTime, 1000);
  EXPECT_EQ(md.lastSend, 0);
  EXPECT_EQ(md.lossFrame, 0);
  EXPECT_EQ(md.lossFrameThr, 0);
  EXPECT_EQ(md.compareTimer, 0);
  EXPECT_EQ(md.lastTimer, 0);
  EXPECT_EQ(md.lastMdTimer, 0);
  EXPECT_EQ(md.frame1, nullptr);
}

constexpr int64_t kT0 = 1'700'000'000'000;
constexpr int kW = 640, kH = 480, kLength = kW * kH;

class Bridge : public testing::Test {
 protected:
  void SetUp() override {
    vm = &fakeVm;
    Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectInit(&vm->env, nullptr, 40, 200, 100,
                                                                  50, 33, 1000, 200, kT0);
  }
  void TearDown() override {
    EXPECT_TRUE(fakeVm.borrowed.empty()) << "elements never released";
    EXPECT_FALSE(fakeVm.isCopyAsked);
    for (jint mode : fakeVm.releaseModes) EXPECT_EQ(mode, JNI_ABORT);
    Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectFree(&vm->env, nullptr);
    vm = nullptr;
  }

  FakeArray* frame(bool lit) {
    std::vector<unsigned char> bytes =
        lit ? qmtest::ramp(kLength, 7, 0) : std::vector<unsigned char>(kLength);
    if (lit)
      for (unsigned char& b : bytes) b |= 0x80;  // every grey far from a dark frame's
    return fakeVm.array(std::vector<jbyte>(bytes.begin(), bytes.end()));
  }
  FakeArray* detect(FakeArray* image, int64_t t, int ocrFlag = 0) {
    return fake(Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetect(
        &vm->env, nullptr, image, kW, kH, 1, 0, t, ocrFlag, 0, 0));
  }
  FakeArray* detectThreshold(FakeArray* image, int64_t t, int ocrFlag = 0) {
    return fake(Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectThreshold(
        &vm->env, nullptr, image, kW, kH, 1, 0, t, 5, 100, ocrFlag, 0));
  }
  int64_t lastTime() {
    return Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectGetLastTime(&vm->env, nullptr);
  }
  // Reference, still, moving: the next lit frame at kT0 + 2000 settles the
  // scene and is sent.
  void upToTheSend() {
    EXPECT_EQ(detect(frame(false), kT0 + 400), nullptr);
    EXPECT_EQ(detect(frame(false), kT0 + 1600), nullptr);
    EXPECT_EQ(detect(frame(true), kT0 + 1800), nullptr);
  }

  FakeVm fakeVm;
};

TEST_F(Bridge, EveryObtainedFrameIsReleasedOnceWithoutCopyBack) {
  upToTheSend();
  EXPECT_EQ(fakeVm.gets, 3);
  FakeArray* lit = frame(true);
  const std::vector<jbyte> before = lit->bytes;
  FakeArray* sent = detect(lit, kT0 + 2000);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->bytes.size(), size_t(kLength / 4));
  EXPECT_EQ(sent->bytes[1], before[2]);       // row 0, column 1 of the half: source column 2
  EXPECT_EQ(sent->bytes[320], before[2 * kW]);  // row 1 of the half: source row 2
  EXPECT_EQ(lit->bytes, before);  // the halving stayed in the VM's copy
  EXPECT_EQ(detect(frame(true), kT0 + 2200), nullptr);
  EXPECT_EQ(fakeVm.gets, 5);
  EXPECT_EQ(fakeVm.releases, 5);
  EXPECT_EQ(fakeVm.creates, 1);
}

TEST_F(Bridge, TheThresholdMethodReleasesTheSameWay) {
  EXPECT_EQ(detectThreshold(frame(false), kT0 + 400), nullptr);
  EXPECT_EQ(detectThreshold(frame(true), kT0 + 1800), nullptr);
  FakeArray* sent = detectThreshold(frame(true), kT0 + 2000, 1);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->bytes.size(), size_t(kLength));
  EXPECT_EQ(fakeVm.releases, 3);
}

TEST_F(Bridge, AFrameTheCompareGateDropsIsNeverObtained) {
  EXPECT_EQ(detect(frame(false), kT0 + 399), nullptr);
  EXPECT_EQ(fakeVm.gets, 0);
  EXPECT_EQ(lastTime(), kT0 + 200);
  EXPECT_EQ(detect(frame(false), kT0 + 400), nullptr);
  EXPECT_EQ(fakeVm.gets, 1);
  EXPECT_EQ(detectThreshold(frame(false), kT0 + 599), nullptr);
  EXPECT_EQ(fakeVm.gets, 1);
  EXPECT_EQ(lastTime(), kT0 + 400);
}

TEST_F(Bridge, AFrameTheArrayCannotHoldIsNeverObtained) {
  FakeArray* shortFrame = fakeVm.array(std::vector<jbyte>(kLength - 1));
  EXPECT_EQ(detect(shortFrame, kT0 + 400), nullptr);
  EXPECT_EQ(Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetect(
                &vm->env, nullptr, nullptr, kW, kH, 1, 0, kT0 + 400, 0, 0, 0),
            nullptr);
  EXPECT_EQ(fakeVm.gets, 0);
  EXPECT_EQ(lastTime(), kT0 + 200);
}

TEST_F(Bridge, ElementsTheVmCannotProvideGiveNullAndChangeNothing) {
  upToTheSend();
  fakeVm.failGet = true;
  EXPECT_EQ(detect(frame(true), kT0 + 2000), nullptr);
  EXPECT_EQ(fakeVm.releases, 3);
  EXPECT_EQ(lastTime(), kT0 + 1800);
  fakeVm.failGet = false;
  EXPECT_NE(detect(frame(true), kT0 + 2000), nullptr);  // the scene is where it was
}

TEST_F(Bridge, AResultArrayTheVmCannotCreateGivesNullAndReleasesTheFrame) {
  upToTheSend();
  fakeVm.failCreate = true;
  EXPECT_EQ(detect(frame(true), kT0 + 2000), nullptr);
  EXPECT_EQ(fakeVm.gets, 4);
  EXPECT_EQ(fakeVm.releases, 4);
}

// The reference held from detection is released, not leaked (the leak
// checker of a sanitizer build sees it otherwise).
TEST_F(Bridge, InitAfterDetectionReleasesTheReference) {
  upToTheSend();
  ASSERT_NE(global_md.frame1, nullptr);
  SetUp();
  EXPECT_EQ(global_md.frame1, nullptr);
  EXPECT_EQ(global_md.state, 0);
}

TEST_F(Bridge, ReleaseResetsTheStateMachineAndKeepsTheRest) {
  upToTheSend();
  MotionDetection expected = global_md;
  expected.frame1 = nullptr;
  expected.lossFrameThr = 1;
  expected.lastSend = expected.state = expected.number_of_changes = 0;
  EXPECT_EQ(Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectFree(&vm->env, nullptr), 0);
  EXPECT_EQ(memcmp(&global_md, &expected, sizeof expected), 0);
  // A second release in a row changes nothing.
  EXPECT_EQ(Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectFree(&vm->env, nullptr), 0);
  EXPECT_EQ(memcmp(&global_md, &expected, sizeof expected), 0);
}

}  // namespace
