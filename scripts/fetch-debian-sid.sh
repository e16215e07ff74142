#!/usr/bin/env bash
# Makes a root folder of Debian's unstable distribution with its ffmpeg (9.0 when this was
# written) and prints the folder's path. scripts/test-ffmpeg-9.sh runs the end-to-end tests with
# that ffmpeg, by chroot.
#
#   fetch-debian-sid.sh [--cached-only]
#
# The folder is made once by mmdebstrap (about 20 s and 375 MB) and kept in the user's cache
# beside the other ffmpeg builds; it is moved into place whole, so that an interrupted run leaves
# nothing that looks complete. Delete the folder to have it made anew with a newer ffmpeg.
#
# Exit status 0 when the folder is there, 77 when it cannot be had (no mmdebstrap, not root, no
# archive; with --cached-only, not in the cache): the leg is then skipped with a message.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

cache="${XDG_CACHE_HOME:-$HOME/.cache}/gainscout"
root="$cache/debian-sid"
cannot_fetch=77

cannot() {
  echo "fetch-debian-sid: $*" >&2
  echo "fetch-debian-sid: ffmpeg 9 is not available; the tests that run it are skipped" >&2
  exit "$cannot_fetch"
}

cached_only=
[ "${1:-}" != --cached-only ] || cached_only=1

mkdir -p "$cache" || cannot "cannot create $cache"
exec 9>"$cache/.debian-sid.lock"
flock 9 || cannot "cannot lock $cache/.debian-sid.lock"

if [ -x "$root/usr/bin/ffmpeg" ]; then
  echo "$root"
  exit 0
fi
[ -z "$cached_only" ] || cannot "$root is not made yet (bash scripts/fetch-debian-sid.sh makes it)"
# mmdebstrap's root mode mounts /proc and /dev in the folder while it installs: root only.
[ "$(id -u)" -eq 0 ] || cannot "making the root folder needs root"
command -v mmdebstrap >/dev/null || require_packages mmdebstrap || cannot "mmdebstrap cannot be installed"

scratch=$(mktemp -d "$cache/.debian-sid.XXXXXX")
# mmdebstrap unmounts what it mounted before it ends, even when it fails; should a mount still be
# inside the scratch folder, the folder is left as it is rather than removed through the mount.
remove_scratch() {
  if grep -qF " $scratch/" /proc/self/mountinfo 2>/dev/null; then
    echo "fetch-debian-sid: $scratch still has a mount inside it; it is left in place" >&2
  else
    rm -rf "$scratch"
  fi
}
trap remove_scratch EXIT
echo "Making a root folder of Debian unstable with its ffmpeg" >&2
# The copy of the archive that these machines reach serves a Release file for unstable whose
# Valid-Until date has passed; apt refuses such a file unless told not to check the date. The
# packages are still checked against the signed Release file.
if ! mmdebstrap --variant=apt --include=ffmpeg --aptopt='Acquire::Check-Valid-Until "false"' \
  sid "$scratch/root" >"$scratch/mmdebstrap.log" 2>&1; then
  sed 's/^/  /' "$scratch/mmdebstrap.log" | tail -20 >&2
  cannot "mmdebstrap could not make the root folder"
fi
[ -x "$scratch/root/usr/bin/ffmpeg" ] || cannot "the root folder has no /usr/bin/ffmpeg"
mv "$scratch/root" "$root"
echo "$root"
