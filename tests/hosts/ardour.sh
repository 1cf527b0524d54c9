#!/usr/bin/env bash
# Ardour 7, headless: scans the module, inserts it on a stereo track and
# checks what Ardour sees, then exports a session through it and compares
# the export bit for bit with the module driven directly.
#
#   bash tests/hosts/ardour.sh [BUILD_DIR]
set -euo pipefail
name=ardour
package=ardour
here=$(dirname "$(realpath "$0")")
source "$here/common.sh"
need ardour7-lua
need ardour7-export
need /usr/lib/ardour7/ardour-vst-scanner
tools=$build/tests/hosts
[[ -x $build/ombrel && -x $tools/ombrel_compare_wav ]] || fail "no ombrel or host test tools in $build; build first"
gain=0.5

# Ardour's Lua session does not scan; it reads the cache the scanner writes,
# and ignores an entry older than its module, so the copy is dated back.
mkdir "$work/vst"
cp "$module" "$work/vst/OmbrelDemo.so"
touch -d '-1 minute' "$work/vst/OmbrelDemo.so"
export LXVST_PATH=$work/vst
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 /usr/lib/ardour7/ardour-vst-scanner -f "$work/vst/OmbrelDemo.so" >"$work/scan.log" 2>&1 || true
compgen -G "$HOME/.cache/ardour7/vst/*.v2i" >/dev/null ||
  fail "Ardour's VST scanner did not load the module: $(tr '\n' ' ' <"$work/scan.log")"

# lua SCRIPT ARGS...: runs an Ardour Lua script and prints its report lines.
lua() {
  timeout 120 ardour7-lua "$here/$1" "${@:2}" >"$work/lua.log" 2>&1 ||
    fail "$1: $(grep -m1 '^Error' "$work/lua.log" || tail -1 "$work/lua.log")"
  grep -E '^(take|saw|set) ' "$work/lua.log" || true
}

export_session() {
  timeout 120 ardour7-export -b float -o "$1" "$session" take >"$work/export.log" 2>&1 ||
    fail "ardour7-export failed: $(tail -1 "$work/export.log")"
  [[ -s $1 ]] || fail "ardour7-export wrote no $1"
}

# Lua cannot import audio, so a take is recorded on the dummy backend and
# its files are then replaced with the test signal.
session=$work/session
take=$(lua ardour-record.lua "$session" take 3.5)
frames=$(sed -n 's/^take \([0-9]*\) at 0$/\1/p' <<<"$take")
[[ -n $frames ]] || fail "no take recorded at the session start: $take"
left=$(compgen -G "$session/interchange/*/audiofiles/*%L.wav") || fail "no left take file"
right=$(compgen -G "$session/interchange/*/audiofiles/*%R.wav") || fail "no right take file"
"$tools/ombrel_test_signal" 48000 "$frames" "$work/input.wav" "$left" "$right"

echo "$name: export without the plug-in must equal the input"
export_session "$work/dry.wav"
"$tools/ombrel_compare_wav" "$work/input.wav" "$work/dry.wav" ||
  fail "Ardour's export without the plug-in differs from its input"

seen=$(lua ardour-insert.lua "$session" take 1332568684 "$gain")
saw() { sed -n "s|^saw $1: ||p" <<<"$seen"; }
expect name "$(saw name)" "Ombrel Demo"
expect maker "$(saw maker)" "Ombrel Audio, www.ombrel.example"
expect "unique ID" "$(saw 'unique ID')" 1332568684
expect inputs/outputs "$(saw inputs/outputs)" 2/2
expect parameters "$(saw parameters)" 1
expect "parameter 0" "$(saw 'parameter 0')" "Gain = 1.0"
grep -qx "set parameter 0 = $gain" <<<"$seen" || fail "Gain did not take the value $gain: $seen"

echo "$name: export through the plug-in at Gain $gain must equal the module driven directly"
export_session "$work/wet.wav"
"$build/ombrel" render "$work/input.wav" "$work/direct.wav" --plugin "$module" --param Gain=$gain --block 256 --quiet
"$tools/ombrel_compare_wav" --allow-flush "$work/direct.wav" "$work/wet.wav" ||
  fail "Ardour's export through the plug-in differs from the module driven directly"
passed
