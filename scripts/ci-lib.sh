# shellcheck shell=bash
# Sourced by scripts/test.sh and its stage scripts (scripts/ci-*.sh), and by
# scripts/replay.sh and scripts/bench.sh: the root, the job count, a header
# line per stage and its time at the end, the CMake steps, and the main job's
# build.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${QM_JOBS:-$(nproc)}

# stage_begin NAME TEXT: prints the stage's header and starts its clock.
stage_begin() {
  stage_name=$1
  stage_start=$(date +%s)
  echo "==== stage $1: $2"
}

# stage_end: prints how long the stage took.
stage_end() {
  echo "==== stage $stage_name passed in $(($(date +%s) - stage_start)) s"
}

# cmake_configure DIR [cmake args...]: configures the build tree DIR (under
# the root) from the root's CMakeLists.txt; only warnings and errors show.
cmake_configure() {
  local dir=$1
  shift
  cmake -S "$root" -B "$root/$dir" "$@" >/dev/null
}

# cmake_build DIR [target...]: builds every target of DIR, or the ones named,
# with $jobs jobs.
cmake_build() {
  local dir=$1
  shift
  if [ $# -gt 0 ]; then
    cmake --build "$root/$dir" -j "$jobs" --target "$@"
  else
    cmake --build "$root/$dir" -j "$jobs"
  fi
}

# configure_and_build DIR [cmake args...] [-- target...]: a build with
# warnings as errors, of every target or of those after "--".
configure_and_build() {
  local dir=$1 args=()
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    args+=("$1")
    shift
  done
  if [ $# -gt 0 ]; then shift; fi
  cmake_configure "$dir" -DQM_WERROR=ON "${args[@]}"
  cmake_build "$dir" "$@"
}

# run_ctest DIR [ctest args...]: the suite in DIR, failures shown in full.
run_ctest() {
  local dir=$1
  shift
  (cd "$root/$dir" && ctest --output-on-failure -j "$jobs" "$@")
}

# main_job_build DIR: the build of the main job (scripts/replay.sh) in DIR:
# md-replay, optimised, and the two libraries, so that `cmake --install DIR`
# finds everything its rules install (the tool, the libraries, the headers
# and package files); the compiler's warnings as they come. The test command
# builds it once more and installs it.
main_job_build() {
  local dir=$1
  cmake_configure "$dir" -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=OFF \
    -DQM_BUILD_BRIDGE=OFF -DQM_BUILD_BENCH=OFF
  cmake_build "$dir" md-replay qmmotion qmmotion_static
}
