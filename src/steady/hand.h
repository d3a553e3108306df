// The hand in view: skin-toned cells of the working grid that the background
// (the scene at the last send, or at the first frame) did not have.
#ifndef QM_STEADY_HAND_H_
#define QM_STEADY_HAND_H_

#include <cstddef>
#include <cstdint>

#include "steady/block.h"
#include "steady/grid.h"
#include "steady/similarity.h"

namespace qm {
namespace steady {

struct Hand {
  uint8_t* skin = nullptr;        // skin-toned cells of the frame looked at (padded, border 0)
  uint8_t* background = nullptr;  // skin-toned cells that are no hand, grown by one cell (padded)
  int16_t* chroma = nullptr;      // skin_cells' scratch: two values per cell
  uint8_t* followed = nullptr;    // the background where the view has moved to (padded, border 0)
  bool haveBackground = false;
  int64_t lookedMs = 0;  // when the hand was last looked for at rest (or decided on)

  void take_slices(Slicer& slicer, size_t paddedCells);
  void start_over() { haveBackground = false; }
  // Whether a hand that holds a scene at rest is due to be looked for again:
  // every kWatchMs, not every frame (a look reads the chroma of every cell),
  // so that its leaving is seen within a tenth of a second.
  static constexpr int64_t kWatchMs = 100;
  bool due(int64_t nowMs) const;
  // The skin-toned cells of this frame (g its working grid, luma its
  // working image) are no hand from now on. Nothing in a frame without
  // colour.
  void learn_background(const CameraFrameQM& frame, const Grid& g, const Cell* luma);
  // Whether a hand can be looked for in this frame: it has colour and a
  // background has been learned.
  bool can_look(const CameraFrameQM& frame) const;
  // The share of the cells (0..1) that are skin-toned outside the background
  // and in a region, not specks. moved: how the view has moved since the
  // background was learned (frame pixels, about its centre), or NULL.
  double share_in_view(const CameraFrameQM& frame, const Grid& g, const Cell* luma,
                       const Similarity* moved = nullptr);
};

}  // namespace steady
}  // namespace qm

#endif  // QM_STEADY_HAND_H_
