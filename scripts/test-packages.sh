#!/usr/bin/env bash
# Builds the three packages with CPack and checks each as a user gets it: the .tar.gz and the
# .deb of build/, the ZIP of the Windows build in build-windows/ (made by test-windows.sh, which
# runs first when that folder is missing). Each installed or unpacked tree must hold exactly
# the expected files, its program must run, its manual page must agree with the help text and
# each shell must complete from it. The .deb must also pass lintian without an error and carry
# what Debian asks for (md5sums, the copyright file, the changelog, reproducible gzip files);
# it is installed with dpkg -i, looked up with man -w and the shells' own search paths, and
# removed again, also when a check fails. The
# uninstall target must remove what `cmake --install` put, and nothing else, also after a cpack
# run; that is tried in a build folder of its own. All else is written in temporary folders; the
# packages stay in build/packages/ and build-windows/packages/.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
checks="$repo/tests/packaging"

require_build_tools
# dpkg-dev: dpkg-shlibdeps for the .deb's Depends; groff-base and man-db: rendering and finding
# the manual page; the shells and bash-completion: the completion checks; file and unzip: looking
# into the packages; lintian: Debian's checks of the .deb.
require_packages dpkg-dev groff-base man-db bash-completion zsh fish file unzip lintian

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
work=$(mktemp -d "${TMPDIR:-/tmp}/gainscout-packages.XXXXXX")
installed_here=
cleanup() {
  if [ -n "$installed_here" ]; then
    echo "Removing the gainscout package again" >&2
    "${sudo[@]}" dpkg -r gainscout >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

build gainscout gainscout-folder
version_line=$("$build_dir/gainscout" -V)
version=${version_line#gainscout }
help=$("$build_dir/gainscout" --help)
arch=$(dpkg --print-architecture)

# The files of an installed tree, relative to its prefix: expected_files LAYOUT, where LAYOUT is
# "install" (cmake --install and the .tar.gz) or "deb" (the .deb: Debian's zsh folder, the manual
# pages compressed, the licence in the copyright file, and a changelog). Each of the two programs
# has its manual page and its three completions.
expected_files() {
  {
    printf '%s\n' share/doc/gainscout/README.md
    local program
    for program in gainscout gainscout-folder; do
      printf '%s\n' "bin/$program" "share/bash-completion/completions/$program" \
        "share/fish/vendor_completions.d/$program.fish"
      if [ "$1" = deb ]; then
        printf '%s\n' "share/man/man1/$program.1.gz" "share/zsh/vendor-completions/_$program"
      else
        printf '%s\n' "share/man/man1/$program.1" "share/zsh/site-functions/_$program"
      fi
    done
    if [ "$1" = deb ]; then
      printf '%s\n' share/doc/gainscout/changelog.gz share/doc/gainscout/copyright
    else
      printf '%s\n' share/doc/gainscout/LICENSE
    fi
  } | LC_ALL=C sort
}

# Checks an installed tree: check_tree WHAT TREE LAYOUT STRIPPED
# STRIPPED is "stripped" for a package (CPack strips the program) or "" for cmake --install.
check_tree() {
  local what=$1 tree=$2 layout=$3 stripped=$4
  echo "-- $what: $tree" >&2
  local files
  files=$(cd "$tree" && find . -type f -printf '%P\n' | LC_ALL=C sort)
  [ "$files" = "$(expected_files "$layout")" ] ||
    fail "$what holds other files than expected:"$'\n'"$(
      diff <(expected_files "$layout") - <<<"$files")"
  local type
  type=$(file --brief "$tree/bin/gainscout")
  [[ $type == 'ELF 64-bit LSB'*executable* && ( -z $stripped || $type == *', stripped' ) ]] ||
    fail "$what: bin/gainscout is not a ${stripped:+$stripped }program: $type"
  [ "$("$tree/bin/gainscout" -V)" = "$version_line" ] ||
    fail "$what: gainscout -V is not '$version_line'"
  [ "$("$tree/bin/gainscout" --help)" = "$help" ] ||
    fail "$what: gainscout --help differs from build/'s"
  [ "$("$tree/bin/gainscout-folder" --help)" = "$("$build_dir/gainscout-folder" --help)" ] ||
    fail "$what: gainscout-folder --help differs from build/'s"
  echo "$tree/bin/gainscout -V: $version_line" >&2
  # man finds the page of a program on the PATH in the tree's share/man, and renders it.
  local page=$tree/share/man/man1/gainscout.1 text=$work/gainscout.1
  [ "$layout" = deb ] && page+=.gz
  local found
  found=$(unset MANPATH && PATH="$tree/bin:$PATH" man -w gainscout)
  [ "$found" = "$page" ] || fail "man -w finds $found, not $page"
  if [ "$layout" = deb ]; then
    check_gzip "$page"
    gzip -dc "$page" >"$text"
  else
    cp "$page" "$text"
  fi
  cmp -s "$text" "$build_dir/gainscout.1" || fail "$what: the manual page differs from build/'s"
  # (Into a file: grep -q leaving early would end man with SIGPIPE.)
  man -l "$page" >"$work/rendered" 2>&1 || fail "$what: man -l $page ended with status $?"
  grep -q "^gainscout $version " "$work/rendered" ||
    fail "$what: man -l $page does not render the page with its footer"
  bash "$checks/check_man_page.sh" "$text" "$tree/bin/gainscout" | tail -n 1 >&2
  page=$tree/share/man/man1/gainscout-folder.1
  text=$work/gainscout-folder.1
  if [ "$layout" = deb ]; then
    check_gzip "$page.gz"
    gzip -dc "$page.gz" >"$text"
  else
    cp "$page" "$text"
  fi
  cmp -s "$text" "$build_dir/gainscout-folder.1" ||
    fail "$what: the manual page of gainscout-folder differs from build/'s"
  bash "$repo/tests/folder/check_man_page.sh" "$text" "$tree/bin/gainscout-folder" | tail -n 1 >&2
  local shell
  for shell in bash zsh fish; do
    bash "$checks/check_completion.sh" "$shell" "$tree" | tail -n 1 >&2
    bash "$checks/check_completion.sh" "$shell" "$tree" gainscout-folder | tail -n 1 >&2
  done
}

# A file of the .deb that gzip made at its best compression and without its name and time in the
# header, which would make each package of the same files different.
check_gzip() {
  gzip -t "$1" || fail "$1 is not gzip data"
  # FLG (no name, no comment), MTIME, XFL (2: the slowest, best compression).
  [ "$(od -An -tx1 -j3 -N6 "$1" | tr -d ' ')" = 000000000002 ] ||
    fail "$1: the gzip header has a name or a time, or not -9: $(od -An -tx1 -N10 "$1")"
}

echo "== cmake --install into a temporary prefix" >&2
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
check_tree "cmake --install" "$work/prefix" install ""

echo "== cmake --install, cpack and the uninstall target, in a build folder of their own" >&2
# cpack rewrites install_manifest.txt with the paths of its staging folder; the uninstall must
# remove what the installs put, and no other file. A build folder of its own keeps build/'s
# record (and what it lists) out of it.
own_build=$work/build
configure "$own_build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DGAINSCOUT_BENCH=OFF
cmake --build "$own_build" >&2
# The prefix holds another program in bin/, another package's documentation and an empty
# manual folder before the install.
prefix=$work/uninstall
mkdir -p "$prefix/bin" "$prefix/share/doc/other" "$prefix/share/man/man1"
echo other >"$prefix/bin/other"
echo notes >"$prefix/share/doc/other/notes"
listing() { (cd "$1" && find . -mindepth 1 -printf '%y %P\n' | LC_ALL=C sort); }
before=$(listing "$prefix")
cmake --install "$own_build" --prefix "$prefix" >/dev/null
[ "$(listing "$prefix" | sed -n 's/^f //p')" = \
  "$(LC_ALL=C sort <(expected_files install) <(echo bin/other; echo share/doc/other/notes))" ] ||
  fail "cmake --install into $prefix put other files than expected"
# A second install from the same build folder, staged with DESTDIR, into a prefix that does not
# exist on this machine: the uninstall takes both away, the staged one where it is.
staged=$work/stage$work/absent
DESTDIR=$work/stage cmake --install "$own_build" --prefix "$work/absent" >/dev/null
[ "$(cd "$staged" && find . -type f -printf '%P\n' | LC_ALL=C sort)" = \
  "$(expected_files install)" ] || fail "the staged install put other files than expected"
# Another program's file in a folder that the install made.
echo other >"$prefix/share/fish/vendor_completions.d/other.fish"
(cd "$own_build" && cpack >/dev/null)
! grep -q "^$prefix/" "$own_build/install_manifest.txt" ||
  fail "install_manifest.txt still lists the install after cpack; this check tests nothing"
cmake --build "$own_build" --target uninstall >"$work/uninstall.log" 2>&1 || {
  cat "$work/uninstall.log" >&2
  fail "the uninstall target failed"
}
after=$(listing "$prefix")
expected=$(LC_ALL=C sort <(echo "$before") <(printf '%s\n' "d share/fish" \
  "d share/fish/vendor_completions.d" "f share/fish/vendor_completions.d/other.fish"))
[ "$after" = "$expected" ] ||
  fail "after the uninstall, $prefix differs from what it held before:"$'\n'"$(
    diff <(echo "$expected") - <<<"$after")"
