#!/usr/bin/env bash
# The report pages in a real browser: md-replay writes a replay's report (the
# sample clip with its marked pages), a sweep's (the hard clip), a steady
# replay's and a steady corpus sweep's (both clips), and
# check_report.mjs loads each index.html in headless Chromium. Screenshots
# go beside the reports.
#   check_reports.sh MD_REPLAY OUT_DIR
# Without chromium or node it skips (exit 77), except under CI, where the
# test command has installed both and their absence is a failure.
set -euo pipefail
tool=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)

chromium=$(command -v chromium || command -v chromium-browser || true)
node=$(command -v node || command -v nodejs || true)
if [ -z "$chromium" ] || [ -z "$node" ]; then
  echo "needs chromium and node (Debian: chromium nodejs), not found"
  if [ "${CI:-}" = true ]; then exit 1; fi
  echo "skipped"
  exit 77
fi

rm -rf "$out"
mkdir -p "$out"
"$tool" --write-sample "$out/sample.y4m" >/dev/null
"$tool" --write-sample "$out/hard.y4m" --clip hard >/dev/null
"$tool" "$out/sample.y4m" --truth "$out/sample.truth" --stages --out "$out/replay" >/dev/null
"$tool" "$out/hard.y4m" --truth "$out/hard.truth" \
  --sweep min-thr=20:100:20,max-thr=100:300:50,send-wait=1000:2000:500 \
  --out "$out/sweep" >/dev/null
# The steady detector's replay, and a corpus of both clips swept with it.
"$tool" --steady --clip hard --truth "$out/hard.truth" --out "$out/steady" >/dev/null
printf 'sample.y4m sample.truth\nhard.y4m hard.truth\n' >"$out/corpus.txt"
"$tool" --steady --corpus "$out/corpus.txt" --sweep guard=0:1:1,hand=0:1:1,settle-ms=150:450:300 \
  --out "$out/corpus" >/dev/null
exec "$node" "$here/check_report.mjs" "$chromium" \
  "$out/replay/index.html" "$out/replay.png" "$out/sweep/index.html" "$out/sweep.png" \
  "$out/steady/index.html" "$out/steady.png" "$out/corpus/index.html" "$out/corpus.png"
