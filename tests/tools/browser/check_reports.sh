#!/usr/bin/env bash
# The report pages in a real browser: md-replay writes a replay's report (the
# sample clip with its marked pages), a sweep's (the hard clip), a steady
# replay's, a steady corpus sweep's and both detectors side by side (both
# clips), and check_report.mjs loads each index.html in headless Chromium,
# and compare_page.mjs checks the side by side page's timelines, sends and
# stretches held back against its data; then
# mark_pages.mjs marks pages on a replay's report with the mouse, and the
# truth files it saves are read back; last, long_report.mjs marks a
# 10-minute recording's report (the hard clip looped by ffmpeg) and measures
# how fast the page answers, into OUT_DIR/long-figures.json. Screenshots go
# beside the reports.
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
# Both detectors side by side on the bundled clips, as the main job writes it.
"$tool" --compare --out "$out/compare" >/dev/null
"$node" "$here/check_report.mjs" "$chromium" \
  "$out/replay/index.html" "$out/replay.png" "$out/sweep/index.html" "$out/sweep.png" \
  "$out/steady/index.html" "$out/steady.png" "$out/corpus/index.html" "$out/corpus.png" \
  "$out/compare/index.html" "$out/compare.png"
"$node" "$here/compare_page.mjs" "$chromium" "$out/compare/index.html"

# Pages marked with the mouse on a report without marks, saved in frames and
# in ms; md-replay reads both back with the same scores, and a report made
# with the saved file shows them as marks. The steady report's marks are the
# hard clip's truth, and one of them is marked anew.
"$tool" "$out/sample.y4m" --stages --out "$out/mark" >/dev/null
"$node" "$here/mark_pages.mjs" "$chromium" mark "$out/mark/index.html" "$out"
want='truth: 2 of 2 pages caught, 0 missed, 0 duplicates, 0 false sends; delay median 400 ms, worst 600 ms'
for unit in frames ms; do
  got=$("$tool" "$out/sample.y4m" --truth "$out/marked-$unit.truth" | grep '^truth: [0-9]' || true)
  if [ "$got" != "$want" ]; then
    printf 'FAIL marked-%s.truth read back:\n  got  %s\n  want %s\n' "$unit" "$got" "$want"
    exit 1
  fi
  echo "ok marked-$unit.truth read back: $got"
done
"$tool" "$out/sample.y4m" --truth "$out/marked-ms.truth" --stages --out "$out/marked" >/dev/null
"$node" "$here/mark_pages.mjs" "$chromium" loaded "$out/marked/index.html" '[[15,40],[49,79]]' ms \
  "$out/marked.png"
"$node" "$here/mark_pages.mjs" "$chromium" steady "$out/steady/index.html" "$out/steady-mark.png"

# A 10-minute recording at 30 fps replayed with --stages, as one marks it:
# 18 000 frames, 36 000 pictures in stages/. Without ffmpeg it is left out,
# except under CI.
long_shot=
if command -v ffmpeg >/dev/null; then
  ffmpeg -loglevel error -i "$out/hard.y4m" -vf "loop=loop=-1:size=180:start=0,setpts=N/30/TB" \
    -r 30 -frames:v 18000 -f yuv4mpegpipe -pix_fmt yuv420p - |
    "$tool" - --stages --out "$out/long" >/dev/null
  "$node" "$here/long_report.mjs" "$chromium" "$out/long/index.html" "$out/long-figures.json" \
    "$out/long.png"
  long_shot=" $out/long.png"
elif [ "${CI:-}" = true ]; then
  echo "needs ffmpeg (Debian: ffmpeg) for the 10-minute recording, not found"
  exit 1
else
  echo "no ffmpeg: the 10-minute recording's report is left out"
fi
echo "screenshots: $out/compare.png $out/mark-drag.png $out/mark-done.png $out/marked.png" \
  "$out/steady-mark.png$long_shot"
