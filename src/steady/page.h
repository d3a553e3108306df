// The same-page guard's view of a scene: each cell against the mean of the
// 5 x 5 cells around it, so that a smooth change of light (a shadow, an
// exposure step, a dimming lamp) leaves it as it was while the print on the
// page does not; and the comparison of two such views over small shifts (a
// bump of the phone).
#ifndef QM_STEADY_PAGE_H_
#define QM_STEADY_PAGE_H_

#include <cstdint>

#include "steady/grid.h"

namespace qm {
namespace steady {

// A cell against its surroundings, 1024 for a cell like them (padded image,
// border replicated).
void page_view(const Grid& g, const Cell* cells, int16_t* view);

// The share of cells in which two views differ by more than tolerance (in
// 1/1024), at the best shift of up to kPageShift cells either way.
constexpr int kPageShift = 2;
double page_difference(const Grid& g, const int16_t* a, const int16_t* b, int tolerance);

}  // namespace steady
}  // namespace qm

#endif  // QM_STEADY_PAGE_H_
