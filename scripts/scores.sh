#!/usr/bin/env bash
# Scores both detectors on the whole realistic clip set, side by side, per
# condition: the steady detector with its shipped settings; the exact
# detector with the static values (an app that never initialises), with the
# README's initialisation, and with the best single setting of a sweep over
# its thresholds, compare interval and send wait. Writes the clips (about
# 7 GB) unless they are there, prints the table, and writes it with the
# steady detector's heat map over the set to docs/.
#   bash scripts/scores.sh              clips in build/clips-all
#   bash scripts/scores.sh DIR          clips in DIR
#   QM_SCORES_DOCS=0 bash scripts/...   print only, leave docs/ alone
set -euo pipefail
source "$(dirname "$0")/ci-lib.sh"      # root, jobs, the CMake steps
source "$root/scripts/install-lib.sh"  # install_missing
clips=$(realpath -m "${1:-$root/build/clips-all}")
cd "$root"

[ -f "$clips/corpus.txt" ] || bash "$root/scripts/clips.sh" "$clips" all
install_missing cmake make g++ libpng-dev libyuv-dev
configure_and_build build/clips -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF \
  -DQM_BUILD_BRIDGE=OFF -- md-replay
replay=$root/build/clips/tools/md-replay
corpus=$clips/corpus.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The exact detector's sweep: 4 x 5 x 4 x 4 = 320 settings.
exact_sweep=min-thr=10:70:20,max-thr=40:200:40,compare-interval=0:300:100,send-wait=250:1000:250
# The README's initialisation: initMotionDetection(&md, 40, 200, 100, 50, 33, 1000, 200, now).
readme_init=(--min-thr 40 --max-thr 200 --min-thr-wait 100 --dst-height 50 --crop-rate 33
             --send-wait 1000 --compare-interval 200)

echo "== scoring $corpus"
"$replay" --steady --corpus "$corpus" >"$work/steady.txt"
"$replay" --corpus "$corpus" >"$work/static.txt"
"$replay" --corpus "$corpus" "${readme_init[@]}" >"$work/init.txt"
"$replay" --corpus "$corpus" --sweep "$exact_sweep" >"$work/sweep.txt"
"$replay" --steady --corpus "$corpus" --sweep settle-ms=250:550:100,noise-factor=30:60:10 \
  --out "$work/steady-map" >"$work/steady-sweep.txt"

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
scores "$work/steady.txt" 0 >"$work/s1"
scores "$work/static.txt" 0 >"$work/s2"
scores "$work/init.txt" 0 >"$work/s3"
scores "$work/sweep.txt" 1 >"$work/s4"
best=$(sed -n 's/^  setting [0-9]*: \(.*\) (md-replay .*/\1/p' "$work/sweep.txt" | head -1)

table=$work/table.md
{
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
    }' "$work/s1" "$work/s2" "$work/s3" "$work/s4"
  echo
  echo "Caught pages, false sends, duplicates, median delay from the settle to the send."
  echo "The exact detector's best setting of the sweep ($exact_sweep): $best."
} >"$table"
cat "$table"

if [ "${QM_SCORES_DOCS:-1}" != 0 ]; then
  cp "$table" "$root/docs/scores.md"
  cp "$work/steady-map/heatmap.svg" "$root/docs/heatmap-steady.svg"
  echo "written: docs/scores.md, docs/heatmap-steady.svg"
fi
