// What each kernel of the table computes, written as plainly as it can be
// said and apart from the library: the tests hold every kernel to these, the
// plain one included, so that a target without vector kernels (armhf) still
// checks its plain kernels against something other than themselves.
#ifndef QM_TESTS_SIMD_KERNEL_MODELS_H_
#define QM_TESTS_SIMD_KERNEL_MODELS_H_

#include <algorithm>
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

// The change marks over a padded image (a border cell all round, the
// interior width x height): a cell is marked when cur lies beyond the band
// around pred that a shift towards the highest or lowest of pred's cell and
// its four neighbours (shake256/256 of the way) and tremor256/256 of their
// range allow, by more than the threshold; a large change lies beyond four
// thresholds and the range. Both are counted where left is 0. Allowances
// are taken in whole 1/256 (rounded down).
struct ChangeMarks {
  std::vector<uint8_t> changed;  // the padded image: 1 marked, 0 not (border 0)
  int64_t counted = 0, large = 0;
};
inline ChangeMarks change_marks(const std::vector<int16_t>& cur, const std::vector<int16_t>& pred,
                                const std::vector<uint8_t>& left, int width, int height,
                                int64_t shake256, int64_t tremor256, int64_t threshold) {
  const int stride = width + 2;
  ChangeMarks m;
  m.changed.assign(cur.size(), 0);
  for (int y = 1; y <= height; ++y)
    for (int x = 1; x <= width; ++x) {
      const size_t i = size_t(y * stride + x);
      const int64_t around[5] = {pred.at(i), pred.at(i - 1), pred.at(i + 1), pred.at(i - stride),
                                 pred.at(i + stride)};
      const int64_t lo = *std::min_element(around, around + 5);
      const int64_t hi = *std::max_element(around, around + 5);
      const int64_t v = pred[i], c = cur.at(i);
      const int64_t forgiven = (hi - lo) * tremor256 / 256;
      const int64_t above = v + (hi - v) * shake256 / 256 + forgiven;
      const int64_t below = v - (v - lo) * shake256 / 256 - forgiven;
      const int64_t excess = std::max(c - above, below - c);
      const bool counts = left.at(i) == 0;
      m.changed[i] = excess > threshold;
      m.counted += counts && excess > threshold;
      m.large += counts && excess > 4 * threshold + (hi - lo);
    }
  return m;
}

}  // namespace kernel_model

#endif  // QM_TESTS_SIMD_KERNEL_MODELS_H_
