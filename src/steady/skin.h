// Skin-toned cells: a hand in view. The chroma of each cell is taken against
// the chroma of the scene's paper (its brightest cells), so that the warm
// cast of a lamp or of white balance does not make paper skin; skin is warm
// (more red than blue difference) at any brightness.
#ifndef QM_STEADY_SKIN_H_
#define QM_STEADY_SKIN_H_

#include <cstdint>

#include "steady/grid.h"

namespace qm {
namespace steady {

// True when frames of this format carry colour.
bool has_colour(const CameraFrameQM& frame);

// skin[cell] = 1 for the skin-toned cells of a colour frame (padded image,
// border 0); luma is the frame's working image, chroma scratch for two values
// per cell. Returns the count.
int skin_cells(const CameraFrameQM& frame, const Grid& g, const Cell* luma, int16_t* chroma,
               uint8_t* skin);

// The cells of skin and their eight neighbours, into grown.
void grow_cells(const Grid& g, const uint8_t* skin, uint8_t* grown);

// Skin cells outside the background, over all cells.
double new_skin_share(const Grid& g, const uint8_t* skin, const uint8_t* background);

}  // namespace steady
}  // namespace qm

#endif  // QM_STEADY_SKIN_H_
