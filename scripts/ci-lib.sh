# Sourced by scripts/test.sh and its stage scripts (scripts/ci-*.sh): the root, the job
# count, a header line per stage and its time at the end.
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

# configure_and_build DIR [cmake args...]: a build with warnings as errors.
configure_and_build() {
  local dir=$1
  shift
  cmake -S "$root" -B "$root/$dir" -DQM_WERROR=ON "$@" >/dev/null
  cmake --build "$root/$dir" -j "$jobs"
}

# run_ctest DIR [ctest args...]: the suite in DIR, failures shown in full.
run_ctest() {
  local dir=$1
  shift
  (cd "$root/$dir" && ctest --output-on-failure -j "$jobs" "$@")
}
