#!/usr/bin/env bash
# The whole suite cross-built with Debian's compilers for 32-bit ARMv7
# hard-float (char unsigned, 4-byte pointers, as on the phones) twice, as
# Debian's armhf without NEON (the plain kernels) and as ARMv7-A with NEON
# (armv7-neon: the vector kernels of Android's armeabi-v7a), and for 64-bit
# ARM (NEON), run under qemu-user. With NEON the suites that run once a vector
# level must include the neon level, so that a toolchain that lost the flag
# cannot pass on plain kernels. The bridge comes along (it needs only jni.h,
# the same for every Linux target) with its stand-in-VM tests; the tools and
# benchmarks stay out, their libraries exist for the host only. On arm64 the
# shared libraries must carry 16 KB-aligned LOAD segments, as Android 15
# requires.
#   bash scripts/ci-arm.sh                 every target
#   QM_ARM_TARGETS=armv7-neon bash ...     some of them (armhf armv7-neon arm64)
set -euo pipefail
source "$(dirname "$0")/ci-lib.sh"

# check_16k_pages LIB: every LOAD segment aligned to 0x4000 or more.
check_16k_pages() {
  local lib=$1 aligns align
  aligns=$(readelf -lW "$lib" | awk '$1 == "LOAD" { print $NF }')
  if [ -z "$aligns" ]; then
    echo "$lib: no LOAD segments" >&2
    return 1
  fi
  for align in $aligns; do
    if (( align < 0x4000 )); then
      echo "$lib: a LOAD segment is aligned to $align, below 16 KB (0x4000)" >&2
      return 1
    fi
  done
  echo "$lib: LOAD segments aligned to" $aligns
}

# expect_levels DIR LEVELS: the vector levels DIR's suites run at, exactly.
expect_levels() {
  local dir=$1 want=$2 got
  got=$(cd "$root/$dir" && ctest -N | sed -n 's/^ *Test *#[0-9]*: dispatch_test@//p' | paste -sd ' ')
  if [ "$got" != "$want" ]; then
    echo "$dir: the suites run at levels '$got', expected '$want'" >&2
    return 1
  fi
  echo "$dir: vector levels $got"
}

stage_begin arm "ARMv7 (with and without NEON) and ARM64 suites under qemu-user"
for target in ${QM_ARM_TARGETS:-armhf armv7-neon arm64}; do
  dir=build/rel-$target
  echo "== $dir"
  configure_and_build "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$target.cmake" \
    -DQM_GTEST_SOURCE_DIR=/usr/src/googletest \
    -DQM_BUILD_BRIDGE=ON -DQM_BUILD_TOOLS=OFF -DQM_BUILD_BENCH=OFF
  if [ "$target" = armhf ]; then expect_levels "$dir" plain; else expect_levels "$dir" "plain neon"; fi
  run_ctest "$dir"
  if [ "$target" = arm64 ]; then
    for lib in "$root/$dir/src/libqmmotion.so" "$root/$dir"/bridge/libmd_android.so; do
      [ -e "$lib" ] && check_16k_pages "$lib"
    done
  fi
done
stage_end
