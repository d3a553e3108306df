#!/usr/bin/env bash
# Installs what is missing (Debian), builds the library, bridge, tools and
# benchmarks with warnings as errors, and runs every test under CTest.
#   bash scripts/test.sh            the whole suite
#   QM_JOBS=4 bash scripts/test.sh  fewer parallel jobs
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
build_and_test build/ci
