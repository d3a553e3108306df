#!/usr/bin/env bash
# Builds the benchmarks (optimised, as the library ships) and runs them on one
# CPU, then prints the summary of ratios that bench/README.md records.
#   bash scripts/bench.sh                         every benchmark
#   bash scripts/bench.sh --benchmark_filter=half  a subset
# Google Benchmark is needed; OpenCV and libyuv are measured when installed
# (Debian: libbenchmark-dev libopencv-dev libyuv-dev).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build/bench
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_BUILD_TESTS=OFF \
  -DQM_BUILD_BRIDGE=OFF -DQM_BUILD_TOOLS=OFF -DQM_BUILD_BENCH=ON >/dev/null
cmake --build "$dir" -j "$(nproc)" --target qm_bench
# One CPU, so that every figure is single-threaded work and the peers too.
cpu=${QM_BENCH_CPU:-2}
exec taskset -c "$cpu" "$dir/bench/qm_bench" --benchmark_min_time=0.5 --benchmark_color=false "$@"
