// A clip's script, drawn from its setup: the turns, the rests between them
// and what happens during them (to the camera, the light, the book), and its
// truth, the frames in which each page lies still.
//
// A page counts from the first frame whose exposure sees the leaf flat (its
// highest point under a quarter pixel at 640x480) and no hand, nor a hand's
// shadow, in view, to the last frame before the next turn's hand comes into
// view, or the clip's end. A clip begins in the middle of a turn, so that its
// first page, too, follows movement; or, opening on a page, with a spread in
// view from the first frame, which counts as a page. The phone moving, the
// book sliding, the focus hunting and the light changing during a rest leave
// the page the same page.
#ifndef QM_TOOLS_CLIPS_CLIP_PLAN_H_
#define QM_TOOLS_CLIPS_CLIP_PLAN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "book_scene.h"
#include "camera.h"
#include "clip_table.h"
#include "hand_leaf.h"

namespace qm_clips {

// A person or a thing passing between the lamp and the desk: a soft
// elliptic shadow moving from (x0, y0) to (x1, y1).
struct PassingShadow {
  double start = 0, end = 0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // world pixels
  double rx = 0, ry = 0, depth = 0;
  // The light left at a world point at time t (1 where it does not reach).
  double factor(double x, double y, double t) const;
};

struct ClipPlan {
  Layout layout;
  Look look;
  CameraSettings camera;
  std::vector<Turn> turns;
  std::vector<PassingShadow> shadows;
  std::vector<BookSlide> slides;
  Glare glare;                          // strength 0: none
  bool opens_on_page = false;           // a page before the first turn
  std::vector<std::string> page_notes;  // what happens during each page's rest
  double seconds = 0;
};

ClipPlan plan_clip(const ClipSetup& setup);

// Each frame's state as the truth sees it.
struct FrameState {
  double lift = 0;    // the leaf's highest point, pixels at 640x480
  bool hand = false;  // a hand or its shadow in view
  int turn = -1;      // the last turn begun by the end of the exposure
};
FrameState frame_state(const ClipPlan& plan, const Camera& camera, double t);

struct PageRange {
  int64_t first = 0, last = 0;
};
// One range per page (per turn, and the opening one). False with a message
// when a page would not lie still throughout, or holds no frame (a script
// that cannot be scored).
bool truth_pages(const ClipPlan& plan, const Camera& camera, const std::vector<FrameTime>& frames,
                 std::vector<PageRange>* pages, std::string* error);

}  // namespace qm_clips

#endif  // QM_TOOLS_CLIPS_CLIP_PLAN_H_
