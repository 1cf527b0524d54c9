# Sourced by the host tests, which set $name (the host) and $package (its
# Debian package). Sets $build, $module and a private $work folder (also
# $HOME), removed on exit, and gives the checks.

build=${1:-build/release}
[[ -f $build/OmbrelDemo.so ]] || { echo "$name: FAILED: no module at $build/OmbrelDemo.so; build first" >&2; exit 1; }
module=$(realpath "$build/OmbrelDemo.so")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home TMPDIR=$work
mkdir "$HOME"
echo "$name: $(dpkg-query -W -f='${Package} ${Version}' "$package" 2>/dev/null || echo "$package (not installed)")"

fail() {
  echo "$name: FAILED: $*" >&2
  exit 1
}

# need PROGRAM: fails unless PROGRAM (a name or a path) runs.
need() {
  command -v "$1" >/dev/null || fail "$1 not found; install the Debian package $package"
}

passed() {
  echo "$name: passed in ${SECONDS}s"
}

# expect WHAT ACTUAL EXPECTED: prints what the host saw, fails on a difference.
expect() {
  if [[ $2 == "$3" ]]; then
    echo "$name saw $1: $2"
  else
    fail "$1 is '$2', expected '$3'"
  fi
}
