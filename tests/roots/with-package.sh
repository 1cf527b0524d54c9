#!/usr/bin/env bash
# Run inside a Debian root (tests/roots/in-root.sh), the tree read-only at
# /ombrel, with the package installed: `ombrel demo`, the host-side tests
# of BUILD, built with the root's compiler, on the installed modules (bound
# over the built ones), and the release's real hosts on them. Every problem
# is reported before the script fails.
#
#   bash /ombrel/tests/roots/with-package.sh BUILD
#
# Where BUILD has no file of its own (no tool where the root's compiler
# cannot build it), it gets a link to the installed one.
set -euo pipefail
build=$1
release=$(. /etc/os-release && echo "$VERSION_CODENAME")
src=/ombrel
checks="roots: $release"
source "$src/scripts/problems.sh"
work=$(mktemp -d)
bound=()
unbind() {
  for path in "${bound[@]}"; do umount "$path"; done
}
trap 'unbind; rm -rf "$work"' EXIT
saw() { echo "$checks: $*"; }
# quiet LOG COMMAND...: runs COMMAND with its output in LOG; on failure
# shows LOG's end.
quiet() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 || { tail -n 20 "$log" >&2; return 1; }
}

# The tool from the PATH: the demo renders its material through the module
# it finds beside itself.
mkdir "$work/demo"
if (cd "$work/demo" && ombrel demo >"$work/demo.log" 2>&1); then
  saw "ombrel demo: $(compgen -G "$work/demo/ombrel-demo/*" | wc -l) files; $(tail -n 1 "$work/demo.log")"
else
  problem "ombrel demo: $(tail -n 3 "$work/demo.log")"
fi

# An MP3 file: libsndfile 1.1 and later write one; an older one (Debian
# 11's) is refused in one line that names it, and no file is left.
mp3=$work/demo/mix.mp3
mp3_said=$(ombrel render "$work/demo/ombrel-demo/mix-dry.wav" "$mp3" --quiet 2>&1) && mp3_status=0 || mp3_status=$?
if dpkg --compare-versions "$(dpkg-query -W -f='${Version}' libsndfile1)" ge 1.1; then
  [[ $mp3_status == 0 && -s $mp3 ]] && saw "ombrel render writes MP3" ||
    problem "ombrel render does not write MP3 with libsndfile 1.1 or later: $mp3_said"
elif [[ $mp3_status != 0 && ! -e $mp3 && $mp3_said =~ ^"ombrel render: libsndfile-"[0-9.]+" cannot write .mp3 files ($mp3)"$ ]]; then
  saw "$mp3_said"
else
  problem "ombrel render to MP3 with an older libsndfile: exit $mp3_status, '$mp3_said'$([[ -e $mp3 ]] && echo ', a file left')"
fi

# The host-side tests on the installed modules: each installed file is
# bound over the built one, in this step's mount namespace only.
while read -r built installed; do
  if [[ -e $build/$built && ! -L $build/$built ]]; then
    mount --bind "$installed" "$build/$built"
    bound+=("$build/$built")
  else
    ln -sfn "$installed" "$build/$built"
  fi
done <<END
OmbrelDemo.so /usr/lib/vst/OmbrelDemo.so
ombrel-demo.lv2 /usr/lib/lv2/ombrel-demo.lv2
OmbrelDemo.vst3 /usr/lib/vst3/OmbrelDemo.vst3
OmbrelDemo.clap /usr/lib/clap/OmbrelDemo.clap
ombrel /usr/bin/ombrel
END
# Each test where the build puts it, as ninja names its output.
targets=$(ninja -C "$build" -t targets all)
for test in ombrel_module_tests ombrel_realtime_tests ombrel_shared_vector_tests ombrel_edition_rules_tests \
            ombrel_lv2_module_tests ombrel_lv2_bundle_tests ombrel_lv2_realtime_tests \
            ombrel_vst3_module_tests ombrel_vst3_realtime_tests ombrel_clap_module_tests ombrel_clap_realtime_tests; do
  path=$(sed -n "s|^\(\([^ ]*/\)\{0,1\}$test\): CXX_EXECUTABLE_LINKER.*|\1|p" <<<"$targets")
  if [[ -z $path ]]; then
    problem "the build has no $test"
  elif quiet "$work/test.log" "$build/$path" --gtest_brief=1; then
    saw "$test: $(grep -o '[0-9]* tests\? from [0-9]* test suites\? ran' "$work/test.log" | head -1), passed"
  else
    problem "$test failed on the installed modules"
  fi
done

# The release's real hosts, through the scripts of tests/hosts/ with the
# build folder above, where the modules are the installed ones.
declare -A hosts=(
  [bullseye]="lilv ardour6 ardour6-vst3 ardour6-lv2"
  [trixie]="lilv ardour ardour-vst3 ardour-lv2 qtractor-clap-render qtractor-vst3-render qtractor-vst3
            audacity audacity-lv2"
)
for host in ${hosts[$release]}; do
  if bash "$src/tests/hosts/$host.sh" "$build" >"$work/host.log" 2>&1; then
    grep -E "^$host(:| saw (name|class|lv2_validate))" "$work/host.log" | sed "s/^/$checks: /"
  else
    cat "$work/host.log" >&2
    problem "$host on the installed modules"
  fi
done

problems_end
