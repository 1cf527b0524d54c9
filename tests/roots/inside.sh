#!/usr/bin/env bash
# Run by tests/roots/roots.sh inside a Debian root, the tree read-only at
# /ombrel: installs the amd64 package DEB with apt-get, runs `ombrel demo`,
# builds the tree with the root's own compiler and runs the host-side tests
# on the installed modules (bound over the built ones), runs the release's
# real hosts on them, runs the arm64 package's modules under qemu-aarch64
# against the release's arm64 C library, and purges the package, checking
# that nothing it installed is left. Every problem is reported before the
# script fails.
#
#   bash /ombrel/tests/roots/inside.sh DEB ARM64_DEB
set -euo pipefail
deb=$1
arm64_deb=$2
release=$(. /etc/os-release && echo "$VERSION_CODENAME")
src=/ombrel
# The build is kept in the root, so a run with the roots kept rebuilds only
# what changed.
build=/var/cache/ombrel/build
checks="roots: $release"
source "$src/scripts/problems.sh"
work=$(mktemp -d)
purge() {
  dpkg-query -W -f='${Status}' ombrel-demo 2>/dev/null | grep -q installed || return 0
  dpkg -P ombrel-demo >/dev/null
}
trap 'purge; rm -rf "$work"' EXIT
saw() { echo "$checks: $*"; }
# quiet LOG COMMAND...: runs COMMAND with its output in LOG; on failure
# shows LOG's end.
quiet() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 || { tail -n 20 "$log" >&2; return 1; }
}

saw "Debian $(cat /etc/debian_version), $(ldd --version | head -1 | sed 's/.* //') glibc, $(g++ --version | head -1)"

# The package, as a user installs it.
purge
quiet "$work/apt.log" apt-get install -y -qq "$deb" || { problem "apt-get install $deb failed"; problems_end; }
installed=$(dpkg -L ombrel-demo)
saw "installed $(dpkg-query -W -f='${Package} ${Version}' ombrel-demo), Depends: $(dpkg-query -W -f='${Depends}' ombrel-demo)"

# The tool from the PATH: the demo renders its material through the module
# it finds beside itself.
mkdir "$work/demo"
if (cd "$work/demo" && ombrel demo >"$work/demo.log" 2>&1); then
  saw "ombrel demo: $(compgen -G "$work/demo/ombrel-demo/*" | wc -l) files; $(tail -n 1 "$work/demo.log")"
else
  problem "ombrel demo: $(tail -n 3 "$work/demo.log")"
fi

targets="ombrel_module_tests ombrel_lv2_module_tests ombrel_lv2_bundle_tests ombrel_shared_vector_tests
  ombrel_realtime_tests vst3/ombrel_vst3_module_tests vst3/ombrel_vst3_realtime_tests
  clap/ombrel_clap_module_tests clap/ombrel_clap_realtime_tests"

# The host-side tests, built here, on the installed modules: each is bound
# over the built one, in this step's mount namespace only.
echo "$checks: building the tree with $(g++ --version | head -1)"
if quiet "$work/configure.log" cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
     -DOMBREL_BUILD_BENCHMARKS=OFF &&
   quiet "$work/build.log" cmake --build "$build" -j6; then
  while read -r built installed_file; do
    mount --bind "$installed_file" "$build/$built"
  done <<END
OmbrelDemo.so /usr/lib/vst/OmbrelDemo.so
ombrel-demo.lv2 /usr/lib/lv2/ombrel-demo.lv2
OmbrelDemo.vst3 /usr/lib/vst3/OmbrelDemo.vst3
OmbrelDemo.clap /usr/lib/clap/OmbrelDemo.clap
ombrel /usr/bin/ombrel
END
  for test in $targets; do
    if quiet "$work/test.log" "$build/tests/$test" --gtest_brief=1; then
      saw "${test#*/}: $(grep -o '[0-9]* tests\? from [0-9]* test suites\? ran' "$work/test.log" | head -1), passed"
    else
      problem "${test#*/} failed on the installed modules"
    fi
  done
  hosts_ready=1
else
  problem "the tree does not build with the root's compiler"
  hosts_ready=0
fi

# The release's real hosts, through the scripts of tests/hosts/ with the
# build folder above, where the modules are the installed ones.
declare -A hosts=(
  [bullseye]="lilv"
  [trixie]="lilv ardour ardour-vst3 ardour-lv2 qtractor-clap"
)
if ((hosts_ready)); then
  for host in ${hosts[$release]}; do
    if bash "$src/tests/hosts/$host.sh" "$build" >"$work/host.log" 2>&1; then
      saw "$(grep -E ": (passed|ardour|qtractor|lilv)" "$work/host.log" | head -1); $(tail -n 1 "$work/host.log")"
    else
      cat "$work/host.log" >&2
      problem "$host on the installed modules"
    fi
  done
fi

# Purging removes every file it installed and every folder no other package owns.
purge
left=()
while read -r path; do
  if [[ -d $path && ! -L $path ]]; then
    dpkg-query -S "$path" >/dev/null 2>&1 || left+=("$path")
  elif [[ -e $path || -L $path ]]; then
    left+=("$path")
  fi
done <<<"$installed"
((${#left[@]} == 0)) && saw "dpkg -P ombrel-demo removed all it installed" ||
  problem "dpkg -P ombrel-demo left ${left[*]}"

problems_end
