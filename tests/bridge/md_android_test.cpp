// The native methods over a stand-in VM that hands out exact-size copies of
// its arrays, so that every borrow, release and failure can be seen (and
// sanitizers watch every byte read).
#include "md_android.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "camera_frames.h"
#include "half_model.h"
#include "test_util.h"

namespace {

// Derives from the JNI class so that its address can be passed as a jbyteArray and cast back by
// fake().
struct FakeArray : _jbyteArray {
  std::vector<jbyte> bytes;
};

// A ByteBuffer: direct (a view of a plane's bytes) or not.
struct FakeBuffer : _jobject {
  // Needed beside the other constructor because CameraBridge holds a plain array of three buffers.
  FakeBuffer() = default;
  FakeBuffer(const unsigned char* d, size_t n, bool isDirect = true)
      : data(d), capacity(n), direct(isDirect) {}
  // Not owned: the frame viewed must outlive each native call that gets this buffer.
  const unsigned char* data = nullptr;
  size_t capacity = 0;
  bool direct = true;
};

// The VM's side of the calls the bridge makes.
struct FakeVm {
  // Held by pointer, so the addresses handed to the bridge stay valid when the vector grows; all
  // are freed with the FakeVm at the end of the test.
  std::vector<std::unique_ptr<FakeArray>> arrays;
  std::map<jbyte*, FakeArray*> borrowed;  // elements handed out, not yet released
  // Successful calls only: a get or create made to fail is not counted. The arrays a test makes
  // through array() do not count as creates either.
  int gets = 0, releases = 0, creates = 0;
  std::vector<jint> releaseModes;
  int criticals = 0, criticalsReleased = 0;
  // FindClass adds the pair with an empty message and ThrowNew fills in the last one, so a class
  // lookup without a throw also shows up here.
  std::vector<std::pair<std::string, std::string>> thrown;  // class, message
  bool isCopyAsked = false;
  bool failGet = false, failCreate = false;
  // Entries the constructor does not set stay null, so the bridge cannot call another JNI function
  // unnoticed.
  JNINativeInterface_ table{};
  JNIEnv env{};

