#!/usr/bin/env bash
# The library's main job on the command line: installs what is missing
# (Debian), builds md-replay (Release) and replays the bundled sample clip
# through the detector, writing the report to out/replay.
#   bash scripts/replay.sh                  the sample clip
#   bash scripts/replay.sh clip.y4m --ocr   any md-replay arguments instead
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/replay-demo
out=out/replay

packages=(cmake make g++ libpng-dev libyuv-dev)

source "$root/scripts/install-lib.sh"

install_missing "${packages[@]}"
echo "== building md-replay in build/replay-demo"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=OFF \
  -DQM_BUILD_BRIDGE=OFF -DQM_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target md-replay >/dev/null
tool=$build/tools/md-replay
[ -x "$tool" ] || { echo "md-replay was not built (see the cmake messages above)" >&2; exit 1; }

# Other arguments run from the caller's directory, so relative paths hold.
if [ $# -gt 0 ]; then
  exec "$tool" "$@"
fi
cd "$root"
echo "== replaying the bundled sample clip"
"$tool" --out "$out" --log "$out/frames.csv" --stages
echo "== open $root/$out/index.html"
