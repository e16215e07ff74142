# Shared by the scripts: where the repository is, installing what a fresh Debian lacks, and
# configuring and building. Sourced, not run.

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir="$repo/build"
# Parallel test jobs: CTest's own CTEST_PARALLEL_LEVEL when set, else one a core. (cmake --build
# takes CMAKE_BUILD_PARALLEL_LEVEL by itself.)
test_jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}

# What CI builds differently, for every build directory the scripts configure: warnings are
# errors. Given both ways, since CMake would otherwise keep the value of an earlier configuration.
case ${CI:-} in
  '' | false | 0) ci_options=(-DGAINSCOUT_WERROR=OFF) ;;
  *) ci_options=(-DGAINSCOUT_WERROR=ON) ;;
esac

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
  # zsh, fish and GNU parallel run the README's recipes; GNU time measures peak memory;
  # iso-codes holds the ISO 639 table that folder.language_codes checks the -a codes against.
  require_packages g++ cmake ninja-build libgtest-dev libbenchmark-dev ffmpeg python3 unicode-data \
    time zsh fish parallel python3-mutagen iso-codes
}

# An ffmpeg build that the tests run with cannot be had, so the tests that need it are skipped:
# said loudly, and with CI set a failure of the run, unless GAINSCOUT_ALLOW_MISSING_FFMPEG=1
# says that the skip is meant.
#   missing_ffmpeg WHAT-IS-SKIPPED
missing_ffmpeg() {
  echo "" >&2
  echo "!!! SKIPPED: $1" >&2
  case ${CI:-} in
    '' | false | 0)
      echo "" >&2
      return 0
      ;;
  esac
  if [ "${GAINSCOUT_ALLOW_MISSING_FFMPEG:-}" = 1 ]; then
    echo "!!! GAINSCOUT_ALLOW_MISSING_FFMPEG=1: the skip is meant" >&2
    echo "" >&2
    return 0
  fi
  echo "!!! CI is set: a missing ffmpeg build fails the run (GAINSCOUT_ALLOW_MISSING_FFMPEG=1 allows it)" >&2
  exit 1
}

# Fetches the ffmpeg builds of the kind given (scripts/fetch-ffmpeg.sh) before the tests; when
# they cannot be had, missing_ffmpeg says which tests are skipped. Any other failure of the
# fetch ends the run.
#   fetch_ffmpeg KIND WHAT-IS-SKIPPED
fetch_ffmpeg() {
  local status=0
  bash "$repo/scripts/fetch-ffmpeg.sh" "$1" >/dev/null || status=$?
  case $status in
    0) ;;
    77) missing_ffmpeg "$2" ;;
    *)
      echo "scripts/fetch-ffmpeg.sh $1 ended with status $status" >&2
      exit "$status"
      ;;
  esac
}

# Configures a build directory with Ninja, the CI options and the options given. It runs every
# time: an existing directory is only brought up to date (well under a second), and a change of
# options, CI's included, always takes effect.
#   configure DIRECTORY [CMAKE-OPTION...]
configure() {
  local directory=$1
  shift
  cmake -S "$repo" -B "$directory" -G Ninja "${ci_options[@]}" "$@" >&2
}

# Configures build/ (Release, with the tests and the benchmarks) and builds the given targets
# (all when none are given).
build() {
  configure "$build_dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DGAINSCOUT_BENCH=ON
  if [ $# -eq 0 ]; then
    cmake --build "$build_dir" >&2
  else
    cmake --build "$build_dir" --target "$@" >&2
  fi
}
