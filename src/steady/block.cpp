// The detector's one heap block: had from calloc with room to start it on a
// slice boundary, whatever alignment the allocator gives.
#include "steady/block.h"

#include <cstdlib>

namespace qm {
namespace steady {

bool Block::obtain(size_t bytes) {
  held_ = std::calloc(1, bytes + kSliceAlignment - 1);
  if (!held_) return false;
  const uintptr_t at = reinterpret_cast<uintptr_t>(held_);
  base_ = static_cast<unsigned char*>(held_) +
          (kSliceAlignment - at % kSliceAlignment) % kSliceAlignment;
  return true;
}

void Block::release() {
  std::free(held_);
  held_ = nullptr;
  base_ = nullptr;
}

}  // namespace steady
}  // namespace qm
