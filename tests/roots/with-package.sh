#!/usr/bin/env bash
# Run inside a Debian root (tests/roots/in-root.sh), the tree read-only at
# /ombrel, with the package installed: `ombrel demo`, the host-side tests
# of BUILD, built with the root's compiler, on the installed modules (bound
# over the built ones), and the release's real hosts on them. Every problem
# is reported before the script fails.
#
#   bash /ombrel/tests/roots/with-package.sh BUILD
set -euo pipefail
build=$1
release=$(. /etc/os-release && echo "$VERSION_CODENAME")
src=/ombrel
checks="roots: $release"
source "$src/scripts/problems.sh"
source "$src/tests/roots/package-tests.sh"
work=$(mktemp -d)
trap 'unbind_package; rm -rf "$work"' EXIT
saw() { echo "$checks: $*"; }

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

# The host-side tests on the installed modules.
bind_package "$build" ""
run_package_tests "$build" "$work/tests"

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
