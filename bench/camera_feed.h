// Frames as a camera hands them to the steady detector, and the floor of
// reading one. Each scene is a ring of distinct frames (the page with sensor
// noise of its own in every frame), and a timed frame's bytes are evicted
// from the caches just before the call, as those of a frame the camera has
// just written to memory are; the detector's own state stays warm.
#ifndef QM_BENCH_CAMERA_FEED_H_
#define QM_BENCH_CAMERA_FEED_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frames.h"
#include "steady/grid.h"
#include "steady_detect_c.h"

namespace qmbench {

// Page A; page B; page C under the turning leaf; page B under the leaf that
// turns to it.
enum class Scene { kA, kB, kC, kT };

// How a frame is handed over: one NV21 buffer (code 106), or the same bytes
// as YUV_420_888 planes (pixel stride 2, V first, as NV21 devices hand them).
struct Layout {
  const char* name;
  bool planes;
};
extern const Layout kCameraLayouts[2];

// Distinct frames in each scene's ring.
constexpr int kRingFrames = 8;

// The NV21 bytes of frame i (modulo the ring) of a scene, built on first use
// and kept for the process.
const std::vector<unsigned char>& ring_frame(const Size& s, Scene scene, int i);
// Those bytes described in the layout.
CameraFrameQM camera_frame(const Size& s, const Layout& l, const std::vector<unsigned char>& nv21);

// Evicts n bytes from p out of every cache level: x86's clflush a line; other
// targets read a buffer far larger than any last-level cache, which evicts
// everything else too.
void evict(const unsigned char* p, size_t n);
// The method evict uses, for the report.
const char* evict_method();

// The shipped settings, and the working image's grid for a frame size.
SteadySettingsQM shipped_settings();
qm::steady::Grid shipped_grid(const Size& s);

// The floor of reading a frame: each row the working image reads, from the
// first cell's span to the last one's, summed by a plain vector loop.
uint64_t floor_sum(const unsigned char* luma, int64_t rowStride, const qm::steady::Grid& g);

// The timings of one timed frame.
struct Timed {
  int result = 0;      // steadyDetectorFrame's return
  double seconds = 0;  // the detector's call
  double floor = 0;    // the floor of the same frame, evicted too
  int64_t heap = 0;    // heap calls during the detector's call
};

// A detector with the shipped settings (sendWaitMs as asked) fed a scene's
// frames 33 ms apart, as a camera feeds it.
class CameraFeed {
 public:
  CameraFeed(const Size& s, const Layout& l, int sendWaitMs);
  ~CameraFeed();
  CameraFeed(const CameraFeed&) = delete;
  CameraFeed& operator=(const CameraFeed&) = delete;

  // The scene's next frame, untimed.
  int show(Scene scene);
  // The scene's next frame, evicted and timed, the floor of the same frame
  // first (evicted as well).
  Timed timed(Scene scene);
  // Fed until the scene is decided on (sent or held); false if it never is.
  bool bring_to_rest(Scene scene);
  // Fed until the next frame of the scene is the one that settles it.
  void until_settled(Scene scene);

  SteadyResultQM result() const;
  const qm::steady::Grid& grid() const { return grid_; }

  // Called just before and just after each timed call (begin true, then
  // false), for a profiler to count that call alone.
  void (*around)(bool begin) = nullptr;

 private:
  const std::vector<unsigned char>& next(Scene scene);
  int frame(const CameraFrameQM& f);

  Size size_;
  Layout layout_;
  SteadyDetectorQM* d_;
  std::vector<unsigned char> out_;
  qm::steady::Grid grid_;
  int settleMs_;
  int64_t now_ = 0;
  int at_[4] = {};
};

// The kinds of frame the benchmarks time, each with the untimed frames it
// needs around it:
//   kStill       page A at rest after its send: nothing is sent
//   kMoving      page A and page B under the leaf in turn: every timed frame
//                moves (every 16 of them, 32 still frames, untimed, so that
//                no cell changes often enough to count as busy)
//   kSettle      page C passes, A is back (the move), the next frame of A, the
//                first still one, is timed (the guard keeps the scene as it
//                came to rest); five more still frames follow, untimed
//   kSettling    as kSettle, but the fifth still frame is timed: the creep
//                watch has its reference and compares the settle with it
//   kDecideHeld  page A again after C passed by, fed until the next frame
//                settles it: that frame decides it is the page sent last
//   kDecideSend  pages B and A in turn, no send wait: each decision sends
enum class Kind { kStill, kMoving, kSettle, kSettling, kDecideHeld, kDecideSend };
struct KindInfo {
  Kind kind;
  const char* name;  // "still", ...
};
extern const KindInfo kKinds[6];

// A feed of the kind's frames: the detector made and brought to where the
// first timed frame of the kind can come.
class KindFeed {
 public:
  KindFeed(Kind kind, const Size& s, const Layout& l);
  // NULL, or why the feed could not start.
  const char* error() const { return error_; }
  // One timed frame of the kind and the untimed ones it needs; error() says
  // so when the timed frame was not of the kind.
  Timed next();
  CameraFeed& feed() { return feed_; }

 private:
  Kind kind_;
  CameraFeed feed_;
  int64_t count_ = 0;
  const char* error_ = nullptr;
};

}  // namespace qmbench

#endif  // QM_BENCH_CAMERA_FEED_H_
