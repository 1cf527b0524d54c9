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
gain=0.5
ardour_scan vst v2i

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
