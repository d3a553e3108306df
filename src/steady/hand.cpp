// The hand: skin_cells against a background learned at each send.
#include "steady/hand.h"

#include "steady/follow.h"
#include "steady/skin.h"
#include "steady/state.h"

namespace qm {
namespace steady {

void Hand::take_slices(Slicer& slicer, size_t paddedCells) {
  slicer.take(&skin, paddedCells);
  slicer.take(&background, paddedCells);
  slicer.take(&chroma, 2 * paddedCells);
  slicer.take(&followed, paddedCells);
}

void Hand::learn_background(const CameraFrameQM& frame, const Grid& g, const Cell* luma) {
  // A frame without colour leaves the earlier background and haveBackground as they were.
  if (!has_colour(frame)) return;
  skin_cells(frame, g, luma, chroma, skin);
  grow_cells(g, skin, background);
  haveBackground = true;
}

bool Hand::due(int64_t nowMs) const {
  // A time before lookedMs counts as due, so a clock set back cannot put off the look: with
  // lookedMs 1000, 1099 is not due, 1100 and 900 are.
  return nowMs < lookedMs || elapsed_ms(nowMs, lookedMs) >= kWatchMs;
}

bool Hand::can_look(const CameraFrameQM& frame) const {
  return haveBackground && has_colour(frame);
}

// Checks neither colour nor a learned background itself, so can_look must have held.
double Hand::share_in_view(const CameraFrameQM& frame, const Grid& g, const Cell* luma,
                           const Similarity* moved) {
  skin_cells(frame, g, luma, chroma, skin);
  if (!moved) return new_skin_share(g, skin, background);
  // The moved copy goes to followed and background stays as learned, so moves do not add up over
  // looks.
  follow_background(g, frame.width, frame.height, *moved, background, followed);
  return new_skin_share(g, skin, followed);
}

}  // namespace steady
}  // namespace qm
