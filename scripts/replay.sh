#!/usr/bin/env bash
# The library's main job on the command line: installs what is missing
# (Debian), builds md-replay (Release) and replays the bundled sample clip
# through the detector, writing the report to out/replay.
#   bash scripts/replay.sh                  the sample clip
#   bash scripts/replay.sh clip.y4m --ocr   any md-replay arguments instead
#   QM_JOBS=2 bash scripts/replay.sh        fewer parallel build jobs
# The build takes the compiler's warnings as they come (no -Werror): this is
# a user's tool run, and a warning from a newer compiler than the one the
# test command checks with must not stop it.
set -euo pipefail
source "$(dirname "$0")/ci-lib.sh"      # root, jobs, cmake_configure, cmake_build
source "$root/scripts/install-lib.sh"  # install_missing
dir=build/replay-demo
out=out/replay

install_missing cmake make g++ libpng-dev libyuv-dev
echo "== building md-replay in $dir"
cmake_configure "$dir" -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=OFF \
  -DQM_BUILD_BRIDGE=OFF -DQM_BUILD_BENCH=OFF
if ! cmake_build "$dir" md-replay >/dev/null; then
  echo "md-replay was not built: see the errors above (it needs libpng and libyuv)" >&2
  exit 1
fi
tool=$root/$dir/tools/md-replay

# Other arguments run from the caller's directory, so relative paths hold.
if [ $# -gt 0 ]; then
  exec "$tool" "$@"
fi
cd "$root"
echo "== replaying the bundled sample clip"
"$tool" --out "$out" --log "$out/frames.csv" --stages
echo "== open $root/$out/index.html"
