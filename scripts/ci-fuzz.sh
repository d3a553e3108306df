#!/usr/bin/env bash
# Bounded fuzzing: every libFuzzer harness (clang, ASan + UBSan) for
# QM_FUZZ_SECONDS each (60 by default), starting from the seed corpus in
# fuzz/corpus/<harness>/ plus what earlier runs here found. A crash, leak or
# broken invariant fails the stage; the input is kept in build/rel-fuzz/
# artifacts/ and belongs, once fixed, in the seed corpus (corpus_test replays it).
set -euo pipefail
source "$(dirname "$0")/ci-lib.sh"

seconds=${QM_FUZZ_SECONDS:-60}
stage_begin fuzz "libFuzzer harnesses, ${seconds} s each"
dir=build/rel-fuzz
CC=clang CXX=clang++ configure_and_build "$dir" -DQM_BUILD_FUZZ=ON -DQM_BUILD_TESTS=OFF \
  -DQM_BUILD_BRIDGE=OFF -DQM_BUILD_TOOLS=OFF -DQM_BUILD_BENCH=OFF
mkdir -p "$root/$dir/artifacts"
total=0
while read -r harness; do
  [ -n "$harness" ] || continue
  name=${harness%_fuzz}
  work="$root/$dir/corpus/$name"
  mkdir -p "$work"
  log="$root/$dir/$harness.log"
  echo "== $harness"
  if ! "$root/$dir/fuzz/$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$root/$dir/artifacts/$name-" \
       "$work" "$root/fuzz/corpus/$name" >"$log" 2>&1; then
    grep -vE '^(#[0-9]|INFO:)' "$log" | tail -60
    echo "$harness failed; the input is in $dir/artifacts/" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  echo "$harness: $runs runs ($rate a second), no crash"
  total=$((total + runs))
done <"$root/$dir/fuzz/fuzzers.txt"
echo "fuzz: $total runs in all"
stage_end
