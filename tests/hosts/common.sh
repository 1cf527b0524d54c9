# Sourced by the host tests, which set $name (the host) and $package (its
# Debian package), and $module_file if the module they test is not the VST 2
# one, OmbrelDemo.so. Sets $build, $module and a private $work folder (also
# $HOME), removed on exit, and gives the checks and host_step, which runs
# every host process (host-step.sh).

build=${1:-build/release}
module_file=${module_file:-OmbrelDemo.so}
[[ -f $build/$module_file ]] || { echo "$name: FAILED: no module at $build/$module_file; build first" >&2; exit 1; }
module=$(realpath "$build/$module_file")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home TMPDIR=$work
mkdir "$HOME"
echo "$name: $(dpkg-query -W -f='${Package} ${Version}' "$package" 2>/dev/null || echo "$package (not installed)")"

fail() {
  echo "$name: FAILED: $*" >&2
  exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/host-step.sh"

# need PROGRAM: fails unless PROGRAM (a name or a path) runs.
need() {
  command -v "$1" >/dev/null || fail "$1 not found; install the Debian package $package"
}

# need_lv2_bundle: sets $lv2_bundle, the plug-in's $lv2_uri and $lv2_path,
# the LV2_PATH that finds the bundle in the build folder before the LV2
# vocabulary (lv2core and the rest) and Debian's plug-ins.
need_lv2_bundle() {
  lv2_bundle=$(realpath "$build")/ombrel-demo.lv2
  [[ -f $lv2_bundle/manifest.ttl ]] || fail "no LV2 bundle at $lv2_bundle; build first"
  lv2_uri=https://www.ombrel.example/plugins/demo
  lv2_path=$(realpath "$build"):/usr/lib/lv2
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