[ -z "$(listing "$staged")" ] ||
  fail "the uninstall left in the staged prefix:"$'\n'"$(listing "$staged")"
[ ! -e "$work/absent" ] || fail "the uninstall made $work/absent"
[ ! -e "$own_build/installed-files.txt" ] ||
  fail "the record of the installs outlived the uninstall"
echo "uninstalled after cpack: what the installs put is gone, all else is as it was" >&2

echo "== the Linux packages" >&2
# cpack as the README runs it, which puts the packages in build/packages/.
packages=$build_dir/packages
rm -rf "$packages"
(cd "$build_dir" && cpack >/dev/null)
tarball=$packages/gainscout-$version-Linux.tar.gz
deb=$packages/gainscout_${version}_$arch.deb
if [ ! -f "$tarball" ] || [ ! -f "$deb" ]; then
  fail "cpack made other files: $(ls "$packages")"
fi
ls -l "$tarball" "$deb" >&2

tar -tzvf "$tarball" >&2
mkdir "$work/tarball"
tar -xzf "$tarball" -C "$work/tarball"
[ "$(ls "$work/tarball")" = "gainscout-$version-Linux" ] || fail "the .tar.gz has other top folders"
check_tree "the .tar.gz" "$work/tarball/gainscout-$version-Linux" install stripped

