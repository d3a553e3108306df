// A driver for profilers: frames of one kind (camera_feed.h) fed to the
// steady detector as the benchmarks feed them, with nothing else timed.
//   steady_profile KIND WxH [nv21|nv21_planes] [FRAMES]
// Under callgrind (--collect-atstart=no) only the timed calls are counted:
// the driver turns collection on and off around each one. Prints the mean
// time of a timed call and of its floor.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "camera_feed.h"

#if QM_BENCH_CALLGRIND
#include <valgrind/callgrind.h>
#endif

namespace {

void toggle(bool) {
#if QM_BENCH_CALLGRIND
  CALLGRIND_TOGGLE_COLLECT;
#endif
}

int usage() {
  std::fprintf(stderr,
               "usage: steady_profile still|moving|settle|decide_held|decide_send WxH "
               "[nv21|nv21_planes] [FRAMES]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace qmbench;
  if (argc < 3) return usage();
  const KindInfo* kind = nullptr;
  for (const KindInfo& k : kKinds)
    if (std::strcmp(argv[1], k.name) == 0) kind = &k;
  Size s{};
  if (!kind || std::sscanf(argv[2], "%dx%d", &s.w, &s.h) != 2 || s.w < 2 || s.h < 2) return usage();
  const Layout* layout = &kCameraLayouts[0];
  if (argc > 3) {
    layout = nullptr;
    for (const Layout& l : kCameraLayouts)
      if (std::strcmp(argv[3], l.name) == 0) layout = &l;
    if (!layout) return usage();
  }
  const int frames = argc > 4 ? std::atoi(argv[4]) : 100;
  KindFeed feed(kind->kind, s, *layout);
  feed.feed().around = toggle;
  double seconds = 0, floor = 0;
  for (int i = 0; i < frames && !feed.error(); ++i) {
    const Timed t = feed.next();
    seconds += t.seconds;
    floor += t.floor;
  }
  if (feed.error()) {
    std::fprintf(stderr, "steady_profile: %s\n", feed.error());
    return 1;
  }
  std::printf("%s %s %s: %d frames, %.1f us a frame, floor %.1f us (%s)\n", kind->name, argv[2],
              layout->name, frames, seconds / frames * 1e6, floor / frames * 1e6, evict_method());
  return 0;
}
