// The registration of a scene on a page: where the page sent last lies in
// the frame now (the phone moved, the book slid, the hand shakes), found on
// small pyramids of both fine images. At the coarsest level every shift up
// to a reach (a quarter of the frame) at a few scales is scored after
// evening out the brightness; the best few are each refined by Gauss-Newton
// steps of a similarity (shift, scale, rotation) and the light's gain,
// level by level down to the fine cells, and the best kept.
#ifndef QM_STEADY_REGISTRATION_H_
#define QM_STEADY_REGISTRATION_H_

#include <cstddef>
#include <cstdint>

#include "steady/similarity.h"

namespace qm {
namespace steady {

constexpr int kMaxLevels = 4;
// Alike beyond anything an image pair reaches: no overlap to measure.
constexpr double kNoMatch = 1e9;

// One level of a pyramid: cells of 2^level fine cells, grey levels, row
// after row.
struct Level {
  const float* cells = nullptr;
  int width = 0, height = 0;
  double cellPx = 0;  // a cell's side, frame pixels
};

struct Pyramid {
  Level level[kMaxLevels];
  int levels = 0;
};

// Where the fine grid lies in the frame, all in frame pixels: the first
// cell's corner, the frame's centre (about which a similarity turns and
// scales), and how far the view may have moved, across and down.
struct FrameGeometry {
  double x0 = 0, y0 = 0, cx = 0, cy = 0, reachX = 0, reachY = 0;
};

// Floats the levels coarser than a fine image of n cells take, at most.
size_t coarser_floats(int fineCells);

// The pyramid over a fine image of w x h cells of cellPx pixels: each
// coarser level the means of 2 x 2 cells, into coarser, down to the level
// whose longer side is the first under 24 cells (or the fine one).
void build_pyramid(const float* fine, int w, int h, double cellPx, float* coarser, Pyramid* p);

struct RegisterOptions {
  bool similarity = true;  // shift, scale and rotation; else shifts alone
};

struct Alignment {
  Similarity warp;           // page to scene
  Light light;               // scene = gain * page
  double unlike = kNoMatch;  // mean |difference| at the fine level (page's light, levels)
  double overlap = 0;        // share of the page's fine cells in the scene's view
};

// The scene registered on the page: page and scene pyramids of one grid,
// from start (the search looks around it). kNoMatch when no overlap is
// large enough anywhere.
Alignment register_scene(const Pyramid& page, const Pyramid& scene, const FrameGeometry& geometry,
                         const RegisterOptions& options, const Similarity& start);

// The scene seen on the page's fine cells under the alignment, in the
// page's light (scene / gain): valid[i] 1 where the cell lies in
// the scene's view, and there out[i] the scene bilinearly sampled; 0 and
// out[i] the page's own value elsewhere.
void warp_onto_page(const Level& page, const Level& scene, const FrameGeometry& geometry,
                    const Alignment& alignment, float* out, uint8_t* valid);

}  // namespace steady
}  // namespace qm

#endif  // QM_STEADY_REGISTRATION_H_
