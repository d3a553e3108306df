// The hand's background carried with the page: when the phone has moved
// (or the book slid) since the background was learned, skin-toned desk is
// seen where the page's view had other things, and newly in view at the
// frame's edges. Each working cell takes the background of the cell that
// was there before the move, the nearest one at the old view's edge for a
// cell newly in view (desk goes on past the edge as it ends there), or its
// own (the desk stays where the book slid).
#ifndef QM_STEADY_FOLLOW_H_
#define QM_STEADY_FOLLOW_H_

#include <cstdint>

#include "steady/grid.h"
#include "steady/similarity.h"

namespace qm {
namespace steady {

// followed (a padded image of g, border 0) from background (the same),
// learned in a width x height frame whose view has since moved by
// pageToScene (frame pixels, about the frame's centre).
void follow_background(const Grid& g, int width, int height, const Similarity& pageToScene,
                       const uint8_t* background, uint8_t* followed);

}  // namespace steady
}  // namespace qm

#endif  // QM_STEADY_FOLLOW_H_
