// The steady detector's cell reading kernels: the plain one, the one the
// machine runs (sum_cells_rows_kernel) and each vector kernel of this target
// give the sums of the model (tests/simd/kernel_models.h) for every step,
// span, count and number of rows the grid can ask for, with and without rows
// ahead to prefetch. Each row is a heap block of its own that ends at the
// last byte the cells read, so a sanitizer build catches a read past it.
#include "steady/grid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "simd/kernel_models.h"

namespace {

using qm::steady::SumCellsRows;

bool always() { return true; }

struct KernelCase {
  const char* name;
  SumCellsRows kernel;
  bool (*runs)();  // whether this CPU has what the kernel needs
};

// Every kernel this target has, the plain one among them.
const KernelCase kKernels[] = {
    {"plain", qm::steady::sum_cells_rows_c, always},
    {"chosen", qm::steady::sum_cells_rows_kernel(), always},
#if QM_SIMD_X86
    {"sse2", qm::steady::sum_cells_rows_sse2, always},
    {"avx2", qm::steady::sum_cells_rows_avx2, qm::cpu_has_avx2},
#endif
#if QM_SIMD_NEON
    {"neon", qm::steady::sum_cells_rows_neon, always},
#endif
};

struct Case {
  int rows;          // rows summed a cell
  int count;         // cells
  int64_t cellStep;  // bytes from one cell to the next (0: span * step, back to back)
  int span;          // bytes summed a cell a row
  int step;          // bytes between two summed bytes
};

// The kernel's sums and the model's over rows of the given bytes (random
// when fill is 0), the sums' slots holding garbage before the call.
void expect_model_sums(SumCellsRows kernel, const Case& c, unsigned char fill, bool ahead,
                       std::mt19937& rng) {
  const int64_t cellStep = c.cellStep ? c.cellStep : int64_t(c.span) * c.step;
  const int64_t bytes = (c.count - 1) * cellStep + int64_t(c.span - 1) * c.step + 1;
  std::vector<std::vector<unsigned char>> rows(size_t(c.rows)), next(size_t(c.rows));
  std::vector<const unsigned char*> at, nextAt;
  for (int k = 0; k < c.rows; ++k) {
    rows[size_t(k)].resize(size_t(bytes));
    for (unsigned char& b : rows[size_t(k)]) b = fill ? fill : static_cast<unsigned char>(rng());
    next[size_t(k)].assign(size_t(bytes), 0);
    at.push_back(rows[size_t(k)].data());
    nextAt.push_back(next[size_t(k)].data());
  }
  std::vector<uint32_t> sums(size_t(c.count));
  for (uint32_t& s : sums) s = rng();
  kernel(at.data(), ahead ? nextAt.data() : nullptr, c.rows, c.count, cellStep, c.span, c.step,
         sums.data());
  EXPECT_EQ(sums, kernel_model::cell_sums(rows, c.count, cellStep, c.span, c.step))
      << "rows " << c.rows << " count " << c.count << " cellStep " << cellStep << " span " << c.span
      << " step " << c.step << " fill " << int(fill) << " ahead " << ahead;
}

class SteadyCellKernel : public testing::TestWithParam<KernelCase> {
 protected:
  void SetUp() override {
    if (!GetParam().runs()) GTEST_SKIP() << "this CPU lacks what " << GetParam().name << " needs";
  }
};

TEST_P(SteadyCellKernel, TheModelsSumsOnRandomRows) {
  std::mt19937 rng(7);
  std::vector<Case> cases;
  // Spans of the grid: 1 (centre pixel), below 8 (small cells), multiples of
  // 8 (the vector kernels' groups), and lengths in between; steps of the
  // luma planes, packed 4:2:2 and BGR/RGB; cells back to back (a count of 4
  // and more reaches the kernels' four-cell steps, 5 and 7 their ends);
  // rows of the working image (4), the guard (2), one, and odd counts.
  for (int span = 1; span <= 72; ++span)
    for (int step : {1, 2, 3})
      for (int count : {1, 3, 4, 5, 7, 64})
        for (int rows : {1, 2, 3, 4}) cases.push_back({rows, count, 0, span, step});
  for (int span : {8, 16, 24, 40, 128, 256, 1024})
    cases.push_back({4, 128, int64_t(span) + 5, span, 1});  // cells wider than their span
  for (int span : {2, 5, 7}) cases.push_back({4, 64, int64_t(span) + 3, span, 1});
  cases.push_back({4, 7, 3, 8, 1});  // spans that overlap
  cases.push_back({3, 9, 2, 5, 1});  // short spans that overlap
  for (size_t i = 0; i < cases.size(); ++i)
    expect_model_sums(GetParam().kernel, cases[i], 0, i % 2 == 1, rng);
}

// All bytes 255 over the longest spans the grid reads (up to 4096 bytes a
// cell) and up to the most rows a cell reads (32): no partial sum in the
// kernel may run out of bits, however the rows and groups are added.
TEST_P(SteadyCellKernel, TheModelsSumsOnFullBytesOverLongSpansAndManyRows) {
  std::mt19937 rng(11);
  const Case cases[] = {
      {4, 8, 0, 1024, 1},  {4, 8, 0, 1032, 1}, {4, 8, 0, 2048, 1},    {4, 4, 0, 4096, 1},
      {4, 2, 0, 4096, 2},  {4, 2, 0, 4096, 3}, {4, 8, 4100, 4096, 1}, {32, 4, 0, 4096, 1},
      {17, 5, 0, 1000, 1}, {32, 9, 0, 24, 1},  {32, 9, 0, 7, 1},      {31, 6, 0, 264, 1},
  };
  for (const Case& c : cases) expect_model_sums(GetParam().kernel, c, 255, true, rng);
}

INSTANTIATE_TEST_SUITE_P(AllKernels, SteadyCellKernel, testing::ValuesIn(kKernels),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
