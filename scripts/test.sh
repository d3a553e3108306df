#!/usr/bin/env bash
# Installs what is missing (Debian), builds the library, bridge, tools and
# benchmarks with warnings as errors, and runs every test under CTest; then
# the same suite under the sanitizers and on ARM, bounded fuzzing and a soak.
#   bash scripts/test.sh                        every stage
#   QM_STAGES="default arm" bash scripts/test.sh  some of them
#   QM_JOBS=4 bash scripts/test.sh              fewer parallel jobs
# Stages (each prints a "==== stage NAME" header and its time):
#   default   the suite, plain build (build/ci)
#   sanitize  ASan + UBSan + LSan suite, JVM tests with the runtime preloaded
#   arm       armhf and arm64 cross builds run under qemu-user, 16 KB pages
#   fuzz      every libFuzzer harness for QM_FUZZ_SECONDS (60) each
#   soak      the soak replay under valgrind
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${QM_JOBS:-$(nproc)}

# Debian packages the build and the tests use. The library itself needs
# none of them: OpenCV and libyuv are benchmark peers, libpng and libyuv
# serve md-replay, expat and ffmpeg its tests.
packages=(
  cmake make g++ pkg-config
  googletest libgtest-dev libbenchmark-dev
  libpng-dev libexpat1-dev
  default-jdk-headless junit5
  ffmpeg
  libopencv-dev libyuv-dev
  # the sanitize, arm, fuzz and soak stages
  g++-arm-linux-gnueabihf g++-aarch64-linux-gnu qemu-user binutils
  clang libclang-rt-14-dev valgrind
)

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "== installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# build_and_test DIR [cmake args...]: configure, build and run CTest in DIR.
build_and_test() {
  local dir=$1
  shift
  echo "== $dir"
  cmake -S "$root" -B "$root/$dir" -DQM_WERROR=ON "$@" >/dev/null
  cmake --build "$root/$dir" -j "$jobs"
  (cd "$root/$dir" && ctest --output-on-failure -j "$jobs")
}

install_missing "${packages[@]}"
for stage in ${QM_STAGES:-default sanitize arm fuzz soak}; do
  case $stage in
    default)
      echo "==== stage default: the suite, plain build"
      start=$(date +%s)
      build_and_test build/ci
      echo "==== stage default passed in $(($(date +%s) - start)) s"
      ;;
    sanitize | arm | fuzz | soak) bash "$root/scripts/ci-$stage.sh" ;;
    *)
      echo "unknown stage '$stage' (stages: default sanitize arm fuzz soak)" >&2
      exit 2
      ;;
  esac
done
