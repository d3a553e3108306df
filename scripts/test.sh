#!/usr/bin/env bash
# The test command: installs what is missing (Debian), builds the library,
# bridge, tools and benchmarks with warnings as errors, and runs every test
# under CTest; then the same suite under the sanitizers and on ARM, bounded
# fuzzing and a soak. `bash scripts/test.sh --help` prints the stages and the
# variables it reads (usage below).
set -euo pipefail

usage() {
  cat <<'USAGE'
usage: bash scripts/test.sh [--help]

Installs what is missing (Debian: apt-get, as root or through sudo), builds
with warnings as errors and runs every test, stage by stage; each stage
prints "==== stage NAME" and its time, and the first failure ends the run.

stages, in order:
  format    every C and C++ file git lists against .clang-format (clang-format-14)
  default   the suite, plain build (build/ci); the end-to-end suites once more
            at each vector level (plain, sse2, ssse3, avx2); then the main
            job's build (build/ci-replay) and cmake --install of it
  sanitize  ASan + UBSan + LSan suite (build/rel-asan), JVM tests with the
            runtime preloaded, the bridge under TSan (build/rel-tsan), and the
            static library under clang with the sanitizers in CMAKE_CXX_FLAGS
            (build/rel-asan-flags)
  arm       armhf (no NEON), armv7-neon and arm64 cross builds run under
            qemu-user, the end-to-end suites at each vector level; 16 KB pages
  fuzz      every libFuzzer harness for QM_FUZZ_SECONDS each (build/rel-fuzz)
  soak      the soak replay under valgrind (build/rel-soak)

variables:
  QM_STAGES                the stages to run, in that order
                           (default: "format default sanitize arm fuzz soak")
  QM_JOBS                  parallel build and test jobs (default: nproc)
  QM_ARM_TARGETS           arm: the targets (default: "armhf armv7-neon arm64")
  QM_FUZZ_SECONDS          fuzz: seconds a harness (default: 60)
  QM_SOAK_SANITIZE_FRAMES  sanitize: frames of the soak under LSan (default: 100000)
  QM_SOAK_VALGRIND_FRAMES  soak: frames under valgrind (default: 20000)
  QM_CLANG_FORMAT          format: the clang-format program (default: clang-format-14)
  CI                       "true": a test whose prerequisite is missing fails,
                           at configure or when it runs, instead of being
                           skipped (.ci/run runs under CI=true)

examples:
  QM_STAGES=default bash scripts/test.sh             the quick run
  QM_STAGES="format default" QM_JOBS=4 bash scripts/test.sh
  cmake --workflow --preset dev                      the library and unit tests only
USAGE
}

# The only argument is --help (or -h); the stages are picked by QM_STAGES.
if [ $# -eq 1 ] && { [ "$1" = --help ] || [ "$1" = -h ]; }; then
  usage
  exit 0
fi
if [ $# -gt 0 ]; then
  echo "test.sh: unknown argument '$1'" >&2
  usage >&2
  exit 2
fi

stages=${QM_STAGES:-format default sanitize arm fuzz soak}
for stage in $stages; do
  case $stage in
    format | default | sanitize | arm | fuzz | soak) ;;
    *)
      echo "test.sh: unknown stage '$stage' in QM_STAGES (stages: format default sanitize arm fuzz soak)" >&2
      exit 2
      ;;
  esac
done

source "$(dirname "$0")/ci-lib.sh"      # root, jobs, the stage helpers, main_job_build
source "$root/scripts/install-lib.sh"  # install_missing
cd "$root"

# Debian packages the build and the tests use. The library itself needs
# none of them: OpenCV and libyuv are benchmark peers, libpng, libyuv and
# FFmpeg's libraries (recordings) serve md-replay, expat and ffmpeg its
# tests, chromium and nodejs the check of its report pages in a browser;
# git lists the files the format stage checks.
packages=(
  cmake make g++ pkg-config
  git clang-format-14
  googletest libgtest-dev libbenchmark-dev
  libpng-dev libexpat1-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  default-jdk-headless junit5
  ffmpeg chromium nodejs
  python3 python3-distributed  # scripts/fleet.py (md-replay's corpus on Dask) and its test
  libopencv-dev libyuv-dev
  # md-clips' printed pages: a manual's PDF and the tool that renders it
  poppler-utils bzip2-doc
  # the sanitize, arm, fuzz and soak stages
  g++-arm-linux-gnueabihf g++-aarch64-linux-gnu qemu-user binutils
  clang valgrind
)

install_missing "${packages[@]}"
# clang's sanitizer and libFuzzer runtimes (the sanitize and fuzz stages) come
# in a package named after its major version (Debian 12: clang 14,
# libclang-rt-14-dev), so that name is read from the installed clang.
clang_version=$(clang -dumpversion)
install_missing "libclang-rt-${clang_version%%.*}-dev"
for stage in $stages; do
  case $stage in
    default)
      stage_begin default "the suite, plain build"
      configure_and_build build/ci
      run_ctest build/ci
      # What a user does after the main job: install its build.
      echo "== the main job's build (build/ci-replay), then cmake --install of it"
      main_job_build build/ci-replay >/dev/null
      rm -rf "$root/build/ci-replay/prefix"
      cmake --install build/ci-replay --prefix "$root/build/ci-replay/prefix" >/dev/null
      echo "installed: $(cd "$root/build/ci-replay/prefix" && find . -type f | wc -l) files"
      stage_end
      ;;
    *) bash "$root/scripts/ci-$stage.sh" ;;
  esac
done
