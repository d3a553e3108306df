#!/usr/bin/env bash
# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer (the
# first report ends the test), with LeakSanitizer on and the soak replay at
# QM_SOAK_SANITIZE_FRAMES frames, but the steady detector's quality test
# (label quality: its clips take minutes to write under the sanitizers, and
# its scores are the plain build's); then the JVM bridge tests against the
# sanitized libmd_android.so, the sanitizer runtime preloaded into java; then
# the bridge's stand-in-VM tests (its lock among them) under ThreadSanitizer;
# then the static library built with the sanitizers in CMAKE_CXX_FLAGS.
set -euo pipefail
source "$(dirname "$0")/ci-lib.sh"

export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

stage_begin sanitize "ASan + UBSan + LSan suite, JVM bridge tests with the sanitizers preloaded, TSan bridge tests, the static library with the sanitizers in CMAKE_CXX_FLAGS"
dir=build/rel-asan
configure_and_build "$dir" -DQM_SANITIZE=ON -DQM_BUILD_BENCH=OFF \
  -DQM_SOAK_FRAMES="${QM_SOAK_SANITIZE_FRAMES:-100000}"
run_ctest "$dir" -LE '^(jvm-sanitized|quality)$'

# The JVM tests of the sanitized build carry the label jvm-sanitized: CTest
# runs each in a VM with the ASan runtime of the compiler that built the
# library preloaded, and fails it on a JNI warning, a VM crash or a sanitizer
# report (tests/bridge/CMakeLists.txt). One at a time, each with its log.
mapfile -t jvm_tests < <(cd "$root/$dir" && ctest -N -L jvm-sanitized |
                         sed -n 's/^ *Test *#[0-9]*: //p')
if [ ${#jvm_tests[@]} -eq 0 ]; then
  # Configure has said which of them is missing (tests/bridge/CMakeLists.txt).
  if [ "${CI:-}" = true ]; then
    echo "JVM bridge tests: none in $dir (no bridge, JDK, JUnit 5 or shared ASan runtime)" >&2
    exit 1
  fi
  echo "== JVM bridge tests: none in $dir (no bridge, JDK, JUnit 5 or shared ASan runtime): skipped"
fi
for test in "${jvm_tests[@]}"; do
  echo "== JVM under the sanitizers: $test"
  log="$root/$dir/$test.log"
  if ! run_ctest "$dir" -R "^$test\$" -V >"$log" 2>&1; then
    cat "$log"
    echo "JVM test $test failed under the sanitizers" >&2
    exit 1
  fi
  # JUnit's summary ("[ 12 tests successful ]", "[ 0 tests failed ]") on one line.
  sed -n 's/^[0-9]*: \[ *\([0-9]* tests \(successful\|failed\)\) *\]$/\1/p' "$log" | paste -sd ' '
done

# The bridge's lock under ThreadSanitizer: every native at once from many
# threads over a stand-in VM that shares nothing else.
tsan=build/rel-tsan
echo "== bridge tests under ThreadSanitizer ($tsan)"
configure_and_build "$tsan" -DQM_TSAN=ON -DQM_BUILD_TOOLS=OFF -DQM_BUILD_BENCH=OFF \
  -- md_android_test md_android_threads_test md_steady_threads_test
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_ctest "$tsan" -R '^md_(android_(test|threads_test)|steady_threads_test)$'

# The sanitizers as most builds pass them, in CMAKE_C_FLAGS and
# CMAKE_CXX_FLAGS, with clang: its driver adds the sanitizer runtimes to any
# link it runs, the static library's one-object step included, unless that
# step leaves the flags out (src/CMakeLists.txt). The archive must define no
# runtime name, and programs linked with it and the runtime (C, C++ with C++
# names of its own, a suite) must link and run.
flagged=build/rel-asan-flags
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all"
echo "== the static library under clang, '$sanitizers' in CMAKE_CXX_FLAGS ($flagged)"
CC=clang CXX=clang++ configure_and_build "$flagged" -DCMAKE_C_FLAGS="$sanitizers" \
  -DCMAKE_CXX_FLAGS="$sanitizers" -DQM_BUILD_TOOLS=OFF -DQM_BUILD_BRIDGE=OFF -DQM_BUILD_BENCH=OFF \
  -- own_names_test c_header_test frame_test
runtime_names=$(nm -g --defined-only "$root/$flagged/src/libqmmotion.a" | awk '$3 ~ /^__(asan|ubsan|sanitizer|lsan)_/ { print $3 }')
if [ -n "$runtime_names" ]; then
  echo "$flagged/src/libqmmotion.a defines $(echo "$runtime_names" | wc -l) names of the sanitizer runtimes:" >&2
  echo "$runtime_names" | head -5 >&2
  exit 1
fi
run_ctest "$flagged" -R '^(own_names_test|c_header_test|frame_test)$'
stage_end
