#!/usr/bin/env bash
# The library's main job on the command line: installs what is missing
# (Debian), builds md-replay and the library (Release; `cmake --install
# build/replay-demo` installs them), replays the bundled clips through both
# detectors side by side against their marked pages (out/compare), replays
# the sample clip through the exact detector, writing the report to
# out/replay, then sweeps settings on it and on the hard clip against their
# marked pages (out/sweep, out/sweep-hard).
#   bash scripts/replay.sh                  both detectors, the sample clip, the sweeps
#   bash scripts/replay.sh clip.y4m --ocr   any md-replay arguments instead
#   QM_JOBS=2 bash scripts/replay.sh        fewer parallel build jobs
# The build takes the compiler's warnings as they come (no -Werror): this is
# a user's tool run, and a warning from a newer compiler than the one the
# test command checks with must not stop it.
set -euo pipefail
source "$(dirname "$0")/ci-lib.sh"      # root, jobs, main_job_build
source "$root/scripts/install-lib.sh"  # install_missing
dir=build/replay-demo
out=out/replay
clips=out/clips

# FFmpeg's libraries let md-replay read recordings (MP4, MOV, MKV, ...).
install_missing cmake make g++ pkg-config libpng-dev libyuv-dev \
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
echo "== building md-replay and the library in $dir"
if ! main_job_build "$dir" >/dev/null; then
  echo "md-replay was not built: see the errors above (it needs libpng and libyuv)" >&2
  exit 1
fi
tool=$root/$dir/tools/md-replay

# Other arguments run from the caller's directory, so relative paths hold.
if [ $# -gt 0 ]; then
  exec "$tool" "$@"
fi
cd "$root"
echo "== both detectors side by side on the bundled clips, scored against their marked pages"
"$tool" --compare --out out/compare
echo "== replaying the bundled sample clip"
"$tool" --out "$out" --log "$out/frames.csv" --stages
echo "== sweeping max-thr and send-wait on it, scored against its marked pages"
mkdir -p "$clips"
"$tool" --write-sample "$clips/sample.y4m"
"$tool" --write-sample "$clips/hard.y4m" --clip hard
"$tool" --truth "$clips/sample.truth" --thresholds 20,0 \
  --sweep max-thr=50:500:50,send-wait=0:3000:500 --out out/sweep
echo "== sweeping four settings on the hard clip"
"$tool" --clip hard --truth "$clips/hard.truth" \
  --sweep min-thr=10:130:20,max-thr=50:350:50,compare-interval=0:200:100,send-wait=1000:2000:500 \
  --out out/sweep-hard | sed -n '/^best/,$p'
echo "== open $root/out/compare/index.html (both detectors side by side: which to pick and why),"
echo "   $root/$out/index.html, $root/out/sweep/index.html and $root/out/sweep-hard/index.html"
# The docs call the tool by name: say where it is and how the name finds it.
echo "== md-replay is $tool; for the docs' commands, which call it by name:"
echo "     export PATH=\"$root/$dir/tools:\$PATH\""
echo "   or install it: cmake --install $root/$dir --prefix ~/.local  (md-replay in ~/.local/bin)"
