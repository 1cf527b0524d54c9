# Sourced inside a Debian root by in-root.sh, with-package.sh and
# arm64-in-root.sh (the last two after scripts/problems.sh): the tree's
# build, kept in the root, and its host-side tests, run on a package's files
# in place of the built ones.
#
# build_tree BUILD LOG CONFIGURE_OPTION... -- BUILD_OPTION...: configures
# the tree in BUILD and builds it, its output in LOG; on failure shows the
# first errors and returns 1. A configuration that fails is not kept: its
# cache would hold what it could not find (a compiler) for the next run.
build_tree() {
  local build=$1 log=$2 configure=()
  shift 2
  while [[ $1 != -- ]]; do configure+=("$1"); shift; done
  shift
  if ! cmake -S /ombrel -B "$build" -G Ninja "${configure[@]}" >"$log" 2>&1; then
    rm -rf "$build"
  elif cmake --build "$build" -j6 "$@" >>"$log" 2>&1; then
    return 0
  fi
  grep -m 20 -E 'error|Error' "$log" >&2 || tail -n 20 "$log" >&2
  return 1
}
#
# bind_package BUILD PREFIX: binds each file of the package, installed
# under PREFIX (empty for the installed package, or the folder a .deb was
# unpacked into), over the built one, in this step's mount namespace only;
# where BUILD has no file of its own (no tool where the root's compiler
# cannot build it), it gets a link to the package's one. unbind_package
# undoes the binds.
bound=()
bind_package() {
  local build=$1 prefix=$2 built installed
  while read -r built installed; do
    if [[ -e $build/$built && ! -L $build/$built ]]; then
      mount --bind "$prefix$installed" "$build/$built"
      bound+=("$build/$built")
    else
      ln -sfn "$prefix$installed" "$build/$built"
    fi
  done <<END
OmbrelDemo.so /usr/lib/vst/OmbrelDemo.so
ombrel-demo.lv2 /usr/lib/lv2/ombrel-demo.lv2
OmbrelDemo.vst3 /usr/lib/vst3/OmbrelDemo.vst3
OmbrelDemo.clap /usr/lib/clap/OmbrelDemo.clap
ombrel /usr/bin/ombrel
END
}
unbind_package() {
  local path
  for path in "${bound[@]}"; do umount "$path"; done
  bound=()
}

# The host-side test programs, each where the build puts it.
package_tests=(ombrel_module_tests ombrel_realtime_tests ombrel_shared_vector_tests ombrel_edition_rules_tests
               ombrel_lv2_module_tests ombrel_lv2_bundle_tests ombrel_lv2_realtime_tests
               ombrel_vst3_module_tests ombrel_vst3_realtime_tests ombrel_clap_module_tests ombrel_clap_realtime_tests)

# run_package_tests BUILD LOGS [LAUNCHER...]: runs them all at once (through
# LAUNCHER, an emulator, if given; under qemu each takes seconds), each with
# its output in LOGS/TEST.log, and reports each.
run_package_tests() {
  local build=$1 logs=$2 targets test path
  shift 2
  mkdir -p "$logs"
  # As ninja names each program's output.
  targets=$(ninja -C "$build" -t targets all)
  declare -A running=()
  for test in "${package_tests[@]}"; do
    path=$(sed -n "s|^\(\([^ ]*/\)\{0,1\}$test\): CXX_EXECUTABLE_LINKER.*|\1|p" <<<"$targets")
    if [[ -n $path ]]; then
      "$@" "$build/$path" --gtest_brief=1 >"$logs/$test.log" 2>&1 &
      running[$test]=$!
    fi
  done
  for test in "${package_tests[@]}"; do
    if [[ -z ${running[$test]:-} ]]; then
      problem "the build has no $test"
    elif wait "${running[$test]}"; then
      echo "$checks: $test: $(grep -o '[0-9]* tests\? from [0-9]* test suites\? ran' "$logs/$test.log" | head -1), passed"
    else
      tail -n 20 "$logs/$test.log" >&2
      problem "$test failed on the package's modules"
    fi
  done
}
