#!/usr/bin/env bash
# Installs the amd64 package as a user does (apt-get install ./dist/...deb),
# checks that hosts and tools find all of it with no search path set, runs
# COMMAND (if given) with the package installed, and purges it again,
# checking that nothing it installed is left. Every problem is reported
# before the script fails; the package is purged on any exit.
#
#   bash tests/package/installed.sh [DIST] [BUILD_DIR] [COMMAND...]
#
# BUILD_DIR holds the shared-vector test (default build/package-amd64). It
# runs only inside a root that tests/roots/roots.sh made, so that a package
# the user installed on the machine is never purged.
set -euo pipefail
dist=${1:-dist}
build=${2:-build/package-amd64}
after=("${@:3}")
here=$(dirname "$(realpath "$0")")
[[ -f /.ombrel-root ]] ||
  { echo "installed: FAILED: runs only inside a root of tests/roots/roots.sh: it installs and purges ombrel-demo" >&2; exit 1; }
deb=$(compgen -G "$dist/ombrel-demo_*_amd64.deb") || { echo "installed: FAILED: no amd64 package in $dist" >&2; exit 1; }
deb=$(realpath "$deb")
vector=$(realpath -m "$build/tests/ombrel_shared_vector_tests")
version=$(dpkg-deb -f "$deb" Version)

unset LXVST_PATH VST_PATH VST2_PATH VST3_PATH LV2_PATH
work=$(mktemp -d)
export HOME=$work/home TMPDIR=$work
mkdir "$HOME"
purge() {
  dpkg-query -W -f='${Status}' ombrel-demo 2>/dev/null | grep -q installed || return 0
  DEBIAN_FRONTEND=noninteractive dpkg -P ombrel-demo >/dev/null
}
trap 'purge; rm -rf "$work"' EXIT

checks=installed
source "$here/../../scripts/problems.sh"
name=installed
source "$here/../hosts/host-step.sh"
saw() {
  echo "installed: $1 saw $2"
}

purge
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; problem "apt-get install $deb failed"; exit 1; }
installed=$(dpkg -L ombrel-demo)
echo "installed: ombrel-demo $version, $(grep -c . <<<"$installed") paths"

# Ardour: its scanner reads the module into its cache, and Ardour then lists
# it from its own default search path. Its programs and folders carry its
# major version; Ardour 6 has no Lua session, and only its scanners run
# (it keeps a VST 2 plug-in's description in a .fsi64 file).
ardour_version=$(compgen -G '/usr/lib/ardour[0-9]*' | sed 's|.*/ardour||' | sort -n | tail -1) || true
ardour_lib=/usr/lib/ardour$ardour_version
ardour_cache=$HOME/.cache/ardour$ardour_version
ardour_lua=ardour$ardour_version-lua
command -v "$ardour_lua" >/dev/null || ardour_lua=
scan() {
  rm -rf "$ardour_cache"
  LD_LIBRARY_PATH=$ardour_lib timeout 60 "$ardour_lib/ardour-vst-scanner" -f /usr/lib/vst/OmbrelDemo.so
}
find_module() {
  rm -rf "$work/session"
  timeout 120 "$ardour_lua" "$here/ardour-find.lua" "$work/session" LXVST 1332568684
}
host_step ardour-vst-scanner "$work/scan.log" scan || true
if [[ -z $ardour_lua ]] && compgen -G "$ardour_cache/vst/*.fsi64" >/dev/null; then
  saw "ardour $ardour_version's scanner" "$(head -3 "$(compgen -G "$ardour_cache/vst/*.fsi64")" | paste -sd' ')"
elif compgen -G "$ardour_cache/vst/*.v2i" >/dev/null; then
  host_step "$ardour_lua ardour-find.lua" "$work/find.log" find_module || true
  found=$(grep '^saw ' "$work/find.log") || true
  if [[ $found == *"saw path: /usr/lib/vst/OmbrelDemo.so"* ]]; then
    saw ardour "$(sed 's/^saw //' <<<"$found" | paste -sd';' | sed 's/;/; /g')"
  else
    problem "Ardour does not list the installed module: $found"
  fi
else
  problem "Ardour's scanner did not read /usr/lib/vst/OmbrelDemo.so: $(tr '\n' ' ' <"$work/scan.log")"
fi

