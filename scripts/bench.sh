#!/usr/bin/env bash
# Builds the benchmarks (optimised, as the library ships) and runs them on one
# CPU: the Google Benchmark suite, which ends with the summary of ratios that
# bench/README.md records, then the JVM benchmark of the bridge's frame
# natives (bench/jvm), which prints its table and ratios.
#   bash scripts/bench.sh                          the suite, then the JVM benchmark
#   bash scripts/bench.sh --benchmark_filter=half  a subset of the suite, then the JVM one
#   QM_BENCH_JVM=0 bash scripts/bench.sh ...       the suite only
#   QM_BENCH_JVM=only bash scripts/bench.sh        the JVM benchmark only
#   QM_BENCH_JVM_ARGS="--reps 31" bash ...         options of the JVM harness (CameraBench.java)
#   QM_BENCH_CPU=5 bash ...                        the CPU to run on (2)
# Arguments go to the suite (Google Benchmark). The suite needs Google
# Benchmark; OpenCV and libyuv are measured when installed (Debian:
# libbenchmark-dev libopencv-dev libyuv-dev). The JVM benchmark needs a JDK
# (default-jdk-headless), for the bridge and the harness.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build/bench
jvm=${QM_BENCH_JVM:-1}
case $jvm in
  0 | 1) ;;
  only)
    if [ $# -gt 0 ]; then
      echo "QM_BENCH_JVM=only runs no Google Benchmark:" \
        "pass the harness options in QM_BENCH_JVM_ARGS" >&2
      exit 2
    fi
    ;;
  *)
    echo "QM_BENCH_JVM is 0, 1 or only, not '$jvm'" >&2
    exit 2
    ;;
esac
read -r -a jvm_args <<<"${QM_BENCH_JVM_ARGS:-}"

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_BUILD_TESTS=OFF \
  -DQM_BUILD_BRIDGE=ON -DQM_BUILD_TOOLS=OFF -DQM_BUILD_BENCH=ON >/dev/null
# One CPU, so that every figure is single-threaded work and the peers too.
cpu=${QM_BENCH_CPU:-2}
if [ "$jvm" != only ]; then
  cmake --build "$dir" -j "$(nproc)" --target qm_bench
  taskset -c "$cpu" "$dir/bench/qm_bench" --benchmark_min_time=0.5 --benchmark_color=false "$@"
fi
if [ "$jvm" != 0 ]; then
  # Generated when the build has the bridge and a JDK (bench/jvm/CMakeLists.txt).
  launcher=$dir/bench/jvm/camera_bench.sh
  if [ ! -e "$launcher" ]; then
    echo "JVM benchmark not built (no JDK, or the bridge is off): skipped" >&2
    [ "$jvm" = only ] && exit 1
    exit 0
  fi
  cmake --build "$dir" -j "$(nproc)" --target qm_camera_bench
  echo
  echo "==== JVM benchmark: BookRecognizer's frame natives beside the C entry point"
  # The JIT and the collector share the CPU with the harness; its warm-up
  # lets the compiler finish before anything is timed.
  taskset -c "$cpu" sh "$launcher" "${jvm_args[@]}"
fi
