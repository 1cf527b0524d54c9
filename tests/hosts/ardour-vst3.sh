#!/usr/bin/env bash
# Ardour 7, headless, with the VST 3 edition: scans the bundle, inserts it on
# a stereo track and checks what Ardour sees, then exports a session through
# it and compares the export bit for bit with the VST 2 module driven
# directly.
#
#   bash tests/hosts/ardour-vst3.sh [BUILD_DIR]
set -euo pipefail
name=ardour-vst3
package=ardour
here=$(dirname "$(realpath "$0")")
source "$here/common.sh"
source "$here/ardour-session.sh"
gain=0.5
class_id=B0A19B357A336083E2B031C342C65DE6
ardour_scan vst3 v3i
grep -q "uid=\"$class_id\" name=\"Ombrel Demo\" vendor=\"Ombrel Audio\" category=\"Fx\" version=\"1.0.0\"" "$cache" ||
  fail "the scanner's cache holds another description: $(cat "$cache")"
echo "$name saw in its scan: $(grep -o '<VST3Info [^>]*' "$cache" | cut -c11-)"

record_take

seen=$(lua ardour-insert.lua "$session" take VST3 "$class_id" "$gain")
saw() { sed -n "s|^saw $1: ||p" <<<"$seen"; }
expect name "$(saw name)" "Ombrel Demo"
expect maker "$(saw maker)" "Ombrel Audio"
expect "unique ID" "$(saw 'unique ID')" "$class_id"
expect inputs/outputs "$(saw inputs/outputs)" 2/2
expect parameters "$(saw parameters)" 1
expect "parameter 0" "$(saw 'parameter 0')" "Gain = 1.0"
expect "range 0" "$(saw 'range 0')" "0.0 to 1.0, default 1.0"
grep -qx "set parameter 0 = $gain" <<<"$seen" || fail "Gain did not take the value $gain: $seen"
# The session keeps the gain as the parameter's value, and in the chunk of
# the component's saved state: "Omb1", then 0.5 as a little-endian double.
expect "saved gain" "$(saved | sed -n 's|^ *<Port id="0" value="\([^"]*\)"/>$|\1|p')" "$gain"
state=$(saved | sed -n 's|^ *<chunk>\(.*\)</chunk>$|\1|p' | base64 -d | od -An -tx1 -v | tr -d ' \n')
expect "saved state" "$(grep -o '4f6d6231[0-9a-f]\{16\}' <<<"$state")" 4f6d6231000000000000e03f

expect_wet_export "$gain"
passed
