// What each kernel of the table computes, written as plainly as it can be
// said and apart from the library: the tests hold every kernel to these, the
// plain one included, so that a target without vector kernels (armhf) still
// checks its plain kernels against something other than themselves.
#ifndef QM_TESTS_SIMD_KERNEL_MODELS_H_
#define QM_TESTS_SIMD_KERNEL_MODELS_H_

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace kernel_model {

// A half row: every other pixel of `count` * 2 pixels of `unit` bytes, the
// first one kept.
inline std::vector<unsigned char> half_row(const std::vector<unsigned char>& src, int unit,
                                           int count) {
  std::vector<unsigned char> out;
  for (int pixel = 0; pixel < 2 * count; pixel += 2)
    for (int byte = 0; byte < unit; ++byte) out.push_back(src.at(size_t(pixel * unit + byte)));
  return out;
}

// The changed-pixel count: a pixel has changed when it differs from the
// reference by more than 35 either way.
inline int64_t changes(const std::vector<unsigned char>& ref,
                       const std::vector<unsigned char>& frame) {
  int64_t changed = 0;
  for (size_t i = 0; i < frame.size(); ++i) changed += std::abs(ref.at(i) - frame[i]) > 35;
  return changed;
}

// The cell sums: cell i's sum is that of the span bytes that start at
// i * cellStep in each row and lie step bytes apart.
inline std::vector<uint32_t> cell_sums(const std::vector<std::vector<unsigned char>>& rows,
                                       int count, int64_t cellStep, int span, int step) {
  std::vector<uint32_t> sums(size_t(count), 0);
  for (const std::vector<unsigned char>& row : rows)
    for (int cell = 0; cell < count; ++cell) {
      int64_t at = cell * cellStep;
      for (int n = 0; n < span; ++n, at += step) sums[size_t(cell)] += row.at(size_t(at));
    }
  return sums;
}

}  // namespace kernel_model

#endif  // QM_TESTS_SIMD_KERNEL_MODELS_H_
