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
#   QM_BENCH_CPU=5 bash ...                        the CPU to run on (by default the last
#                                                  one this process may run on)
#   QM_JOBS=2 bash ...                             fewer parallel build jobs
# Arguments go to the suite (Google Benchmark). Installs what is missing
# (Debian): for the suite Google Benchmark and its peers OpenCV and libyuv
# (libbenchmark-dev libopencv-dev libyuv-dev), for the JVM benchmark a JDK
# (default-jdk-headless). The build takes the compiler's warnings as they come
# (no -Werror): a benchmark run measures, and the test command is the one
# that holds the code to warnings as errors.
set -euo pipefail
source "$(dirname "$0")/ci-lib.sh"      # root, jobs, cmake_configure, cmake_build
source "$root/scripts/install-lib.sh"  # install_missing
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

# One CPU, so that every figure is single-threaded work and the peers too.
# By default the last CPU in this process's affinity list ("0-3,6": 6), which
# exists on any machine or container and is seldom the one that takes the
# interrupts; checked before anything is built.
allowed=$(taskset -pc $$)
allowed=${allowed##*: }
cpu=${QM_BENCH_CPU:-${allowed##*[,-]}}
if ! taskset -c "$cpu" true 2>/dev/null; then
  echo "QM_BENCH_CPU=$cpu: not a CPU this process may run on (it may use $allowed)" >&2
  exit 2
fi
echo "== benchmarks on CPU $cpu"

packages=(cmake make g++)
[ "$jvm" = only ] || packages+=(libbenchmark-dev libopencv-dev libyuv-dev)
[ "$jvm" = 0 ] || packages+=(default-jdk-headless)
install_missing "${packages[@]}"

cmake_configure "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_BUILD_TESTS=OFF \
  -DQM_BUILD_BRIDGE=ON -DQM_BUILD_TOOLS=OFF -DQM_BUILD_BENCH=ON
if [ "$jvm" != only ]; then
  cmake_build "$dir" qm_bench
  taskset -c "$cpu" "$root/$dir/bench/qm_bench" --benchmark_min_time=0.5 --benchmark_color=false "$@"
fi
if [ "$jvm" != 0 ]; then
  # Generated when the build has the bridge and a JDK (bench/jvm/CMakeLists.txt).
  launcher=$root/$dir/bench/jvm/camera_bench.sh
  if [ ! -e "$launcher" ]; then
    echo "JVM benchmark not built (no JDK, or the bridge is off): skipped" >&2
    [ "$jvm" = only ] && exit 1
    exit 0
  fi
  cmake_build "$dir" qm_camera_bench
  echo
  echo "==== JVM benchmark: BookRecognizer's frame natives beside the C entry point"
  # The JIT and the collector share the CPU with the harness; its warm-up
  # lets the compiler finish before anything is timed.
  taskset -c "$cpu" sh "$launcher" "${jvm_args[@]}"
fi
