#!/usr/bin/env bash
# Writes the realistic clip set for tuning and scoring detectors: installs
# what is missing (Debian), builds md-clips, renders the pages of a manual
# that a Debian package ships (bzip2-doc's PDF of the bzip2 manual) into grey
# images with pdftoppm, and has md-clips write the clips over them.
#   bash scripts/clips.sh DIR          the whole set (about 7 GB)
#   bash scripts/clips.sh DIR ci       the short set CI scores
#   bash scripts/clips.sh DIR NAME,..  the clips named (md-clips --list)
# DIR gets NAME.y4m, NAME.truth and NAME.times per clip, and corpus.txt.
set -euo pipefail
source "$(dirname "$0")/ci-lib.sh"      # root, jobs, the CMake steps
source "$root/scripts/install-lib.sh"  # install_missing
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: bash scripts/clips.sh DIR [all|ci|NAME,NAME...]" >&2
  exit 2
fi
out=$(realpath -m "$1")
set_name=${2:-all}
cd "$root"

# md-clips is built beside md-replay, which needs libpng and libyuv.
install_missing cmake make g++ libpng-dev libyuv-dev poppler-utils bzip2-doc
configure_and_build build/clips -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF \
  -DQM_BUILD_BRIDGE=OFF -- md-clips

pages=$(mktemp -d)
trap 'rm -rf "$pages"' EXIT
gzip -dc /usr/share/doc/bzip2/manual.pdf.gz >"$pages/manual.pdf"
pdftoppm -gray -r 100 "$pages/manual.pdf" "$pages/page"
"$root/build/clips/tools/md-clips" --out "$out" --set "$set_name" --pages "$pages" \
  --jobs "$jobs"
echo "clips in $out (corpus: $out/corpus.txt)"
