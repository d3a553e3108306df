// The steady detector's cell reading kernels: the plain one, the one the
// machine runs (sum_cells_row_kernel) and each vector kernel of this target
// give the sums of the model (tests/simd/kernel_models.h) for every step,
// span and count the grid can ask for. Each row is a heap block that ends at
// the last byte the cells read, so a sanitizer build catches a read past it.
#include "steady/grid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "simd/kernel_models.h"

namespace {

using qm::steady::SumCellsRow;

struct KernelCase {
  const char* name;
  SumCellsRow kernel;
};

// Every kernel this target has, the plain one among them.
const KernelCase kKernels[] = {
    {"plain", qm::steady::sum_cells_row_c},
    {"chosen", qm::steady::sum_cells_row_kernel()},
#if QM_SIMD_X86
    {"sse2", qm::steady::sum_cells_row_sse2},
#endif
#if QM_SIMD_NEON
    {"neon", qm::steady::sum_cells_row_neon},
#endif
};

struct Case {
  int count;         // cells
  int64_t cellStep;  // bytes from one cell to the next (0: span * step, back to back)
  int span;          // bytes summed a cell
  int step;          // bytes between two summed bytes
};

// The kernel's sums and the model's over a row of the given bytes, on
// accumulators that already hold sums (the kernels add to them).
void expect_model_sums(SumCellsRow kernel, const Case& c, unsigned char fill, std::mt19937& rng) {
  const int64_t cellStep = c.cellStep ? c.cellStep : int64_t(c.span) * c.step;
  const int64_t bytes = (c.count - 1) * cellStep + int64_t(c.span - 1) * c.step + 1;
  std::vector<unsigned char> row(static_cast<size_t>(bytes));
  for (unsigned char& b : row) b = fill ? fill : static_cast<unsigned char>(rng());
  std::vector<uint32_t> acc(static_cast<size_t>(c.count));
  for (uint32_t& a : acc) a = rng() % 100000;
  const std::vector<uint32_t> expected =
      kernel_model::cell_sums(row, c.count, cellStep, c.span, c.step, acc);
  kernel(row.data(), c.count, cellStep, c.span, c.step, acc.data());
  EXPECT_EQ(acc, expected) << "count " << c.count << " cellStep " << cellStep << " span " << c.span
                           << " step " << c.step << " fill " << int(fill);
}

class SteadyCellKernel : public testing::TestWithParam<KernelCase> {};

TEST_P(SteadyCellKernel, TheModelsSumsOnRandomRows) {
  std::mt19937 rng(7);
  std::vector<Case> cases;
  // Spans of the grid: 1 (centre pixel), below 8 (small cells), multiples of
  // 8 (the vector kernels' groups), and lengths in between; steps of the
  // luma planes, packed 4:2:2 and BGR/RGB; cells back to back, apart, and
  // the grid's widest row.
  for (int span = 1; span <= 72; ++span)
    for (int step : {1, 2, 3})
      for (int count : {1, 3, 64}) cases.push_back({count, 0, span, step});
  for (int span : {8, 16, 24, 40, 128, 256, 1024})
    cases.push_back({128, int64_t(span) + 5, span, 1});  // cells wider than their span
  cases.push_back({7, 3, 8, 1});                         // spans that overlap
  for (const Case& c : cases) expect_model_sums(GetParam().kernel, c, 0, rng);
}

// All bytes 255 over the longest spans the grid reads (up to 4096 bytes a
// cell): no partial sum in the kernel may run out of bits.
TEST_P(SteadyCellKernel, TheModelsSumsOnFullBytesOverLongSpans) {
  std::mt19937 rng(11);
  const Case cases[] = {
      {8, 0, 1024, 1}, {8, 0, 1032, 1}, {8, 0, 2048, 1},    {4, 0, 4096, 1},
      {2, 0, 4096, 2}, {2, 0, 4096, 3}, {8, 4100, 4096, 1},
  };
  for (const Case& c : cases) expect_model_sums(GetParam().kernel, c, 255, rng);
}

INSTANTIATE_TEST_SUITE_P(AllKernels, SteadyCellKernel, testing::ValuesIn(kKernels),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
