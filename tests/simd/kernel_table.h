// Two kernel tables compared entry by entry, each difference named.
#ifndef QM_TESTS_SIMD_KERNEL_TABLE_H_
#define QM_TESTS_SIMD_KERNEL_TABLE_H_

#include <gtest/gtest.h>

#include "simd/kernels.h"

// Compares function addresses, not results, and uses EXPECT so that one mismatch does not hide
// later ones.
inline void expect_same_table(const qm::Kernels& k, const qm::Kernels& expected) {
  // Starts at 0 although units run from 1 to 4: entry 0 must match too, null in the dispatch
  // test's tables.
  for (int unit = 0; unit <= 4; ++unit)
    EXPECT_EQ(k.halfRow[unit], expected.halfRow[unit]) << "half row, unit " << unit;
  EXPECT_EQ(k.refreshCountingChanges, expected.refreshCountingChanges) << "change count";
  EXPECT_EQ(k.sumCellsRows, expected.sumCellsRows) << "cell sums";
  EXPECT_EQ(k.markChanges, expected.markChanges) << "change marks";
}

#endif  // QM_TESTS_SIMD_KERNEL_TABLE_H_
