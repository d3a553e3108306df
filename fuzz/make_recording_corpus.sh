#!/usr/bin/env bash
# Writes recording_fuzz's seeds (fuzz/corpus/recording/): four frames of the
# bundled clip at 32x24 in the containers and codecs phones and desktop tools
# write, each file behind the harness's first byte (0: probe the format; 1:
# read it as Matroska). Needs md-replay (its path as $1) and ffmpeg.
set -euo pipefail
tool=${1:?usage: make_recording_corpus.sh path/to/md-replay}
out="$(cd "$(dirname "$0")" && pwd)/corpus/recording"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
"$tool" --write-sample "$work/clip.y4m"
enc() { # enc NAME ARGS...: four frames from 2 s on, 32x24
  local name=$1
  shift
  ffmpeg -nostdin -loglevel error -y -ss 2 -i "$work/clip.y4m" \
    -vf 'scale=32:24,select=lt(n\,4)' -fps_mode passthrough "$@" "$work/$name"
}
enc ffv1.mkv -c:v ffv1
enc h264.mp4 -c:v libx264 -qp 0 -pix_fmt yuv420p -bf 2
enc mjpeg.avi -c:v mjpeg -q:v 8
enc vp8.webm -c:v libvpx -b:v 50k
enc nv12.nut -c:v rawvideo -pix_fmt nv12
ffmpeg -nostdin -loglevel error -y -i "$work/h264.mp4" -c copy -metadata:s:v:0 rotate=90 \
  "$work/h264-rotated.mov"
for f in ffv1.mkv h264.mp4 mjpeg.avi vp8.webm nv12.nut h264-rotated.mov; do
  { printf '\000'; cat "$work/$f"; } >"$out/${f/./-}"
done
{ printf '\001'; cat "$work/ffv1.mkv"; } >"$out/ffv1-mkv-as-matroska"
