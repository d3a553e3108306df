#!/usr/bin/env bash
# Installs what is missing (Debian), builds the library, bridge, tools and
# benchmarks with warnings as errors, and runs every test under CTest; then
# the same suite under the sanitizers and on ARM, bounded fuzzing and a soak.
#   bash scripts/test.sh                        every stage
#   QM_STAGES="default arm" bash scripts/test.sh  some of them
#   QM_JOBS=4 bash scripts/test.sh              fewer parallel jobs
# Stages (each prints a "==== stage NAME" header and its time):
#   format    every C and C++ file against .clang-format (clang-format-14)
#   default   the suite, plain build (build/ci); the end-to-end suites once
#             more at each vector level (plain, sse2, ssse3, avx2)
#   sanitize  ASan + UBSan + LSan suite, JVM tests with the runtime preloaded
#   arm       armhf (no NEON), armv7-neon (ARMv7-A with NEON, as armeabi-v7a)
#             and arm64 cross builds run under qemu-user, the end-to-end
#             suites at each vector level (plain, neon); 16 KB pages
#   fuzz      every libFuzzer harness for QM_FUZZ_SECONDS (60) each
#   soak      the soak replay under valgrind
set -euo pipefail
source "$(dirname "$0")/ci-lib.sh"      # root, jobs, the stage helpers
source "$root/scripts/install-lib.sh"  # install_missing
cd "$root"

# Debian packages the build and the tests use. The library itself needs
# none of them: OpenCV and libyuv are benchmark peers, libpng, libyuv and
# FFmpeg's libraries (recordings) serve md-replay, expat and ffmpeg its
# tests, chromium and nodejs the check of its report pages in a browser.
packages=(
  cmake make g++ pkg-config
  clang-format-14
  googletest libgtest-dev libbenchmark-dev
  libpng-dev libexpat1-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  default-jdk-headless junit5
  ffmpeg chromium nodejs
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
for stage in ${QM_STAGES:-format default sanitize arm fuzz soak}; do
  case $stage in
    default)
      stage_begin default "the suite, plain build"
      configure_and_build build/ci
      run_ctest build/ci
      stage_end
      ;;
    format | sanitize | arm | fuzz | soak) bash "$root/scripts/ci-$stage.sh" ;;
    *)
      echo "unknown stage '$stage' (stages: format default sanitize arm fuzz soak)" >&2
      exit 2
      ;;
  esac
done
