// A page turn: the hand that reaches in, lifts the leaf's corner, carries it
// over the gutter and leaves (or rests on the new page first), and the leaf
// itself, bending as it turns, falling once let go, landing and settling.
//
// The leaf turns about the gutter. Seen from above, each of its rows is a
// curve of arc length page_w whose angle grows from the gutter to the free
// edge (0 lying on the right page, pi on the left); the lifted corner's rows
// lead the others. A leaf that has landed may still bulge near the gutter;
// the bulge sinks exponentially. It may also land with its free edge lifted,
// which creeps down at a steady fraction of a pixel a frame; seen by a camera
// at a finite height, whose picture of a raised point lies further from the
// frame's centre, that edge then creeps across the picture.
#ifndef QM_TOOLS_CLIPS_HAND_LEAF_H_
#define QM_TOOLS_CLIPS_HAND_LEAF_H_

#include <cmath>
#include <cstdint>
#include <vector>

#include "book_scene.h"
#include "clip_math.h"

namespace qm_clips {

// One turn of a clip's script, times in seconds.
struct Turn {
  double start = 0;     // the hand starts to come into view
  double duration = 1;  // from then until it has gone, less any rest
  double rest = 0;      // the hand rests on the new page this long first
  bool from_bottom = false;
  bool release = true;      // let go half way; the leaf falls by itself
  bool top_corner = false;  // the top corner lifted, not the bottom one
  double curl = 2.5;        // the landed leaf's bulge, pixels at 640x480
  double settle = 0.23;     // seconds until the bulge is below a quarter pixel
  double edge_lift = 0;     // the landed leaf's free edge, pixels at 640x480 above the page
  double flat = 0;          // seconds until that edge is below a quarter pixel
  double parallax = 0;      // 1 / the camera's height in world pixels (0: seen from afar)
  int skin = 0;             // which skin tone
  uint32_t seed = 0;
};

// The turn's moments, from its fields.
struct TurnTimes {
  double lift;      // the corner starts to rise
  double release;   // the hand lets go (or the leaf is down, when carried)
  double land;      // the leaf lies on the left page
  double tau;       // the bulge's time constant
  double flat;      // the leaf lies flat: bulge and edge below a quarter pixel
  double gone;      // the bulge is below 1/50 pixel: the leaf is part of the book
  double hand_out;  // the hand's path ends, off the frame
};
TurnTimes turn_times(const Turn& turn);

struct LeafShape {
  double root = 0;   // angle at the gutter
  double edge = 0;   // angle at the free edge on the lifted corner's row
  double bulge = 0;  // height of the landed leaf's bulge near the gutter, world pixels
  double lift = 0;   // height of its free edge, world pixels
  double parallax = 0;
  bool top_corner = false;
};
LeafShape leaf_at(const Turn& turn, double t, const Layout& layout);
// The row the hand holds the leaf on, near the lifted corner.
double corner_row(const LeafShape& leaf, const Layout& layout);
// The leaf's free edge on that row: its world x and height.
void leaf_corner(const LeafShape& leaf, const Layout& layout, double* x, double* z);
// The highest point of the leaf above the page, in pixels at 640x480.
double leaf_lift(const LeafShape& leaf, const Layout& layout);

// The leaf as the camera sees it, row by row over the page's rows: which
// part of it lies over each world column, which side shows, how it is lit,
// and the shadow it casts on what lies beneath.
class LeafRaster {
 public:
  void draw(const LeafShape& leaf, const Layout& layout);
  // At a world point: false where no leaf lies; else *u (arc length from
  // the gutter), *light (> 0) and *back (its other side shows). *shadow is
  // the factor on the surface beneath in any case.
  bool at(double x, double y, double* u, double* light, bool* back, double* shadow) const;
  // Whether the leaf or its shadow may touch the world point.
  bool touches(double x, double y) const {
    const int row = int(std::floor(y + 0.5)) - y0_;
    if (row < 0 || row >= h_) return false;
    const double c = std::floor(x) - x0_;
    return c + 1 >= lo_[size_t(row)] && c <= hi_[size_t(row)];
  }
  // The world rectangle the leaf and its shadow may touch.
  int x0() const { return x0_ + left_; }
  int x1() const { return x0_ + right_ + 1; }
  int y0() const { return y0_; }
  int y1() const { return y0_ + h_; }

 private:
  int x0_ = 0, y0_ = 0, w_ = 0, h_ = 0;
  std::vector<float> u_, light_, shadow_;  // light_ < 0: the back shows
  std::vector<float> zbuf_;
  std::vector<int> lo_, hi_;  // per row, the columns the leaf or its shadow touch
  std::vector<double> key_x_, key_z_, row_x_, row_z_, seen_x_, prefix_;
  std::vector<float> dark_;
  int left_ = 0, right_ = -1;
};

struct HandPose {
  bool present = false;
  double x = 0, y = 0;  // the middle fingertip, world pixels
  double dir = kPi;     // the way the fingers point (image axes, y down)
  double length = 100;  // wrist to middle fingertip
  double height = 0;    // above the page, world pixels
  double grip = 0;      // 0 fingers straight, 1 curled
  double fidget = 0;    // phase of small finger movements
  Rgb skin;
};
HandPose hand_at(const Turn& turn, double t, const Layout& layout);

struct Capsule {
  double ax, ay, bx, by, r;
};

// A hand as round-ended strokes (forearm, palm, fingers, thumb) and the
// shadow it throws.
struct HandShape {
  bool present = false;
  Capsule parts[8];
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // bounds of the hand and its shadow
  double shadow_dx = 0, shadow_dy = 0, shadow_soft = 1;
  double length = 1;
  Rgb skin;
  // Cells of kCell pixels over the bounds: set where the hand or its shadow
  // may reach, so that the rest of the bounds costs one look-up.
  static constexpr int kCell = 8;
  int cells_w = 0, cells_h = 0;
  std::vector<uint8_t> near;
  bool near_at(double x, double y) const {
    if (!present || x < x0 || y < y0) return false;
    const int i = int((x - x0) / kCell), j = int((y - y0) / kCell);
    return i < cells_w && j < cells_h && near[size_t(j) * size_t(cells_w) + size_t(i)];
  }
};
HandShape hand_shape(const HandPose& pose, double scale);
// Signed distance to the hand's outline, world pixels, negative inside.
double hand_distance(const HandShape& hand, double x, double y);
// Whether the hand or its shadow reaches into the rectangle.
bool hand_touches(const HandShape& hand, double x0, double y0, double x1, double y1);

}  // namespace qm_clips

#endif  // QM_TOOLS_CLIPS_HAND_LEAF_H_
