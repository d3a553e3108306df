#!/usr/bin/env bash
# The steady detector's shipped settings on the short clip set that md-clips
# writes, drawn from seed 3 over the bzip2 manual (a draw neither the tuning
# set nor the held-out set uses, so the settings are judged on clips they
# were neither chosen nor reported on): every condition of the table once,
# alone, at 640x480 (noise, blotches, exposure steps and drift, flicker,
# shake, a bump, a shadow, curled and slowly settling leaves, resting hands,
# quick turns, the phone moved, the book slid, heavy shake with rotation,
# autofocus hunting, a page in view from the start, white balance steps,
# glare): 22 clips, 145 pages. The quality targets, so that a regression
# fails the suite: every page caught (at least 98 %), false sends and
# duplicates each at most 2 % of the pages, and the median delay from the
# settle to the send at most 300 ms.
#   quality_test.sh MD_CLIPS MD_REPLAY WORK_DIR
set -euo pipefail
md_clips=$1 md_replay=$2 work=$3
rm -rf "$work"
mkdir -p "$work/pages"
# Only the scores are kept, whatever happens: the clips are about 3 GB.
trap 'rm -rf "$work/clips" "$work/pages"' EXIT
# The printed pages: bzip2-doc's manual, as the clip script renders it; the
# set as scripts/clips.sh's ci role writes it.
gzip -dc /usr/share/doc/bzip2/manual.pdf.gz >"$work/pages/manual.pdf"
pdftoppm -gray -r 100 "$work/pages/manual.pdf" "$work/pages/page"
"$md_clips" --out "$work/clips" --set ci --seed 3 --manual bzip2 --pages "$work/pages" >/dev/null
"$md_replay" --steady --corpus "$work/clips/corpus.txt" | tee "$work/scores.txt"

total=$(grep '^total: ' "$work/scores.txt")
read -r caught pages < <(echo "$total" | sed -n 's/.* \([0-9]*\) of \([0-9]*\) pages caught.*/\1 \2/p')
dups=$(echo "$total" | sed -n 's/.* \([0-9]*\) duplicates\{0,1\},.*/\1/p')
falses=$(echo "$total" | sed -n 's/.* \([0-9]*\) false sends\{0,1\}.*/\1/p')
median=$(echo "$total" | sed -n 's/.*delay median \([0-9.]*\) ms.*/\1/p')
failed=0
check() {  # check WHAT OK
  if [ "$2" = 1 ]; then echo "ok: $1"; else echo "FAILED: $1"; failed=$((failed + 1)); fi
}
check "$caught of $pages pages caught (at least 98 %)" "$((caught * 100 >= pages * 98 ? 1 : 0))"
check "$falses false sends (at most 2 % of the pages)" "$((falses * 100 <= pages * 2 ? 1 : 0))"
check "$dups duplicates (at most 2 % of the pages)" "$((dups * 100 <= pages * 2 ? 1 : 0))"
check "median delay ${median:-none} ms (at most 300 ms)" \
  "$(awk -v m="${median:-999999}" 'BEGIN { print (m <= 300) ? 1 : 0 }')"
exit $((failed > 0))
