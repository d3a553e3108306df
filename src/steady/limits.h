// The steady detector's capacity, stated once: every array sized by the grid
// (on the stack or in the detector's block) takes its size from here, and the
// cells setting's range ends here, so that raising one raises the other.
#ifndef QM_STEADY_LIMITS_H_
#define QM_STEADY_LIMITS_H_

namespace qm {
namespace steady {

// Cells across the frame's longer side, at most: the working image's grid
// and the same-page guard's finer one alike.
constexpr int kMaxCells = 128;
// Cells across or down a padded image (a border cell on either side).
constexpr int kMaxPaddedSide = kMaxCells + 2;
// Rows read down a cell, at most.
constexpr int kMaxCellRows = 32;

}  // namespace steady
}  // namespace qm

#endif  // QM_STEADY_LIMITS_H_