  FakeVm();
  FakeArray* array(std::vector<jbyte> bytes) {
    arrays.push_back(std::make_unique<FakeArray>());
    arrays.back()->bytes = std::move(bytes);
    return arrays.back().get();
  }
};

// The table holds plain function pointers, which a lambda with captures cannot become, so the
// fakes find their state here. The fixture sets it before the first native call and clears it
// after the last.
FakeVm* vm;

// Valid only for arrays made by FakeVm. A null stays null, which lets the tests compare a native's
// result with nullptr.
FakeArray* fake(jarray a) { return static_cast<FakeArray*>(a); }

FakeVm::FakeVm() {
  table.GetArrayLength = [](JNIEnv*, jarray a) { return jsize(fake(a)->bytes.size()); };
  table.GetByteArrayElements = [](JNIEnv*, jbyteArray a, jboolean* isCopy) -> jbyte* {
    vm->isCopyAsked |= isCopy != nullptr;
    if (vm->failGet) return nullptr;
    ++vm->gets;
    const std::vector<jbyte>& bytes = fake(a)->bytes;
    // The copy has exactly the array's size, so a sanitizer catches a read one byte past the
    // frame. An empty array still gets one byte, because malloc(0) may return null and would look
    // like a failed get.
    auto* copy = static_cast<jbyte*>(malloc(bytes.empty() ? 1 : bytes.size()));
    memcpy(copy, bytes.data(), bytes.size());
    vm->borrowed[copy] = fake(a);
    return copy;
  };
  table.ReleaseByteArrayElements = [](JNIEnv*, jbyteArray a, jbyte* elements, jint mode) {
    ++vm->releases;
    vm->releaseModes.push_back(mode);
    // A failed ASSERT leaves the lambda here, so a pointer that was never handed out is not passed
    // to free.
    ASSERT_EQ(vm->borrowed.count(elements), 1u) << "released elements never obtained";
    ASSERT_EQ(vm->borrowed[elements], fake(a));
    // As in JNI, JNI_ABORT drops what was written to the copy. With mode 0, a bridge that works in
    // place would alter the caller's frame.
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
    // The range is checked before the copy, so a result larger than its array is reported as a
    // test failure instead of overrunning the vector.
    ASSERT_GE(start, 0);
    ASSERT_LE(size_t(start) + size_t(length), fake(a)->bytes.size());
    memcpy(fake(a)->bytes.data() + start, from, size_t(length));
  };
  table.GetPrimitiveArrayCritical = [](JNIEnv*, jarray a, jboolean*) -> void* {
    ++vm->criticals;
    // Hands out the array's own bytes, unlike GetByteArrayElements, so there is nothing to copy
    // back or free and the release only counts.
    return fake(a)->bytes.data();
  };
  table.ReleasePrimitiveArrayCritical = [](JNIEnv*, jarray, void*, jint mode) {
    ++vm->criticalsReleased;
    EXPECT_EQ(mode, 0);  // the bytes written must stay in the array
  };
  table.GetDirectBufferAddress = [](JNIEnv*, jobject b) -> void* {
    const FakeBuffer* f = static_cast<FakeBuffer*>(b);
    // A buffer that is not direct gives a null address, and a capacity of -1 below, as JNI
    // specifies.
    return f->direct ? const_cast<unsigned char*>(f->data) : nullptr;
  };
  table.GetDirectBufferCapacity = [](JNIEnv*, jobject b) -> jlong {
    const FakeBuffer* f = static_cast<FakeBuffer*>(b);
    return f->direct ? jlong(f->capacity) : -1;
  };
  // Static so that the captureless lambda can return its address; it serves as a non-null class
  // handle for whatever name is asked.
  static _jclass someClass;
  table.FindClass = [](JNIEnv*, const char* name) -> jclass {
    vm->thrown.push_back({name, ""});
    return &someClass;
  };
  table.ThrowNew = [](JNIEnv*, jclass, const char* message) -> jint {
    vm->thrown.back().second = message;
    return 0;
  };
  table.DeleteLocalRef = [](JNIEnv*, jobject) {};
  // JNIEnv's methods forward through this pointer. It points into this very object, so a copied
  // FakeVm would still use the first one's table.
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

// Milliseconds, and too large for 32 bits, so a timestamp narrowed on its way through the bridge
// would fail the time comparisons.
constexpr int64_t kT0 = 1'700'000'000'000;
constexpr int kW = 640, kH = 480, kLength = kW * kH;

class Bridge : public testing::Test {
 protected:
  void SetUp() override {
    // Set before the native call, as the fakes reach their state through vm. After this init the
    // last time reads kT0 + 200, and a frame must come at least 200 ms later: one at kT0 + 399 is
    // dropped, one at kT0 + 400 is taken.
    vm = &fakeVm;
    Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectInit(&vm->env, nullptr, 40, 200, 100,
                                                                  50, 33, 1000, 200, kT0);
  }
  void TearDown() override {
    // These checks run after every Bridge and CameraBridge test, so no test needs to repeat them:
    // nothing still borrowed, isCopy not asked for, and each release with JNI_ABORT.
    EXPECT_TRUE(fakeVm.borrowed.empty()) << "elements never released";
    EXPECT_FALSE(fakeVm.isCopyAsked);
    for (jint mode : fakeVm.releaseModes) EXPECT_EQ(mode, JNI_ABORT);
    // Must come before vm is cleared, since it is called with the fake's env.
    Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectFree(&vm->env, nullptr);
    vm = nullptr;
  }

  // Dark is all zeros. Lit sets the top bit of a ramp, so a byte of 5 becomes 133: at least 128
  // away from dark, yet still varied enough to tell which source pixel a halved one came from.
  FakeArray* frame(bool lit) {
    std::vector<unsigned char> bytes =
        lit ? qmtest::ramp(kLength, 7, 0) : std::vector<unsigned char>(kLength);
    if (lit)
      for (unsigned char& b : bytes) b |= 0x80;  // every grey far from a dark frame's
    return fakeVm.array(std::vector<jbyte>(bytes.begin(), bytes.end()));
  }
  // With ocrFlag 0 a send comes back halved; the threshold test passes 1 and gets the whole frame.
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

  // A member, so each test starts with fresh counts and no failure switched on.
  FakeVm fakeVm;
};

TEST_F(Bridge, EveryObtainedFrameIsReleasedOnceWithoutCopyBack) {
  upToTheSend();
  EXPECT_EQ(fakeVm.gets, 3);
  FakeArray* lit = frame(true);
  // Copied before the call, so that the comparison below would show a change made to the caller's
  // array.
  const std::vector<jbyte> before = lit->bytes;
  FakeArray* sent = detect(lit, kT0 + 2000);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->bytes.size(), size_t(kLength / 4));
  EXPECT_EQ(sent->bytes[1], before[2]);         // row 0, column 1 of the half: source column 2
  EXPECT_EQ(sent->bytes[320], before[2 * kW]);  // row 1 of the half: source row 2
  EXPECT_EQ(lit->bytes, before);                // the halving stayed in the VM's copy
  // The scene has just been sent, so this frame is borrowed and released like the others but gives
  // no result: five gets, still one create.
  EXPECT_EQ(detect(frame(true), kT0 + 2200), nullptr);
  EXPECT_EQ(fakeVm.gets, 5);
  EXPECT_EQ(fakeVm.releases, 5);
  EXPECT_EQ(fakeVm.creates, 1);
}

TEST_F(Bridge, TheThresholdMethodReleasesTheSameWay) {
  EXPECT_EQ(detectThreshold(frame(false), kT0 + 400), nullptr);
  EXPECT_EQ(detectThreshold(frame(true), kT0 + 1800), nullptr);
  // With the flag at 1 the whole frame of 307200 bytes comes back, not the quarter that the halved
  // send gives.
  FakeArray* sent = detectThreshold(frame(true), kT0 + 2000, 1);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->bytes.size(), size_t(kLength));
  EXPECT_EQ(fakeVm.releases, 3);
}

