#!/usr/bin/env bash
# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer (the
# first report ends the test), with LeakSanitizer on and the soak replay at
# QM_SOAK_SANITIZE_FRAMES frames; then the JVM bridge tests against the
# sanitized libmd_android.so, the sanitizer runtime preloaded into java; then
# the bridge's stand-in-VM tests (its lock among them) under ThreadSanitizer.
set -euo pipefail
source "$(dirname "$0")/ci-lib.sh"

export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

stage_begin sanitize "ASan + UBSan + LSan suite, JVM bridge tests with the sanitizers preloaded, TSan bridge tests"
dir=build/rel-asan
configure_and_build "$dir" -DQM_SANITIZE=ON -DQM_BUILD_BENCH=OFF \
  -DQM_SOAK_FRAMES="${QM_SOAK_SANITIZE_FRAMES:-100000}"
run_ctest "$dir"

# The JVM cannot start a sanitizer itself: java is not instrumented, so the
# runtime must come first in the process (LD_PRELOAD). The JVM uses SEGV for
# its own null checks and safepoints (handle_segv=0), and leaves memory
# to the end of the process on purpose (detect_leaks=0).
lib="$root/$dir/bridge/libmd_android.so"
if [ ! -e "$lib" ]; then
  echo "== JVM bridge tests: no sanitized libmd_android.so (bridge not built): skipped"
else
  # The JVM tests as CTest runs them in a plain build of the bridge, pointed
  # at the sanitized library instead.
  plain=build/rel-jvm
  configure_and_build "$plain" -DQM_BUILD_TOOLS=OFF -DQM_BUILD_BENCH=OFF
  mapfile -t commands < <(cd "$root/$plain" && ctest -N -V -R '^jvm_' |
                          sed -n 's/^[0-9]*: Test command: //p')
  if [ ${#commands[@]} -eq 0 ]; then
    echo "== JVM bridge tests: none registered (no JDK or JUnit 5): skipped"
  fi
  runtime=$(gcc -print-file-name=libasan.so)
  for command in "${commands[@]}"; do
    command=${command//"$root/$plain/bridge"/"$root/$dir/bridge"}
    name=$(sed -n 's/.*--select-class" "\([^"]*\)".*/\1/p' <<<"$command")
    name=${name##*.}
    echo "== JVM under the sanitizers: $name"
    log="$root/$dir/jvm-$name.log"
    if ! (cd "$root/$dir" && LD_PRELOAD="$runtime" \
          ASAN_OPTIONS=handle_segv=0:detect_leaks=0:allow_user_segv_handler=1:use_sigaltstack=0 \
          eval "$command") >"$log" 2>&1 ||
       grep -qE 'WARNING in native method|FATAL ERROR|ERROR: AddressSanitizer|runtime error' "$log"; then
      cat "$log"
      echo "JVM test $name failed under the sanitizers" >&2
      exit 1
    fi
    grep -E 'tests (successful|failed)' "$log" | tr -d '[]' | tr -s ' ' | tr '\n' ' '
    echo
  done
fi

# The bridge's lock under ThreadSanitizer: every native at once from many
# threads over a stand-in VM that shares nothing else.
tsan=build/rel-tsan
echo "== bridge tests under ThreadSanitizer ($tsan)"
cmake -S "$root" -B "$root/$tsan" -DQM_WERROR=ON -DQM_TSAN=ON -DQM_BUILD_TOOLS=OFF \
  -DQM_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/$tsan" -j "$jobs" --target md_android_test md_android_threads_test
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_ctest "$tsan" -R '^md_android_(test|threads_test)$'
stage_end
