// SteadyDetector's natives from many threads on several detectors at once,
// with closes racing the calls, over the stand-in VM of steady_vm.h (which
// shares nothing between threads but the objects). Under ThreadSanitizer a
// native that used a detector outside its object's monitor is a reported
// race; under AddressSanitizer a close that freed a detector under a call is
// a use after free; the stand-in VM counts fields touched without the
// monitor and exceptions thrown while holding it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "camera_frames.h"
#include "steady_detect_c.h"
#include "steady_vm.h"

namespace {

using steadyvm::Buffer;
using steadyvm::Bytes;
using steadyvm::Detector;
using steadyvm::seen;

constexpr int kStepMs = 33, kPhase = 8;

std::vector<jint> quick() {
  std::vector<jint> s = Detector::defaults();
  s[13] = 60;  // settleMs
  s[14] = 0;   // sendWaitMs
  return s;
}

// One stream: its size, its two pages as YUV_420_888 planes and as a packed
// NV21 frame, and the bytes a send of each page holds.
struct Stream {
  Stream(int w, int h) : width(w), height(h) {
    for (int k = 0; k < 2; ++k) {
      std::vector<unsigned char> f(size_t(w) * h * 3 / 2);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const int v = 60 + ((x / 4 + y / 4) % 2) * 100;
          f[size_t(y) * w + x] = static_cast<unsigned char>(k && x < w / 2 ? 255 - v : v);
        }
      for (size_t i = size_t(w) * h; i < f.size(); ++i)
        f[i] = static_cast<unsigned char>(40 + (i * 7 + k) % 150);
      planes[k] = std::make_unique<qmtest::PlanarFrame>(f, w, h, qmtest::kPlaneLayouts[4]);
      packed[k] = std::make_unique<qmtest::StridedFrame>(f, w, h, QM_CV_YUV2GRAY_NV21, 3);
      sends[k] = first_send(packed[k]->frame());
    }
  }

  // What a detector sends of a frame shown still from the start.
  static std::vector<jbyte> first_send(const CameraFrameQM& frame) {
    SteadySettingsQM s;
    steadySettingsDefaults(&s);
    s.settleMs = 60;
    SteadyDetectorQM* d = steadyDetectorCreate(&s, nullptr);
    std::vector<unsigned char> out(size_t(steadyOutSize(d, &frame)));
    int n = 0;
    for (int64_t t = 0; n <= 0 && t < 1000; t += kStepMs)
      n = steadyDetectorFrame(d, &frame, t, out.data(), out.size());
    steadyDetectorFree(d);
    EXPECT_GT(n, 0);
    return std::vector<jbyte>(out.begin(), out.end());
  }

  Bytes* feed(Detector& d, int64_t t, bool asPlanes) {
    const int k = int((t / (kPhase * kStepMs)) % 2);
    if (asPlanes) {
      const CameraPlaneQM* q = planes[k]->frame().planes;
      Buffer y{q[0].data, q[0].length}, u{q[1].data, q[1].length}, v{q[2].data, q[2].length};
      return d.planes(&y, q[0].rowStride, &u, &v, q[1].rowStride, q[1].pixelStride, width, height,
                      t);
    }
    const CameraPlaneQM& p = packed[k]->frame().planes[0];
    Buffer f{p.data, p.length};
    return d.buffer(&f, p.rowStride, width, height, QM_CV_YUV2GRAY_NV21, t);
  }

  int width, height;
  std::unique_ptr<qmtest::PlanarFrame> planes[2];
  std::unique_ptr<qmtest::StridedFrame> packed[2];
  std::vector<jbyte> sends[2];
};

struct Tally {
  std::atomic<int> bad{0}, sends{0}, closedCalls{0}, violations{0};
};

// One caller on one detector until it is closed: every array a send of one
// of the stream's pages, no exception but IllegalStateException once closed,
// and none but that from then on.
void call_until_closed(Detector* d, Stream* s, std::atomic<int64_t>* clock, unsigned seed,
                       Tally* tally) {
  std::mt19937 random(seed);
  bool closed = false;
  for (int calls = 0; !closed || calls < 3; ++calls) {
    seen.thrown.clear();
    // Stamps taken by racing threads may arrive out of order: the detector
    // starts over then, which a send must survive too.
    const int64_t t = clock->fetch_add(kStepMs);
    Bytes* out = random() % 8 == 0 ? (d->reset(), nullptr) : s->feed(*d, t, random() % 2);
    if (!seen.thrown.empty()) {
      const bool isClosed = seen.thrown.size() == 1 &&
                            seen.thrown[0].first == "java/lang/IllegalStateException" && !out;
      if (!isClosed) ++tally->bad;
      if (isClosed && !closed) ++tally->closedCalls;
      closed = true;
      continue;
    }
    if (closed) ++tally->bad;  // a call that worked after one found the detector closed
    if (!out) continue;
    ++tally->sends;
    if (out->bytes != s->sends[0] && out->bytes != s->sends[1]) ++tally->bad;
  }
  tally->violations += seen.violations;
  seen.clear();
}

TEST(SteadyThreads, CallsOnSeveralDetectorsWithClosesRacingThem) {
  Stream streams[] = {{64, 48}, {96, 64}, {48, 64}};
  constexpr int kDetectors = 3, kCallersEach = 3;
  Tally tally;
  int rounds = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  std::mt19937 random(20261225);
  while (std::chrono::steady_clock::now() < until || rounds < 3) {
    std::vector<std::unique_ptr<Detector>> detectors;
    std::atomic<int64_t> clocks[kDetectors];
    for (int k = 0; k < kDetectors; ++k) {
      detectors.push_back(std::make_unique<Detector>(quick()));
      clocks[k] = 0;
    }
    std::vector<std::thread> callers;
    for (int n = 0; n < kDetectors * kCallersEach; ++n) {
      const int k = n % kDetectors;
      callers.emplace_back(call_until_closed, detectors[k].get(), &streams[k], &clocks[k],
                           unsigned(rounds * 100 + n), &tally);
    }
    // The closer: one detector after another, while the callers are in calls.
    for (int k = 0; k < kDetectors; ++k) {
      std::this_thread::sleep_for(std::chrono::microseconds(500 + random() % 20000));
      std::thread([&, k] {
        detectors[k]->close();
        detectors[k]->close();
        tally.violations += seen.violations;
      }).join();
    }
    for (std::thread& t : callers) t.join();
    ++rounds;
  }
  EXPECT_EQ(tally.bad.load(), 0);
  EXPECT_EQ(tally.violations.load(), 0);
  EXPECT_GT(tally.sends.load(), 0) << "the streams should be sent now and then";
  EXPECT_EQ(tally.closedCalls.load(), rounds * kDetectors * kCallersEach);
}

}  // namespace