dpkg-deb --info "$deb" >&2
dpkg-deb --contents "$deb" >&2
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = gainscout ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = sound ] || fail "Section: $(field Section)"
[ -n "$(field Maintainer)" ] || fail "the .deb names no maintainer"
[[ $(field Description) == *$'\n '* ]] || fail "the .deb has no long description"
# dpkg-shlibdeps adds the C library (the C++ one is linked in); ffmpeg is run, not linked.
depends=$(field Depends)
[[ $depends =~ (^|, )ffmpeg(,|$) && $depends =~ (^|, )libc6\ \(\>=\ [0-9.]+\) ]] ||
  fail "Depends: $depends"
mkdir "$work/deb"
dpkg-deb -x "$deb" "$work/deb"
[ "$(ls "$work/deb")" = usr ] || fail "the .deb installs outside /usr: $(ls "$work/deb")"
check_tree "the .deb" "$work/deb/usr" deb stripped

# What Debian asks of a package beyond the files: md5sums lists every file with its sum, the
# copyright file carries LICENSE's licence and its years with the author, the changelog's entry
# is this version's, and lintian finds no error (its warnings and notes are shown).
dpkg-deb -e "$deb" "$work/control"
(cd "$work/deb" && md5sum --check --quiet "$work/control/md5sums") || fail "md5sums does not match"
[ "$(cut -c35- "$work/control/md5sums" | LC_ALL=C sort)" = \
  "$(cd "$work/deb" && find . -type f -printf '%P\n' | LC_ALL=C sort)" ] ||
  fail "md5sums does not list each file of the .deb once"
