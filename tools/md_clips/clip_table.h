// The clips: what each shows (its conditions), the script played in it (the
// turns, the rests between them and what happens during them), and its
// truth, the frames in which each page lies still.
//
// A page counts from the first frame whose exposure sees the leaf flat (its
// highest point under a quarter pixel at 640x480) and no hand, nor a hand's
// shadow, in view, to the last frame before the next turn's hand comes into
// view, or the clip's end. A clip begins in the middle of a turn, so that its
// first page, too, follows movement.
#ifndef QM_TOOLS_CLIPS_CLIP_TABLE_H_
#define QM_TOOLS_CLIPS_CLIP_TABLE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "book_scene.h"
#include "camera.h"
#include "hand_leaf.h"

namespace qm_clips {

// One clip of the set: its size and rate, its conditions, and the ranges its
// script is drawn from.
struct ClipSetup {
  std::string condition;  // the name's first part, what results group by
  std::string what;       // one line for --list
  int width = 640, height = 480, fps = 30;
  int turns = 6;                        // and so pages
  double rest_min = 1.5, rest_max = 4;  // seconds a page lies still before the next turn
  double turn_min = 0.5, turn_max = 1.4;
  Desk desk = Desk::kWood;
  int skin = 0;
  double noise = 0;  // luma sigma at mid grey
  bool blotch = false;
  double ae = 0;  // the largest exposure step after a turn, 0 for none
  double drift = 0;
  double flicker = 0;
  double shake = 0;  // pixels at 640x480
  bool bump = false, shadow = false, curl = false, hand_rest = false, screen = false;
  double hand_rest_max = 4;  // seconds a resting hand stays, from 2
  double drop_rate = 0.02, burst_rate = 0.003;
  double length = 0;   // seconds; when set, the last page's rest is fitted to it
  int first_page = 0;  // the first page image the book opens at
  bool ci = false;     // in the short set CI scores
  uint32_t seed = 1;

  std::string name() const;  // condition-WxH-fps
};

const std::vector<ClipSetup>& clip_table();

// "all", "ci", or names separated by commas, in the table's order for the
// first two and as given for names. False with a message for an unknown
// name or an empty list.
bool select_clips(const std::string& set, std::vector<ClipSetup>* clips, std::string* error);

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
// One range per turn. False with a message when a page would not lie still
// throughout, or holds no frame (a script that cannot be scored).
bool truth_pages(const ClipPlan& plan, const Camera& camera, const std::vector<FrameTime>& frames,
                 std::vector<PageRange>* pages, std::string* error);

}  // namespace qm_clips

#endif  // QM_TOOLS_CLIPS_CLIP_TABLE_H_