TEST_F(Bridge, AFrameTheCompareGateDropsIsNeverObtained) {
  // 199 ms after the last time of kT0 + 200, one short of the gate. The array is not touched and
  // the last time does not move, so the frame at kT0 + 400 is measured from the same point.
  EXPECT_EQ(detect(frame(false), kT0 + 399), nullptr);
  EXPECT_EQ(fakeVm.gets, 0);
  EXPECT_EQ(lastTime(), kT0 + 200);
  EXPECT_EQ(detect(frame(false), kT0 + 400), nullptr);
  EXPECT_EQ(fakeVm.gets, 1);
  // Again 199 ms after the last frame taken, this time by the other method: both share one gate
  // and one last time.
  EXPECT_EQ(detectThreshold(frame(false), kT0 + 599), nullptr);
  EXPECT_EQ(fakeVm.gets, 1);
  EXPECT_EQ(lastTime(), kT0 + 400);
}

TEST_F(Bridge, AFrameTheArrayCannotHoldIsNeverObtained) {
  // One byte short of 640 x 480. The length is refused before the elements are asked for, and the
  // last time stays put, as it does for a null array.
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
  // The failed frame leaves the last time at kT0 + 1800, so the retry below with the same
  // timestamp passes the gate and is sent.
  EXPECT_EQ(lastTime(), kT0 + 1800);
  fakeVm.failGet = false;
  EXPECT_NE(detect(frame(true), kT0 + 2000), nullptr);  // the scene is where it was
}