doc=$work/deb/usr/share/doc/gainscout
author=$(sed -n 's/^GAINSCOUT_AUTHOR:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
years=$(sed -n 's/^Copyright (c) \([0-9][0-9, -]*[0-9]\) .*/\1/p' "$repo/LICENSE")
for line in 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  'Upstream-Name: gainscout' 'Files: *' "Copyright: $years $author" 'License: Expat'; do
  grep -qxF -- "$line" "$doc/copyright" || fail "the copyright file has no line '$line'"
done
# The licence's text, as the field holds it: each line indented by one space, "." for an empty one.
[ "$(sed -e '1,/^License: /d' -e 's/^ //' -e 's/^\.$//' "$doc/copyright")" = \
  "$(sed -e '1,/^Copyright /d' "$repo/LICENSE" | sed -e '1{/^$/d}')" ] ||
  fail "the licence in the copyright file is not LICENSE's text"
check_gzip "$doc/changelog.gz"
gzip -dc "$doc/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's entry is not for $version:"$'\n'"$(cat "$work/changelog")"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Maintainer)" = "$(field Maintainer)" ] ||
  fail "the changelog's entry is not signed by the Maintainer"
status=0
lintian --fail-on error --display-info "$deb" >"$work/lintian.log" 2>&1 || status=$?
echo "lintian $(basename "$deb"):" >&2
sed 's/^/  /' "$work/lintian.log" >&2
[ "$status" -eq 0 ] || fail "lintian found errors in the .deb (status $status)"

echo "== dpkg -i $(basename "$deb")" >&2
if dpkg-query -W -f='${Status}' gainscout 2>/dev/null | grep -q 'install ok installed'; then
  echo "SKIPPED: a gainscout package is installed on this machine already; it is left alone" >&2
else
  # Another apt or dpkg run holds the lock for a while at most.
  for _ in $(seq 60); do
    status=0
    "${sudo[@]}" dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || status=$?
    [ "$status" -eq 0 ] && break
    grep -q 'lock' "$work/dpkg.log" || break
    sleep 2
  done
  installed_here=1
  [ "$status" -eq 0 ] || {
    cat "$work/dpkg.log" >&2
    fail "dpkg -i ended with status $status"
  }
  page=$(man -w gainscout) || fail "man -w gainscout found no page"
  [ "$page" = /usr/share/man/man1/gainscout.1.gz ] || fail "man -w gainscout: $page"
  echo "man -w gainscout: $page" >&2
  program=$(command -v gainscout) || fail "gainscout is not on the PATH"
  [ "$program" = /usr/bin/gainscout ] || fail "gainscout on the PATH: $program"
  [ "$(gainscout -V)" = "$version_line" ] || fail "the installed gainscout -V: $(gainscout -V)"
  [ "$(man -w gainscout-folder)" = /usr/share/man/man1/gainscout-folder.1.gz ] ||
    fail "man -w gainscout-folder: $(man -w gainscout-folder)"
  # Each shell finds the completions in its own folders for packages.
  for shell in bash zsh fish; do
    bash "$checks/check_completion.sh" "$shell" /usr | tail -n 1 >&2
    bash "$checks/check_completion.sh" "$shell" /usr gainscout-folder | tail -n 1 >&2
  done
  "${sudo[@]}" dpkg -r gainscout >/dev/null
  installed_here=
  ! man -w gainscout 2>/dev/null || fail "man still finds a page after dpkg -r"
  [ ! -e /usr/bin/gainscout ] || fail "/usr/bin/gainscout is still there after dpkg -r"
  echo "installed, found and removed again" >&2
fi

echo "== the Windows ZIP" >&2
windows_build_dir=$repo/build-windows
if [ ! -f "$windows_build_dir/build.ninja" ]; then
  echo "No build-windows/ yet: scripts/test-windows.sh makes it and tests it" >&2
  bash "$repo/scripts/test-windows.sh" >&2
