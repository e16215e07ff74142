# Shared by the scripts: where the repository is, and installing what a fresh Debian lacks.
# Sourced, not run.

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$repo/build"

# Installs the Debian packages that are not installed yet; does nothing slow when all are.
require_packages() {
  local missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >&2
}

require_build_tools() {
  require_packages g++ cmake ninja-build libgtest-dev libbenchmark-dev ffmpeg python3 unicode-data
}

# Configures build/ once and builds the given targets (all when none are given).
build() {
  local werror=OFF
  [ -n "${CI:-}" ] && werror=ON
  if [ ! -f "$build_dir/build.ninja" ]; then
    cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DGAINSCOUT_WERROR="$werror" >&2
  fi
  if [ $# -eq 0 ]; then
    cmake --build "$build_dir" >&2
  else
    cmake --build "$build_dir" --target "$@" >&2
  fi
}
