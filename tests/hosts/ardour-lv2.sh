#!/usr/bin/env bash
# Ardour 7, headless, with the LV2 edition: inserts the plug-in from the
# bundle on a stereo track and checks what Ardour sees, then exports a
# session through it and compares the export bit for bit with the module
# driven directly.
#
#   bash tests/hosts/ardour-lv2.sh [BUILD_DIR]
set -euo pipefail
name=ardour-lv2
package=ardour
here=$(dirname "$(realpath "$0")")
source "$here/common.sh"
source "$here/ardour-session.sh"
need_lv2_bundle
gain=0.5

# Ardour finds LV2 plug-ins through lilv, which reads LV2_PATH in place of
# its default path; the export needs it too, or it comes out dry.
export LV2_PATH=$lv2_path

record_take

seen=$(lua ardour-insert.lua "$session" take LV2 "$lv2_uri" "$gain")
saw() { sed -n "s|^saw $1: ||p" <<<"$seen"; }
expect name "$(saw name)" "Ombrel Demo"
expect maker "$(saw maker)" "Ombrel Audio"
expect "unique ID" "$(saw 'unique ID')" "$lv2_uri"
expect inputs/outputs "$(saw inputs/outputs)" 2/2
expect parameters "$(saw parameters)" 1
expect "parameter 0" "$(saw 'parameter 0')" "Gain = 1.0"
expect "range 0" "$(saw 'range 0')" "0.0 to 1.0, default 1.0"
grep -qx "set parameter 0 = $gain" <<<"$seen" || fail "Gain did not take the value $gain: $seen"
expect "display 0" "$(saw 'display 0')" "* 0.500"
expect "saved gain" "$(saved | sed -n 's|^ *<Port symbol="gain" value="\([^"]*\)"/>$|\1|p')" "$gain"

expect_wet_export "$gain"
passed
