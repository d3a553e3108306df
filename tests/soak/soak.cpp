// A long replay straight through the entry points: small frames in every
// pixel format, movement and rest in turn so that frames are sent, and the
// reference released and the record initialised again every cycle, as a host
// that stops and restarts the camera does. It fails when a byte of heap is
// left behind at any release, or when the resident size grows after warm-up.
//   qm_soak [frames] [rss-bound-KiB]      defaults: 1000000 frames, 4096 KiB
#include <malloc.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "motion_detect_c.h"
#include "pixel_formats.h"

#if defined(__SANITIZE_ADDRESS__)
#define QM_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_SOAK_ASAN 1
#endif
#endif
#ifdef QM_SOAK_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

namespace {

constexpr int kWidth = 64, kHeight = 48;
constexpr int kFramesPerCycle = 1000;  // then release and initialise again
constexpr int kFramesPerScene = 10;    // one moved frame, then rest
constexpr int64_t kFrameMs = 40;
constexpr long kCheckEvery = 10000;

using qmtest::Format;
using qmtest::kFormats;

size_t frame_bytes(const Format& f) { return qmtest::frame_length(f, kWidth, kHeight); }

// Heap bytes in use by the program: the sanitizer's count (quarantine aside)
// or the C library's. glibc counts the blocks in its per-thread cache as in
// use, so its figure is exact only with that cache off
// (GLIBC_TUNABLES=glibc.malloc.tcache_count=0, as CTest runs the soak).
size_t live_heap_bytes() {
#ifdef QM_SOAK_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

bool heap_count_is_exact() {
#ifdef QM_SOAK_ASAN
  return true;
#else
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  return tunables && std::strstr(tunables, "glibc.malloc.tcache_count=0");
#endif
}

long resident_kib() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
  std::fclose(f);
  return kib;
}

void release(MotionDetection& md) {
  cvFreeImageQM(md.frame1);
  md.frame1 = nullptr;
}

struct Totals {
  long frames = 0, sends = 0;
};

// One cycle: initialise, a run of scenes, release. Formats and modes rotate
// from cycle to cycle so that every halving and both entry points are used.
void run_cycle(long cycle, long frames, int64_t& now, std::vector<unsigned char>& buffer,
               Totals& totals) {
  const Format& fmt = kFormats[cycle % 6];
  const int ocrFlag = (cycle / 6) % 2;
  const bool explicitThresholds = cycle % 5 == 4;
  MotionDetection md;
  initMotionDetection(&md, 40, 200, 100, 50, 33, 200, 0, now);
  const size_t bytes = frame_bytes(fmt);
  for (long i = 0; i < frames; ++i, now += kFrameMs) {
    // The scene's grey level changes on its first frame only.
    const unsigned char level = static_cast<unsigned char>(((i / kFramesPerScene) % 2) ? 200 : 30);
    std::memset(buffer.data(), level, bytes);
    unsigned char* out =
        explicitThresholds ? getMotionResultThreshold(&md, buffer.data(), kWidth, kHeight,
                                                      fmt.channels, fmt.code, now, 26, 134, ocrFlag)
                           : getMotionResult(&md, buffer.data(), kWidth, kHeight, fmt.channels,
                                             fmt.code, now, ocrFlag, 0);
    if (out) {
      if (out != buffer.data()) {
        std::fprintf(stderr, "frame %ld: the result is not the caller's buffer\n", totals.frames);
        std::exit(1);
      }
      ++totals.sends;
    }
    ++totals.frames;
  }
  release(md);
}

}  // namespace

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::atol(argv[1]) : 1000000;
  const long rssBoundKib = argc > 2 ? std::atol(argv[2]) : 4096;
  if (frames < kFramesPerCycle) {
    std::fprintf(stderr, "usage: %s [frames >= %d] [rss-bound-KiB]\n", argv[0], kFramesPerCycle);
    return 2;
  }
  std::vector<unsigned char> buffer(size_t(kWidth) * kHeight * 3);
  const bool exact = heap_count_is_exact();
  const size_t heapAtStart = live_heap_bytes();
  const long warmUp = frames / 5;
  long rssAfterWarmUp = -1, rssMax = 0;
  int64_t now = 1000;
  Totals totals;

  for (long cycle = 0; totals.frames < frames; ++cycle) {
    run_cycle(cycle, std::min<long>(kFramesPerCycle, frames - totals.frames), now, buffer, totals);
    // Between cycles nothing of the detector is held: the heap is as it was.
    const size_t heap = live_heap_bytes();
    if (exact && heap != heapAtStart) {
      std::fprintf(stderr, "after %ld frames: %zd heap bytes more than at the start\n",
                   totals.frames, ssize_t(heap - heapAtStart));
      return 1;
    }
    if (totals.frames % kCheckEvery == 0 || totals.frames >= frames) {
      const long rss = resident_kib();
      if (rssAfterWarmUp < 0 && totals.frames >= warmUp) rssAfterWarmUp = rss;
      if (rss > rssMax) rssMax = rss;
      if (rssAfterWarmUp >= 0 && rss - rssAfterWarmUp > rssBoundKib) {
        std::fprintf(stderr, "after %ld frames: resident %ld KiB, %ld KiB above warm-up\n",
                     totals.frames, rss, rss - rssAfterWarmUp);
        return 1;
      }
    }
  }
  const long expectedSends = totals.frames / kFramesPerScene / 4;
  std::printf(
      "soak: %ld frames, %ld sends, leaked heap bytes %zd%s, resident %ld KiB after "
      "warm-up, %ld KiB at most\n",
      totals.frames, totals.sends, ssize_t(live_heap_bytes() - heapAtStart),
      exact ? "" : " (not exact: glibc's thread cache is on)", rssAfterWarmUp, rssMax);
  if (totals.sends < expectedSends) {
    std::fprintf(stderr, "only %ld sends, expected at least %ld\n", totals.sends, expectedSends);
    return 1;
  }
  return 0;
}