fi
cmake --build "$windows_build_dir" --target gainscout gainscout-folder >&2
windows_packages=$windows_build_dir/packages
rm -rf "$windows_packages"
(cd "$windows_build_dir" && cpack >/dev/null)
zip=$windows_packages/gainscout-$version-Windows.zip
[ -f "$zip" ] || fail "cpack made other files: $(ls "$windows_packages")"
ls -l "$zip" >&2
unzip -l "$zip" >&2
# One folder, named with the version, and in it the programs, the README, the licence and the
# manual pages as text.
top=gainscout-$version-Windows
zip_files=("$top/LICENSE.txt" "$top/README.txt" "$top/gainscout.exe" "$top/gainscout-folder.exe"
  "$top/gainscout.txt" "$top/gainscout-folder.txt")
[ "$(unzip -Z1 "$zip" | LC_ALL=C sort)" = "$(printf '%s\n' "${zip_files[@]}" | LC_ALL=C sort)" ] ||
  fail "the ZIP holds other files than ${zip_files[*]}"
mkdir "$work/zip"
unzip -q "$zip" -d "$work/zip"
for program in gainscout gainscout-folder; do
  file --brief "$work/zip/$top/$program.exe" | grep -q '^PE32+ executable (console) x86-64' ||
    fail "$program.exe: $(file --brief "$work/zip/$top/$program.exe")"
done
# The manual of the folder program documents the report's keys, as text without groff's marks.
tr -d '\r' <"$work/zip/$top/gainscout-folder.txt" | grep -q '^REPORT$' &&
  grep -q 'schema 3' "$work/zip/$top/gainscout-folder.txt" ||
  fail "gainscout-folder.txt is not the manual page with its report"
! grep -q $'\b\|\x1b\[' "$work/zip/$top/gainscout-folder.txt" ||
  fail "gainscout-folder.txt holds groff's bold or colour marks"
# Every text opens right in Notepad: each line ends in CR LF, and no word of the manuals is
# split by a hyphenation break at a line's end.
for text in LICENSE.txt README.txt gainscout.txt gainscout-folder.txt; do
  lines=$(wc -l <"$work/zip/$top/$text")
  crlf=$(grep -c $'\r$' "$work/zip/$top/$text" || true)
  [ "$lines" -gt 0 ] && [ "$crlf" -eq "$lines" ] ||
    fail "$text: $crlf of its $lines lines end in CR LF"
done
for text in gainscout.txt gainscout-folder.txt; do
  ! grep -qE $'[[:alpha:]]\xe2\x80\x90\r$' "$work/zip/$top/$text" ||
    fail "$text breaks words by hyphenation: $(grep -cE $'[[:alpha:]]\xe2\x80\x90\r$' "$work/zip/$top/$text")"
done
# wine as scripts/test-windows.sh starts it; a prefix that does not exist yet is made on the way
# (without the .NET and HTML engines, which wine would try to fetch). The output goes to a file:
# wine's background services inherit the handles, and a pipe would stay open until they end.
export WINEPREFIX="${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/gainscout/wine}"
export WINEARCH=win64 WINEDEBUG=-all
status=0
(cd "$work/zip/$top" && WINEDLLOVERRIDES="mscoree,mshtml=" setarch x86_64 --addr-no-randomize \
  /usr/lib/wine/wine64 ./gainscout.exe -V </dev/null >"$work/windows-version" 2>"$work/wine.log") ||
  status=$?
if [ "$status" -ne 0 ]; then
  cat "$work/wine.log" >&2
  fail "gainscout.exe -V under wine ended with status $status"
fi
[ "$(tr -d '\r' <"$work/windows-version")" = "$version_line" ] ||
  fail "gainscout.exe -V under wine printed '$(cat "$work/windows-version")', not '$version_line'"
echo "gainscout.exe -V under wine: $version_line" >&2

echo "Packages checked: $(basename "$tarball") $(basename "$deb") $(basename "$zip")" >&2