TEST_F(Bridge, AResultArrayTheVmCannotCreateGivesNullAndReleasesTheFrame) {
  upToTheSend();
  fakeVm.failCreate = true;
  EXPECT_EQ(detect(frame(true), kT0 + 2000), nullptr);
  EXPECT_EQ(fakeVm.gets, 4);
  // The frame is borrowed before the result array is asked for, so this early way out must release
  // it too: four gets, four releases.
  EXPECT_EQ(fakeVm.releases, 4);
}

// The reference held from detection is released, not leaked (the leak
// checker of a sanitizer build sees it otherwise).
TEST_F(Bridge, InitAfterDetectionReleasesTheReference) {
  upToTheSend();
  ASSERT_NE(global_md.frame1, nullptr);
  // Called a second time on purpose: it runs init again while global_md still holds a reference
  // frame.
  SetUp();
  EXPECT_EQ(global_md.frame1, nullptr);
  EXPECT_EQ(global_md.state, 0);
}

// The camera-frame natives on buffers that are views of a camera frame's
// planes (V one byte before U, each ending at its last pixel).
class CameraBridge : public Bridge {
 protected:
  static constexpr int kFw = 64, kFh = 48;
  // The base call comes first because it sets vm. The second init differs only in passing 12 where
  // the base passes 50.
  void SetUp() override {
    Bridge::SetUp();
    Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectInit(&vm->env, nullptr, 40, 200, 100,
                                                                  12, 33, 1000, 200, kT0);
  }
  // An NV21 frame: dark or lit luma, chroma that differs at every byte.
  static std::vector<unsigned char> nv21(bool lit) {
    // 4608 bytes for 64 x 48. The loop overwrites the first 3072, the luma, with 10 or with 200 to
    // 239; the ramp stays in the chroma, so swapped or shifted U and V bytes show in the result.
    std::vector<unsigned char> f = qmtest::ramp(kFw * kFh * 3 / 2, 3, 1);
    for (int i = 0; i < kFw * kFh; ++i) f[i] = lit ? static_cast<unsigned char>(200 + i % 40) : 10;
    return f;
  }
  FakeArray* planes(const std::vector<unsigned char>& frame, int64_t t, int ocr = 0,
                    int pixelStride = 2, int width = kFw) {
    // Lives only until this method returns, and the buffers point into it, so each call fills them
    // anew.
    qmtest::PlanarFrame p(frame, kFw, kFh, qmtest::kPlaneLayouts[0]);
    for (int k = 0; k < 3; ++k) {
      buffers[k].data = p.frame().planes[k].data;
      // Exactly the plane's length, so a plane bound that is wrong by one byte in the bridge is
      // refused or seen by a sanitizer.
      buffers[k].capacity = p.frame().planes[k].length;
    }
    return fake(Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectPlanes(
        &vm->env, nullptr, &buffers[0], kFw, &buffers[1], &buffers[2], kFw, pixelStride, width, kFh,
        t, ocr, 0));
  }
  // Reference, still, moving: the next lit frame at kT0 + 2000 is sent.
  void upToTheCameraSend() {
    EXPECT_EQ(planes(nv21(false), kT0 + 400), nullptr);
    EXPECT_EQ(planes(nv21(false), kT0 + 1600), nullptr);
    EXPECT_EQ(planes(nv21(true), kT0 + 1800), nullptr);
  }
  FakeBuffer buffers[3];
};

TEST_F(CameraBridge, AnArrayIsMadeOnlyForASendAndHoldsTheNv21FrameToSend) {
  upToTheCameraSend();
  // Three frames that were not sent created no Java array.
  EXPECT_EQ(fakeVm.creates, 0);
  EXPECT_EQ(fakeVm.gets, 0);  // nothing borrowed from Java arrays
  std::vector<unsigned char> lit = nv21(true);
  FakeArray* sent = planes(lit, kT0 + 2000);
  ASSERT_NE(sent, nullptr);
  // The expected bytes come from the test's own halving model run on the packed frame, not from
  // the bridge. The size is 32 x 24 luma plus half as much chroma: 768 + 384 = 1152.
  lit = qmtest::half_model_in_place(420, lit, kFh, kFw);  // the packed frame, halved
  const size_t halved = kFw * kFh * 3 / 8;
  ASSERT_EQ(sent->bytes.size(), halved);
  EXPECT_TRUE(std::equal(lit.begin(), lit.begin() + halved,
                         reinterpret_cast<unsigned char*>(sent->bytes.data())));
  EXPECT_EQ(fakeVm.creates, 1);
  EXPECT_EQ(fakeVm.criticals, 1);
  EXPECT_EQ(fakeVm.criticalsReleased, 1);
  EXPECT_TRUE(fakeVm.thrown.empty());
}

