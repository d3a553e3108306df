#!/usr/bin/env bash
# Bounded fuzzing: every libFuzzer harness (clang, ASan + UBSan) for
# QM_FUZZ_SECONDS each (60 by default), as many at once as there are jobs,
# starting from the seed corpus in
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

# run_harness HARNESS: one harness for its seconds, its output in its log and
# its exit status in the log's .status file.
run_harness() {
  local harness=$1 name=${1%_fuzz}
  local work="$root/$dir/corpus/$name" log="$root/$dir/$1.log" status=0
  mkdir -p "$work"
  "$root/$dir/fuzz/$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$root/$dir/artifacts/$name-" \
    "$work" "$root/fuzz/corpus/$name" >"$log" 2>&1 || status=$?
  echo "$status" >"$log.status"
}

# The harnesses run side by side, one a job (each fuzzes on one thread), so
# that the stage takes their time over the jobs rather than their sum.
harnesses=()
if [ -s "$root/$dir/fuzz/fuzzers.txt" ]; then
  mapfile -t harnesses < <(grep -v '^$' "$root/$dir/fuzz/fuzzers.txt")
fi
if [ ${#harnesses[@]} -eq 0 ]; then
  echo "fuzz: $dir built no harness ($dir/fuzz/fuzzers.txt lists none)" >&2
  exit 1
fi
# A harness in fuzz/ that was not built lacks what it needs (libyuv for the
# tool's readers, FFmpeg's libraries for recordings) or was never added to
# fuzz/CMakeLists.txt: under CI that fails the stage, elsewhere it is
# skipped, saying so.
for source in "$root"/fuzz/*_fuzz.cpp; do
  harness=$(basename "$source" .cpp)
  if [[ " ${harnesses[*]} " != *" $harness "* ]]; then
    if [ "${CI:-}" = true ]; then
      echo "fuzz: $harness was not built: its libraries are missing, or fuzz/CMakeLists.txt lacks it" >&2
      exit 1
    fi
    echo "== $harness: not built (its libraries are missing, or fuzz/CMakeLists.txt lacks it): skipped"
  fi
done
# At most 6 at once: each may take up to its 2 GB memory limit.
at_once=$((jobs < 6 ? jobs : 6))
running=0
for harness in "${harnesses[@]}"; do
  if [ "$running" -ge "$at_once" ]; then
    wait -n
    running=$((running - 1))
  fi
  echo "== $harness"
  run_harness "$harness" &
  running=$((running + 1))
done
wait

total=0
failed=0
for harness in "${harnesses[@]}"; do
  log="$root/$dir/$harness.log"
  if [ "$(cat "$log.status")" != 0 ]; then
    grep -vE '^(#[0-9]|INFO:)' "$log" | tail -60
    echo "$harness failed; the input is in $dir/artifacts/" >&2
    failed=1
    continue
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  echo "$harness: $runs runs ($rate a second), no crash"
  total=$((total + runs))
done
[ "$failed" = 0 ] || exit 1
echo "fuzz: $total runs in all"
stage_end
