#!/usr/bin/env bash
# FrameRecorder on a disk that fills (FullDiskTest): a 3 MiB tmpfs mounted
# for the test alone, in a folder of WORK, unmounted on the way out. Mounting
# needs root, or a user namespace of its own (unshare); without either the
# test skips (77), and fails under CI=true.
# usage: full_disk_test.sh JAVA JUNIT_JAR CLASSES MD_REPLAY WORK
set -euo pipefail
java=$1 junit=$2 classes=$3 md_replay=$4 work=$5

skip() {
  if [ "${CI:-}" = true ]; then
    echo "full_disk_test: $1, which CI needs" >&2
    exit 1
  fi
  echo "full_disk_test: $1; skipped"
  exit 77
}

# Not root: the same script again as root of a user and mount namespace of
# its own, where a tmpfs may be mounted (and vanishes with the namespace).
if [ "$(id -u)" != 0 ]; then
  if [ -z "${QM_FULL_DISK_NAMESPACE:-}" ] && command -v unshare >/dev/null &&
     unshare --user --map-root-user --mount true 2>/dev/null; then
    QM_FULL_DISK_NAMESPACE=1 exec unshare --user --map-root-user --mount bash "$0" "$@"
  fi
  skip "not root and no user namespace to mount a small tmpfs in"
fi

mkdir -p "$work"
disk=$(mktemp -d "$work/disk.XXXXXX")
unmount() {
  if mountpoint -q "$disk"; then umount "$disk" || umount -l "$disk"; fi
  rmdir "$disk"
}
trap unmount EXIT
mount -t tmpfs -o size=3m,mode=0755 qm-full-disk "$disk" 2>/dev/null ||
  skip "mount -t tmpfs was refused here"

"$java" -Dqm.fullDiskDir="$disk" -Dqm.mdReplay="$md_replay" -jar "$junit" \
  --class-path "$classes" --select-class com.quarmapi.quarmstory.FullDiskTest \
  --fail-if-no-tests --disable-banner --details=summary
