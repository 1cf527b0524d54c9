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
source "$here/ardour-session.sh"
need $ardour_lib/ardour-vst-scanner
gain=0.5

# Ardour's Lua session does not scan; it reads the cache the scanner writes,
# and ignores an entry older than its module, so the copy is dated back.
mkdir "$work/vst"
cp "$module" "$work/vst/OmbrelDemo.so"
touch -d '-1 minute' "$work/vst/OmbrelDemo.so"
export LXVST_PATH=$work/vst
scan() {
  rm -rf "$ardour_cache"
  LD_LIBRARY_PATH=$ardour_lib timeout 60 $ardour_lib/ardour-vst-scanner -f "$work/vst/OmbrelDemo.so"
}
host_step ardour-vst-scanner "$work/scan.log" scan || true
compgen -G "$ardour_cache/vst/*.v2i" >/dev/null ||
  fail "Ardour's VST scanner did not load the module: $(tr '\n' ' ' <"$work/scan.log")"

record_take

seen=$(lua ardour-insert.lua "$session" take LXVST 1332568684 "$gain")
saw() { sed -n "s|^saw $1: ||p" <<<"$seen"; }
expect name "$(saw name)" "Ombrel Demo"
expect maker "$(saw maker)" "Ombrel Audio, www.ombrel.example"
expect "unique ID" "$(saw 'unique ID')" 1332568684
expect inputs/outputs "$(saw inputs/outputs)" 2/2
expect parameters "$(saw parameters)" 1
expect "parameter 0" "$(saw 'parameter 0')" "Gain = 1.0"
grep -qx "set parameter 0 = $gain" <<<"$seen" || fail "Gain did not take the value $gain: $seen"
# The session keeps the gain as the parameter's value, and no chunk.
expect "saved gain" "$(saved | sed -n 's|^ *<parameters param-0="\([^"]*\)"/>$|\1|p')" "$gain"
expect "saved chunk" "$(saved | grep -c '<chunk')" 0

expect_wet_export "$gain"
passed
