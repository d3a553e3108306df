#!/usr/bin/env bash
# Scores both detectors on the realistic clip sets, side by side, per
# condition: the steady detector with its shipped settings; the exact
# detector with the static values (an app that never initialises), with the
# README's initialisation, and with the best single setting of a sweep over
# its thresholds, compare interval and send wait. Two draws of the set (see
# scripts/clips.sh): the held-out one (seed 2, the reportlab manual), whose
# scores are the ones reported, and the tuning one (seed 1, the r-intro
# manual), on which the shipped settings were chosen. Writes the clips
# (about 13 GB each) unless they are there, prints the tables, and writes
# them with the steady detector's heat map over the held-out set to docs/.
#   bash scripts/scores.sh                          clips in build/clips-held-out, build/clips-tuning
#   bash scripts/scores.sh HELD_OUT_DIR TUNING_DIR  clips there
#   QM_SCORES_DOCS=0 bash scripts/...               print only, leave docs/ alone
set -euo pipefail
source "$(dirname "$0")/ci-lib.sh"      # root, jobs, the CMake steps
source "$root/scripts/install-lib.sh"  # install_missing
held_out=$(realpath -m "${1:-$root/build/clips-held-out}")
tuning=$(realpath -m "${2:-$root/build/clips-tuning}")
cd "$root"

[ -f "$held_out/corpus.txt" ] || bash "$root/scripts/clips.sh" "$held_out" held-out
[ -f "$tuning/corpus.txt" ] || bash "$root/scripts/clips.sh" "$tuning" tuning
install_missing cmake make g++ libpng-dev libyuv-dev
configure_and_build build/clips -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF \
  -DQM_BUILD_BRIDGE=OFF -- md-replay
replay=$root/build/clips/tools/md-replay
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The exact detector's sweep: 4 x 5 x 4 x 4 = 320 settings.
exact_sweep=min-thr=10:70:20,max-thr=40:200:40,compare-interval=0:300:100,send-wait=250:1000:250
# The README's initialisation: initMotionDetection(&md, 40, 200, 100, 50, 33, 1000, 200, now).
readme_init=(--min-thr 40 --max-thr 200 --min-thr-wait 100 --dst-height 50 --crop-rate 33
             --send-wait 1000 --compare-interval 200)

# Each run's per-condition lines and total, as "condition caught pages false
# duplicates median"; a sweep's are those of its best setting.
scores() {
  awk '
    /^setting [0-9]+, clip by clip:/ { best = 1 }
    /^  [A-Za-z0-9]+ \([0-9]+ clips?\): / || /^total: / {
      if (sweep && !best) next
      cond = $1; sub(/:$/, "", cond)
      if (cond == "total") cond = "all"
      line = $0
      match(line, /[0-9]+ of [0-9]+ pages caught/); split(substr(line, RSTART, RLENGTH), c, " ")
      match(line, /[0-9]+ duplicates?/); split(substr(line, RSTART, RLENGTH), d, " ")
      match(line, /[0-9]+ false sends?/); split(substr(line, RSTART, RLENGTH), f, " ")
      m = "-"
      if (match(line, /median [0-9.]+ ms/)) { split(substr(line, RSTART, RLENGTH), x, " "); m = x[2] }
      print cond, c[1], c[3], f[1], d[1], m
    }' sweep="$2" "$1"
}

# table NAME CORPUS TITLE: both detectors over one draw, as a markdown section.
table() {
  local name=$1 corpus=$2 title=$3 w=$work/$1
  mkdir -p "$w"
  echo "== scoring $corpus" >&2
  "$replay" --steady --corpus "$corpus" >"$w/steady.txt"
  "$replay" --corpus "$corpus" >"$w/static.txt"
  "$replay" --corpus "$corpus" "${readme_init[@]}" >"$w/init.txt"
  "$replay" --corpus "$corpus" --sweep "$exact_sweep" >"$w/sweep.txt"
  scores "$w/steady.txt" 0 >"$w/s1"
  scores "$w/static.txt" 0 >"$w/s2"
  scores "$w/init.txt" 0 >"$w/s3"
  scores "$w/sweep.txt" 1 >"$w/s4"
  local best drawn
  best=$(sed -n 's/^  setting [0-9]*: \(.*\) (md-replay .*/\1/p' "$w/sweep.txt" | head -1)
  drawn=$(sed -n 's/^# drawn from \(.*\)$/\1/p' "$corpus" | head -1)
  echo "## $title"
  echo
  [ -n "$drawn" ] || drawn="the table's own seed"
  echo "Clips drawn from $drawn."
  echo
  echo "| condition | pages | steady detector (shipped) | exact, static values | exact, README's initialisation | exact, best of the sweep |"
  echo "|---|---|---|---|---|---|"
  awk '
    function cell(k) {
      if (!(k in caught)) return "-"
      return caught[k] " caught, " falses[k] " false, " dups[k] " dup., " \
             (median[k] == "-" ? "no send" : median[k] " ms")
    }
    FNR == 1 { run++ }
    {
      k = run SUBSEP $1
      caught[k] = $2; falses[k] = $4; dups[k] = $5; median[k] = $6
      if (run == 1) { order[++n] = $1; pages[$1] = $3 }
    }
    END {
      for (i = 1; i <= n; ++i) {
        c = order[i]
        name = c == "all" ? "**all**" : c
        printf "| %s | %s | %s | %s | %s | %s |\n", name, pages[c], cell(1 SUBSEP c),
               cell(2 SUBSEP c), cell(3 SUBSEP c), cell(4 SUBSEP c)
      }
    }' "$w/s1" "$w/s2" "$w/s3" "$w/s4"
  echo
  echo "The exact detector's best setting of the sweep on these clips: $best."
  echo
}

doc=$work/scores.md
{
  echo "# Scores on the realistic clip sets"
  echo
  echo "Written by \`scripts/scores.sh\`. Each cell gives the pages caught, the false sends,"
  echo "the duplicates and the median delay from the page's start (the leaf lying flat, no"
  echo "hand in view) to its send. The steady detector's shipped settings were chosen on the"
  echo "tuning draw; the held-out draw (other pages, print, timings and placements) is the"
  echo "one that says how it does on clips it was not chosen on. The exact detector's sweep:"
  echo "$exact_sweep."
  echo
  table held-out "$held_out/corpus.txt" "Held out: the reported scores"
  table tuning "$tuning/corpus.txt" "Tuning: the set the shipped settings were chosen on"
} >"$doc"
"$replay" --steady --corpus "$held_out/corpus.txt" \
  --sweep settle-ms=250:550:100,noise-factor=30:60:10 --out "$work/steady-map" >/dev/null
cat "$doc"

if [ "${QM_SCORES_DOCS:-1}" != 0 ]; then
  cp "$doc" "$root/docs/scores.md"
  cp "$work/steady-map/heatmap.svg" "$root/docs/heatmap-steady.svg"
  echo "written: docs/scores.md, docs/heatmap-steady.svg"
fi
