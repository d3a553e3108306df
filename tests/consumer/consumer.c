/* A C99 program that uses the library as an application does, built by each
 * way of taking the library in (tests/consumer/CMakeLists.txt). It checks the
 * version it runs with against its header and against argv[1], then feeds a
 * small scene to the detector: the page at rest, moved, at rest again until
 * the send wait has passed, and checks the one send it makes; then a still
 * page to the steady detector (steady_consumer.c). Exit status 0 when all
 * holds. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "motion_detect_c.h"

enum { W = 64, H = 48 };

const char* steady_scene(void);

/* A checkerboard of 4-pixel squares; moved inverts its left half. */
static unsigned char page(int x, int y, int moved) {
  const unsigned char v = (unsigned char)(60 + ((x / 4 + y / 4) % 2) * 100);
  return moved && x < W / 2 ? (unsigned char)(255 - v) : v;
}

static int fail(const char* what) {
  printf("consumer: %s\n", what);
  return 1;
}

int main(int argc, char** argv) {
  MotionDetection md;
  unsigned char frame[W * H];
  int64_t sent_at = -1;
  int i, x, y, sends = 0;

  printf("qmmotion %s, compiled against %s (%d)\n", qmVersion(), QM_VERSION_STRING,
         QM_VERSION_NUMBER);
  if (strcmp(qmVersion(), QM_VERSION_STRING) != 0) return fail("library and header differ");
  if (argc > 1 && strcmp(qmVersion(), argv[1]) != 0) return fail("not the expected version");
  if (QM_VERSION_NUMBER != QM_VERSION_MAJOR * 10000 + QM_VERSION_MINOR * 100 + QM_VERSION_PATCH)
    return fail("QM_VERSION_NUMBER does not match its parts");

  /* 12 working rows, 33 % cropped, sends at least 1000 ms apart, frames
   * compared every 100 ms: from t = 200 on, the first send at t = 2000. */
  initMotionDetection(&md, 40, 200, 100, 12, 33, 1000, 100, 0);
  for (i = 0; i < 20; ++i) {
    const int64_t t = 200 + 100 * i;
    unsigned char* out;
    for (y = 0; y < H; ++y)
      for (x = 0; x < W; ++x) frame[y * W + x] = page(x, y, i >= 2);
    out = getMotionResult(&md, frame, W, H, 1, QM_CV_GRAY2GRAY, t, 0, 0);
    if (!out) continue;
    ++sends;
    sent_at = t;
    if (out != frame) return fail("the send is not the caller's frame");
    /* Halved in place: every second pixel of every second row. */
    for (y = 0; y < H / 2; ++y)
      for (x = 0; x < W / 2; ++x)
        if (out[y * (W / 2) + x] != page(2 * x, 2 * y, 1)) return fail("halved frame wrong");
  }
  cvFreeImageQM(md.frame1);
  md.frame1 = NULL;
  printf("%d send(s), at %lld ms\n", sends, (long long)sent_at);
  if (sends != 1 || sent_at != 2000) return fail("expected one send, at 2000 ms");
  {
    const char* steady = steady_scene();
    if (steady) return fail(steady);
  }
  printf("consumer: passed\n");
  return 0;
}
