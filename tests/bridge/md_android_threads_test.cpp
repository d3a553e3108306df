// Every native at once from many threads, over a stand-in VM that shares
// nothing between threads (each call's arrays and buffers are the calling
// thread's own), so that the only shared state is global_md and its lock.
// Under ThreadSanitizer a native that used global_md outside the lock is a
// reported race; under AddressSanitizer a release racing a detection is a use
// after free.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "md_android.h"

namespace {

struct FakeArray : _jbyteArray {
  std::vector<jbyte> bytes;
};

// A direct buffer: a view of bytes someone else owns.
struct FakeBuffer : _jobject {
  FakeBuffer(unsigned char* d, size_t n) : data(d), capacity(n) {}
  unsigned char* data;
  size_t capacity;
};

FakeArray* fake(jarray a) { return static_cast<FakeArray*>(a); }

// Arrays the VM created on this thread, released when the thread ends.
thread_local std::vector<std::unique_ptr<FakeArray>> t_created;

std::atomic<int> g_exceptions{0};

JNINativeInterface_ make_table() {
  JNINativeInterface_ t{};
  t.GetArrayLength = [](JNIEnv*, jarray a) { return jsize(fake(a)->bytes.size()); };
  t.GetByteArrayElements = [](JNIEnv*, jbyteArray a, jboolean*) -> jbyte* {
    const std::vector<jbyte>& bytes = fake(a)->bytes;
    auto* copy = static_cast<jbyte*>(std::malloc(bytes.size()));
    std::memcpy(copy, bytes.data(), bytes.size());
    return copy;
  };
  t.ReleaseByteArrayElements = [](JNIEnv*, jbyteArray, jbyte* elements, jint) {
    std::free(elements);
  };
  t.NewByteArray = [](JNIEnv*, jsize length) -> jbyteArray {
    t_created.push_back(std::make_unique<FakeArray>());
    t_created.back()->bytes.resize(size_t(length));
    return t_created.back().get();
  };
  t.SetByteArrayRegion = [](JNIEnv*, jbyteArray a, jsize start, jsize length, const jbyte* from) {
    std::memcpy(fake(a)->bytes.data() + start, from, size_t(length));
  };
  t.GetPrimitiveArrayCritical = [](JNIEnv*, jarray a, jboolean*) -> void* {
    return fake(a)->bytes.data();
  };
  t.ReleasePrimitiveArrayCritical = [](JNIEnv*, jarray, void*, jint) {};
  t.GetDirectBufferAddress = [](JNIEnv*, jobject b) -> void* {
    return static_cast<FakeBuffer*>(b)->data;
  };
  t.GetDirectBufferCapacity = [](JNIEnv*, jobject b) -> jlong {
    return jlong(static_cast<FakeBuffer*>(b)->capacity);
  };
  t.FindClass = [](JNIEnv*, const char*) -> jclass { return nullptr; };
  t.ThrowNew = [](JNIEnv*, jclass, const char*) -> jint {
    ++g_exceptions;
    return 0;
  };
  t.DeleteLocalRef = [](JNIEnv*, jobject) {};
  return t;
}

const JNINativeInterface_ kTable = make_table();

constexpr int kW = 64, kH = 48;

// One thread's frames: a grey array, an NV21 frame as one buffer and as
// YUV_420_888 planes (U and V two views one byte apart into one allocation,
// V first, each ending at its last pixel).
struct Frames {
  static constexpr size_t kChromaView = kW * (kH / 2 - 1) + kW - 1;
  explicit Frames(unsigned char level)
      : luma(kW * kH, level), chroma(kChromaView + 1, 128), packed(kW * kH * 3 / 2, level) {
    grey.bytes.assign(kW * kH, jbyte(level));
  }
  std::vector<unsigned char> luma, chroma, packed;
  FakeArray grey;
  FakeBuffer y{luma.data(), luma.size()};
  FakeBuffer v{chroma.data(), kChromaView}, u{chroma.data() + 1, kChromaView};
  FakeBuffer nv21{packed.data(), packed.size()};
};

// Lengths a send of a 64 x 48 frame can have: grey or NV21, whole or halved.
bool sendable_length(size_t n) {
  return n == kW * kH || n == kW * kH / 4 || n == kW * kH * 3 / 2 ||
         n == kW * kH / 4 + (kH / 4) * (kW / 2);
}

std::atomic<int64_t> g_clock{0};

// One worker: a mix of every native. The clock runs forward for everyone,
// and every thread shows the scene the clock says (dark, then lit, 500 ms
// each), so that it moves, settles and is sent; initialisations and releases
// come now and then.
void work(int id, std::chrono::steady_clock::time_point until, std::atomic<int>* bad,
          std::atomic<int>* sends) {
  JNIEnv env{&kTable};
  Frames dark(10), lit(200);
  for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
    const jlong t = g_clock.fetch_add(50);
    Frames& f = (t / 500) % 2 ? lit : dark;
    const bool now_and_then = (i / 8) % 16 == 0;
    jbyteArray out = nullptr;
    switch ((i + id) % 8) {
      case 0:
        out = Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetect(&env, nullptr, &f.grey, kW,
                                                                        kH, 1, 0, t, i % 2, 0, 0);
        break;
      case 1:
        out = Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectThreshold(
            &env, nullptr, &f.grey, kW, kH, 1, 0, t, 5, 50, 0, 0);
        break;
      case 2:
      case 3:
        out = Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectPlanes(
            &env, nullptr, &f.y, kW, &f.u, &f.v, kW, 2, kW, kH, t, 0, 0);
        break;
      case 4:
        out = Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectBuffer(
            &env, nullptr, &f.nv21, kW, kW, kH, 106, t, i % 2, 0);
        break;
      case 5:
        if (now_and_then)
          Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectInit(&env, nullptr, 40, 200, 100,
                                                                        12, 33, 200, 0, t);
        break;
      case 6:
        if (now_and_then)
          Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectFree(&env, nullptr);
        break;
      case 7:
        if (Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectGetLastTime(&env, nullptr) <
                0 ||
            Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectGetCompareTimer(&env,
                                                                                     nullptr) != 0)
          ++*bad;
        break;
    }
    if (!out) continue;
    ++*sends;
    if (!sendable_length(fake(out)->bytes.size())) ++*bad;
  }
  t_created.clear();
}

TEST(Threads, EveryNativeAtOnceBehavesAsOneAtATime) {
  std::atomic<int> bad{0}, sends{0};
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  std::vector<std::thread> threads;
  for (int id = 0; id < 8; ++id) threads.emplace_back(work, id, until, &bad, &sends);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_GT(sends.load(), 0) << "the scene should be sent now and then";
  EXPECT_EQ(g_exceptions.load(), 0);
  JNIEnv env{&kTable};
  Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectFree(&env, nullptr);
}

}  // namespace
