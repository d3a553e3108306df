#!/usr/bin/env bash
# Writes the realistic clip set for tuning and scoring detectors: installs
# what is missing (Debian), builds md-clips, renders the pages of a manual
# that a Debian package ships into grey images with pdftoppm, has md-clips
# write the clips over them, and makes phone recordings of some of them
# (H.264 at a phone's bitrate with ffmpeg, decoded back to Y4M).
#   bash scripts/clips.sh DIR [SET] [--seed N] [--manual NAME]
# SET: all (the default), phone (the conditions a phone adds), a role
# below (ci, the short set, among them), or clip names separated by commas
# (md-clips --list; h264-NAME for the phone's recording of clip NAME).
# Without --seed (and outside the roles) the clips are the table's own;
# with it every clip is drawn anew (timings, turns, pages, print placement,
# effect parameters). DIR gets NAME.y4m, NAME.truth and NAME.times per clip,
# and corpus.txt, which names the seed and the manual.
#
# The roles, one seed and manual each, so that settings chosen on one set
# are scored on clips they were not chosen on, and the test command on
# clips neither chosen nor reported on (--seed and --manual after a role
# override its own):
#   tuning     all, seed 1, the r-intro manual: the set the shipped settings are chosen on
#   held-out   all, seed 2, the reportlab manual: the set whose scores are reported
#   ci         the short set, seed 3, the bzip2 manual: what the test command scores
set -euo pipefail
source "$(dirname "$0")/ci-lib.sh"      # root, jobs, the CMake steps
source "$root/scripts/install-lib.sh"  # install_missing

# The manuals: name, Debian package, PDF (gzipped or not). Letter and A4,
# sparse and dense, one column of prose, code listings, figures.
manuals=(
  "bzip2     bzip2-doc            /usr/share/doc/bzip2/manual.pdf.gz"
  "r-intro   r-doc-pdf            /usr/share/doc/r-doc-pdf/manual/R-intro.pdf"
  "reportlab python-reportlab-doc /usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf"
)
# The clips whose phone recordings are made too, and their bitrate at
# 1280x720 (less in proportion to the pixels at other sizes).
h264_clips="clean-640x480-30 combined5-640x480-24 combined6-1280x720-30"
h264_kbps_720p=4000

usage() {
  echo "usage: bash scripts/clips.sh DIR [all|ci|phone|tuning|held-out|NAME,NAME...]" \
    "[--seed N] [--manual bzip2|r-intro|reportlab]" >&2
  exit 2
}
[ $# -ge 1 ] || usage
out=$(realpath -m "$1")
shift
set_name=all
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
  set_name=$1
  shift
fi
seed="" manual=bzip2
case $set_name in
  tuning) set_name=all seed=1 manual=r-intro ;;
  held-out) set_name=all seed=2 manual=reportlab ;;
  ci) seed=3 manual=bzip2 ;;
esac
while [ $# -gt 0 ]; do
  case $1 in
    --seed) [ $# -ge 2 ] || usage; seed=$2; shift 2 ;;
    --manual) [ $# -ge 2 ] || usage; manual=$2; shift 2 ;;
    *) usage ;;
  esac
done
entry=$(printf '%s\n' "${manuals[@]}" | awk -v m="$manual" '$1 == m')
[ -n "$entry" ] || { echo "clips.sh: no manual named $manual" >&2; usage; }
read -r _ package pdf <<<"$entry"

# Named clips: h264-NAME renders NAME and records it.
render_set=$set_name
if [ "$set_name" != all ] && [ "$set_name" != ci ] && [ "$set_name" != phone ]; then
  render_set=$(echo "$set_name" | tr ',' '\n' | sed 's/^h264-//' | sort -u | paste -sd, -)
  h264_clips=$(echo "$set_name" | tr ',' '\n' | sed -n 's/^h264-//p' | paste -sd' ' -)
fi
cd "$root"

# md-clips is built beside md-replay, which needs libpng and libyuv.
install_missing cmake make g++ libpng-dev libyuv-dev poppler-utils "$package"
[ -z "$h264_clips" ] || install_missing ffmpeg
configure_and_build build/clips -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF \
  -DQM_BUILD_BRIDGE=OFF -- md-clips

pages=$(mktemp -d)
trap 'rm -rf "$pages"' EXIT
case $pdf in
  *.gz) gzip -dc "$pdf" >"$pages/manual.pdf" ;;
  *) cp "$pdf" "$pages/manual.pdf" ;;
esac
pdftoppm -gray -r 100 "$pages/manual.pdf" "$pages/page"
seed_args=()
[ -z "$seed" ] || seed_args=(--seed "$seed")
"$root/build/clips/tools/md-clips" --out "$out" --set "$render_set" --pages "$pages" \
  "${seed_args[@]}" --manual "$manual" --jobs "$jobs"

# The phone's own recording of a clip: H.264 at a phone's bitrate, one
# I-frame a second, no B-frames, decoded back to Y4M (full range kept); the
# truth and the timestamps are the clip's, frame for frame.
for name in $h264_clips; do
  [ -f "$out/$name.y4m" ] || continue
  read -r w h fps < <(head -c 200 "$out/$name.y4m" | head -1 |
    sed 's/.* W\([0-9]*\) H\([0-9]*\) F\([0-9]*\):.*/\1 \2 \3/')
  kbps=$((h264_kbps_720p * w * h / (1280 * 720)))
  recorded=h264-$name
  ffmpeg -v error -y -i "$out/$name.y4m" -c:v libx264 -preset veryfast -b:v "${kbps}k" \
    -maxrate "$((kbps * 3 / 2))k" -bufsize "$((kbps * 2))k" -g "$fps" -bf 0 \
    -pix_fmt yuvj420p -fps_mode passthrough "$pages/$recorded.mp4"
  ffmpeg -v error -y -i "$pages/$recorded.mp4" -fps_mode passthrough -pix_fmt yuvj420p \
    -strict -1 -f yuv4mpegpipe "$out/$recorded.y4m"
  rm -f "$pages/$recorded.mp4"
  sed -e "1s/^# $name: /# $recorded: recorded as H.264 at $kbps kbit\/s, decoded; /" \
    -e "2s/(timestamps in $name.times)/(timestamps in $recorded.times)/" \
    "$out/$name.truth" >"$out/$recorded.truth"
  cp "$out/$name.times" "$out/$recorded.times"
  echo "$recorded.y4m $recorded.truth $recorded.times" >>"$out/corpus.txt"
  echo "$recorded: H.264 at $kbps kbit/s"
done
echo "clips in $out (corpus: $out/corpus.txt)"