# Ardour's VST 3 scanner on the bundle where the package put it, and Ardour
# then lists the plug-in from its own VST 3 search path, VST3_PATH unset.
bundle=/usr/lib/vst3/OmbrelDemo.vst3
scan3() {
  rm -rf "$ardour_cache"
  LD_LIBRARY_PATH=$ardour_lib timeout 60 "$ardour_lib/ardour-vst3-scanner" "$bundle"
}
find_bundle() {
  rm -rf "$work/session3"
  timeout 120 "$ardour_lua" "$here/ardour-find.lua" "$work/session3" VST3 B0A19B357A336083E2B031C342C65DE6
}
host_step ardour-vst3-scanner "$work/scan3.log" scan3 || true
if [[ -z $ardour_lua ]] && compgen -G "$ardour_cache/vst/*.v3i" >/dev/null; then
  saw "ardour $ardour_version's VST 3 scanner" "$(grep -o 'uid="[^"]*" name="[^"]*" vendor="[^"]*"' "$(compgen -G "$ardour_cache/vst/*.v3i")")"
elif compgen -G "$ardour_cache/vst/*.v3i" >/dev/null; then
  host_step "$ardour_lua ardour-find.lua" "$work/find3.log" find_bundle || true
  found=$(grep '^saw ' "$work/find3.log") || true
  if [[ $found == *"saw path: $bundle/Contents/x86_64-linux/OmbrelDemo.so"* ]]; then
    saw "ardour (VST 3)" "$(sed 's/^saw //' <<<"$found" | paste -sd';' | sed 's/;/; /g')"
  else
    problem "Ardour does not list the installed VST 3 bundle: $found"
  fi
else
  problem "Ardour's VST 3 scanner did not read $bundle: $(tr '\n' ' ' <"$work/scan3.log")"
fi

# Qtractor and MusE: their scanners, as tests/hosts/ runs them, on the
# modules where the package put them; Qtractor's CLAP and VST 3 scanners
# where Qtractor has them (Debian 11's 0.9.20 names no CLAP_PATH, Debian
# 12's 0.9.31 no VST3_PATH).
hosts=(qtractor:/usr/lib/vst muse:/usr/lib/vst)
! grep -qa CLAP_PATH "$(command -v qtractor)" || hosts+=(qtractor-clap:/usr/lib/clap)
! grep -qa VST3_PATH "$(command -v qtractor)" || hosts+=(qtractor-vst3:/usr/lib/vst3)
for host in "${hosts[@]}"; do
  folder=${host#*:}
  host=${host%%:*}
  if log=$(bash "$here/../hosts/$host.sh" "$folder" 2>&1); then
    saw $host "$(grep "^$host saw " <<<"$log" | sed "s/^$host saw //" | paste -sd';' | sed 's/;/; /g')"
  else
    problem "$host: $(grep FAILED <<<"$log")"
  fi
done

# LV2 hosts: lilv finds the plug-in on its default path.
uri=https://www.ombrel.example/plugins/demo
if lv2ls | grep -qx "$uri"; then
  saw lilv "$uri ($(lv2info "$uri" | sed -n 's/^\s*Name:\s*//p' | head -1))"
else
  problem "lv2ls does not list $uri: the package has no LV2 bundle in /usr/lib/lv2"
fi

# The tool from the PATH, its manual and its completion.
cd "$work"
[[ $(command -v ombrel) == /usr/bin/ombrel ]] || problem "ombrel on the PATH is '$(command -v ombrel)'"
if info=$(ombrel info 2>&1) && [[ $info == "module             /usr/bin/../lib/vst/OmbrelDemo.so"$'\n'"effect name        Ombrel Demo"$'\n'* ]]; then
  saw "ombrel info" "$(head -2 <<<"$info" | tr -s ' ' | paste -sd';' | sed 's/;/; /g')"
else
  problem "ombrel info: $info"
fi
if versionText=$(ombrel --version 2>&1) && [[ $versionText == "ombrel $version"* ]]; then
  saw "ombrel --version" "$(paste -sd';' <<<"$versionText" | sed 's/;/; /g')"
else
  problem "ombrel --version: $versionText"
fi
page=$(man -w ombrel 2>&1) || true
[[ $page == /usr/share/man/man1/ombrel.1.gz ]] && saw "man -w ombrel" "$page" ||
  problem "man -w ombrel: $page"
completion=/usr/share/bash-completion/completions/ombrel
if loads=$(bash "$here/../check-completion-loads.sh"); then
  saw "bash completion" "$completion, ${loads#bash completion: }"
else
  problem "bash completion from $completion: $loads"
fi

# The installed module gives the shared vector's bits, where the build has
# the test.
if [[ ! -x $vector ]]; then
  echo "installed: the shared vector: NOT RUN, $build has no ombrel_shared_vector_tests"
elif OMBREL_MODULE=/usr/lib/vst/OmbrelDemo.so "$vector" --gtest_brief=1 >"$work/vector.log" 2>&1; then
  saw "the shared vector" "the recorded bits from /usr/lib/vst/OmbrelDemo.so"
else
  problem "the installed module does not give the shared vector's bits: $(tail -3 "$work/vector.log")"
fi

if ((${#after[@]})); then
  "${after[@]}" || problem "with the package installed: ${after[*]} failed"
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
((${#left[@]} == 0)) && echo "installed: dpkg -P ombrel-demo removed all it installed" ||
  problem "dpkg -P ombrel-demo left ${left[*]}"

problems_end
