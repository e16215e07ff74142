#!/usr/bin/env bash
# Runs a command with the ffmpeg of Debian unstable (9.0 when this was written) first on PATH, in
# place of Debian's own; scripts/test.sh runs the end-to-end tests so:
#
#   with-ffmpeg-9.sh ctest --test-dir build -L e2e
#   with-ffmpeg-9.sh bash tests/fixtures/ffmpeg-stderr/capture.sh 9.0-linux
#
# That ffmpeg lives in a root folder of its own (scripts/fetch-debian-sid.sh) and runs there by
# chroot. The command keeps its files under TMPDIR, a scratch folder that is bind-mounted into
# the root folder at the same path, so that every path the command gives ffmpeg names the same
# file inside. The mount is made in a mount namespace of this script's own (unshare): nobody else
# sees it, and it is gone when the command ends, however it ends, so the root folder never has a
# mount inside it that a later rm -rf could go through.
#
# Exit status: the command's, or 77 when ffmpeg 9 cannot be had or mounting is not allowed here.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

skipped=77
root=$(bash "$repo/scripts/fetch-debian-sid.sh") || exit $?
version=$(chroot "$root" /usr/bin/ffmpeg -hide_banner -version 2>/dev/null | head -1) || {
  echo "ffmpeg of $root cannot be run by chroot here; the command is not run" >&2
  exit $skipped
}
echo "with $version" >&2

scratch=$(mktemp -d "${TMPDIR:-/tmp}/gainscout-ffmpeg-9.XXXXXX")
mkdir -p "$root$scratch" "$scratch/bin" "$scratch/tmp"
# The mounts lived in the namespace only, so these are plain folders again here.
trap 'rmdir "$root$scratch" "$root$repo" 2>/dev/null || true; rm -rf "$scratch"' EXIT

# ffmpeg 9 in the caller's current folder, which is under the scratch folder or the repository.
# The shell inside execs ffmpeg, so the process the caller started is ffmpeg itself, and a signal
# or a kill of it reaches ffmpeg.
cat >"$scratch/bin/ffmpeg" <<WRAPPER
#!/bin/sh
exec chroot '$root' /bin/sh -c 'cd "\$0" && exec /usr/bin/ffmpeg "\$@"' "\$PWD" "\$@"
WRAPPER
chmod +x "$scratch/bin/ffmpeg"

if ! unshare --mount --propagation private true 2>/dev/null; then
  echo "a mount namespace cannot be made here; the command is not run" >&2
  exit $skipped
fi
# Inside the namespace: the scratch folder becomes a shared mount, and its bind mount in the root
# folder a peer of it, so that a file system that a test mounts under its own folder (a small
# tmpfs for a full disk) is seen inside too. The repository is visible read-only, for the tests
# that run ffmpeg in their build folder.
# shellcheck disable=SC2016
unshare --mount --propagation private bash -c '
  scratch=$1 root=$2 repo=$3
  shift 3
  mount --bind "$scratch" "$scratch" && mount --make-shared "$scratch" &&
    mount --bind "$scratch" "$root$scratch" && mkdir -p "$root$repo" &&
    mount --bind "$repo" "$root$repo" && mount -o remount,bind,ro "$root$repo" || {
    echo "the folders cannot be mounted into the root folder here; the command is not run" >&2
    exit 77
  }
  TMPDIR="$scratch/tmp" PATH="$scratch/bin:$PATH" "$@"
' with-ffmpeg-9 "$scratch" "$root" "$repo" "$@"
