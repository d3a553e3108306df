#!/usr/bin/env bash
# The soak replay under valgrind: QM_SOAK_VALGRIND_FRAMES frames (20000 by
# default) with initialisation and release every thousand; any leaked or
# invalid byte fails it. (The sanitize stage runs a longer soak under LSan.)
set -euo pipefail
source "$(dirname "$0")/ci-lib.sh"

frames=${QM_SOAK_VALGRIND_FRAMES:-20000}
stage_begin soak "soak replay of $frames frames under valgrind"
dir=build/rel-soak
configure_and_build "$dir" -DQM_BUILD_BRIDGE=OFF -DQM_BUILD_TOOLS=OFF -DQM_BUILD_BENCH=OFF \
  -- qm_soak
GLIBC_TUNABLES=glibc.malloc.tcache_count=0 valgrind --leak-check=full --show-leak-kinds=all \
  --errors-for-leak-kinds=all --error-exitcode=1 -q "$root/$dir/tests/soak/qm_soak" "$frames"
stage_end
