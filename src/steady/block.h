// The steady detector's memory: one heap block, had at creation and cut into
// named, typed slices, one per array of the detector's parts, and released
// as the block. Every slice starts on a kSliceAlignment-byte boundary.
#ifndef QM_STEADY_BLOCK_H_
#define QM_STEADY_BLOCK_H_

#include <cstddef>
#include <cstdint>

namespace qm {
namespace steady {

constexpr size_t kSliceAlignment = 16;

// Hands out slices one after another: with no base (the measuring pass) every
// slice is NULL and only the bytes are counted.
class Slicer {
 public:
  explicit Slicer(unsigned char* base) : base_(base) {}
  template <typename T>
  void take(T** slice, size_t count) {
    static_assert(alignof(T) <= kSliceAlignment, "a slice's type needs more alignment");
    *slice = base_ ? reinterpret_cast<T*>(base_ + used_) : nullptr;
    used_ += (count * sizeof(T) + kSliceAlignment - 1) / kSliceAlignment * kSliceAlignment;
  }
  size_t used() const { return used_; }

 private:
  unsigned char* base_;
  size_t used_ = 0;
};

class Block {
 public:
  Block() = default;
  ~Block() { release(); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  // cut(Slicer&) takes every slice; it runs twice, once to measure the block
  // and once to hand it out, zeroed. false, and no block, without memory.
  template <typename Cut>
  bool allocate(Cut&& cut) {
    release();
    Slicer measure(nullptr);
    cut(measure);
    if (!obtain(measure.used())) return false;
    Slicer slicer(base_);
    cut(slicer);
    return true;
  }
  void release();

 private:
  bool obtain(size_t bytes);

  void* held_ = nullptr;           // as the allocator gave it
  unsigned char* base_ = nullptr;  // its first aligned byte
};

}  // namespace steady
}  // namespace qm

#endif  // QM_STEADY_BLOCK_H_