TEST_F(CameraBridge, AResultArrayTheVmCannotCreateGivesNullAndKeepsTheSendRecorded) {
  upToTheCameraSend();
  fakeVm.failCreate = true;
  EXPECT_EQ(planes(nv21(true), kT0 + 2000), nullptr);
  // The send is decided before the array is created, so its time stands although the caller gets
  // null. This differs from a failed get in the Bridge tests, which leaves the last time as it
  // was.
  EXPECT_EQ(global_md.lastMdTimer, kT0 + 2000);
  EXPECT_EQ(fakeVm.criticals, 0);
}

TEST_F(CameraBridge, RefusedArgumentsThrowNamingTheArgumentAndChangeNothing) {
  upToTheCameraSend();
  const std::vector<unsigned char> lit = nv21(true);
  qmtest::PlanarFrame p(lit, kFw, kFh, qmtest::kPlaneLayouts[0]);
  // Four bytes of padding a row, so the stride is 68 for a width of 64. Like p, it must outlive
  // the buffers that view it.
  qmtest::StridedFrame packed(lit, kFw, kFh, QM_CV_YUV2GRAY_NV21, 4);
  FakeBuffer y{p.frame().planes[0].data, p.frame().planes[0].length};
  FakeBuffer u{p.frame().planes[1].data, p.frame().planes[1].length};
  FakeBuffer v{p.frame().planes[2].data, p.frame().planes[2].length};
  // Each differs from v in one respect only, so the refusal can have just one cause.
  FakeBuffer shortV{v.data, v.capacity - 1}, notDirect{v.data, v.capacity, false};
  FakeBuffer frame{packed.frame().planes[0].data, packed.frame().planes[0].length};
  const int stride = kFw + 4;
  // The message is matched in full: the Java argument's name, then the reason.
  struct Case {
    const char* message;
    std::function<jbyteArray(JNIEnv*)> call;
  };
  // Each case spoils one argument and keeps the others valid, and covers the plane and buffer
  // natives with and without thresholds. All use kT0 + 2000, the time at which a good frame would
  // be sent, so a missed refusal would return an array.
  const Case cases[] = {
      {"yPlane: null",
       [&](JNIEnv* e) {
         return Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectPlanes(
             e, nullptr, nullptr, kFw, &u, &v, kFw, 2, kFw, kFh, kT0 + 2000, 0, 0);
       }},
      {"uPlane: not a direct buffer",
       [&](JNIEnv* e) {
         return Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectPlanes(
             e, nullptr, &y, kFw, &notDirect, &v, kFw, 2, kFw, kFh, kT0 + 2000, 0, 0);
       }},
      {"vPlane: V plane ends before its last row's last byte",
       [&](JNIEnv* e) {
         return Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectPlanesThreshold(
             e, nullptr, &y, kFw, &u, &shortV, kFw, 2, kFw, kFh, kT0 + 2000, 5, 50, 0);
       }},
      {"uvPixelStride: U pixel stride neither 1 nor 2",
       [&](JNIEnv* e) {
         return Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectPlanes(
             e, nullptr, &y, kFw, &u, &v, kFw, 3, kFw, kFh, kT0 + 2000, 0, 0);
       }},
      {"yRowStride: Y (or packed) row stride below the bytes of a row",
       [&](JNIEnv* e) {
         return Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectPlanes(
             e, nullptr, &y, kFw - 2, &u, &v, kFw, 2, kFw, kFh, kT0 + 2000, 0, 0);
       }},
      {"width: width below 1, or odd for a 4:2:0 frame",
       [&](JNIEnv* e) {
         return Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectPlanes(
             e, nullptr, &y, kFw, &u, &v, kFw, 2, kFw - 1, kFh, kT0 + 2000, 0, 0);
       }},
      {"imageType: format is not YUV_420_888 (35) nor one of the codes 0, 6, 7, 106, 123, 124",
       [&](JNIEnv* e) {
         return Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectBuffer(
             e, nullptr, &frame, stride, kFw, kFh, 42, kT0 + 2000, 0, 0);
       }},
      {"rowStride: Y (or packed) row stride below the bytes of a row",
       [&](JNIEnv* e) {
         // RGB needs 192 bytes for a row of 64 pixels, more than the stride of 68 that suits NV21.
         return Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectBufferThreshold(
             e, nullptr, &frame, stride, kFw, kFh, QM_CV_RGB2GRAY, kT0 + 2000, 5, 50, 0);
       }},
      {"frame: Y (or packed) plane ends before its last row's last byte",
       [&](JNIEnv* e) {
         // One byte more a row moves the last of the 72 NV21 rows 71 bytes on, beyond the end of
         // the buffer.
         return Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectBuffer(
             e, nullptr, &frame, stride + 1, kFw, kFh, 106, kT0 + 2000, 0, 0);
       }},
  };
  const MotionDetection before = global_md;
  // The struct holds only a pointer to the reference frame, so its bytes are saved apart;
  // comparing the struct alone would miss a change inside them.
  const std::vector<unsigned char> reference = qmtest::bytes_of(global_md.frame1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Emptied for each case, so the count of one below means exactly one exception for this call.
    fakeVm.thrown.clear();
    EXPECT_EQ(c.call(&vm->env), nullptr);
    ASSERT_EQ(fakeVm.thrown.size(), 1u);
    EXPECT_EQ(fakeVm.thrown[0].first, "java/lang/IllegalArgumentException");
    EXPECT_EQ(fakeVm.thrown[0].second, c.message);
    EXPECT_EQ(memcmp(&global_md, &before, sizeof before), 0);
    EXPECT_EQ(qmtest::bytes_of(global_md.frame1), reference);
  }
  EXPECT_EQ(fakeVm.creates, 0);
  // The buffer native on the same frame, stride and all: it is sent.
  FakeArray* sent = fake(Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectBuffer(
      &vm->env, nullptr, &frame, stride, kFw, kFh, 106, kT0 + 2000, 1, 0));
  // The same timestamp as the refused calls still sends, so none of them moved the state on. The
  // flag of 1 asks for the whole frame: 4608 bytes, the padding of the rows left out.
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->bytes.size(), lit.size());
  EXPECT_TRUE(
      std::equal(lit.begin(), lit.end(), reinterpret_cast<unsigned char*>(sent->bytes.data())));
}

TEST_F(Bridge, ReleaseResetsTheStateMachineAndKeepsTheRest) {
  upToTheSend();
  // Starts from the live values and changes only what a release resets, so the memcmp also proves
  // that every other field is kept.
  MotionDetection expected = global_md;
  expected.frame1 = nullptr;
  // The release leaves 1 here, not the 0 that global_md holds when loaded.
  expected.lossFrameThr = 1;
  expected.lastSend = expected.state = expected.number_of_changes = 0;
  EXPECT_EQ(Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectFree(&vm->env, nullptr), 0);
  EXPECT_EQ(memcmp(&global_md, &expected, sizeof expected), 0);
  // A second release in a row changes nothing.
  EXPECT_EQ(Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectFree(&vm->env, nullptr), 0);
  EXPECT_EQ(memcmp(&global_md, &expected, sizeof expected), 0);
}

}  // namespace
