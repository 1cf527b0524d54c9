#!/usr/bin/env bash
# Qtractor's plug-in scanner: what Qtractor sees of the module.
#
#   bash tests/hosts/qtractor.sh [BUILD_DIR]
set -euo pipefail
name=qtractor
package=qtractor
here=$(dirname "$(realpath "$0")")
source "$here/common.sh"

# One line per plug-in found:
# VST|name|audio in:out|MIDI in:out|parameters in:out|flags|path|index|0xUNIQUEID
scanner=$(dpkg -L qtractor 2>/dev/null | grep -m1 '/qtractor_plugin_scan$') || true
need "${scanner:-qtractor_plugin_scan}"
# Qtractor 0.9.20 (Debian 11) takes the type VST, later ones VST2.
kind=VST2
dpkg --compare-versions "$(dpkg-query -W -f='${Version}' qtractor)" ge 0.9.21 || kind=VST
scan() { timeout 60 "$scanner" <<<"$kind:$module"; }
host_step qtractor_plugin_scan "$work/scan.log" scan || true
output=$(<"$work/scan.log")
# Qtractor 1 (Debian 13) names the type VST2, Qtractor 0.9 VST.
line=$(grep -m1 -E '^VST2?\|' <<<"$output") || fail "the scanner did not load the module: $output"
IFS='|' read -r type effect audio midi parameters flags path index id <<<"$line"
if [[ $type == VST2 ]]; then echo "$name saw type: $type"; else expect type "$type" VST; fi
expect name "$effect" "Ombrel Demo"
expect "audio in:out" "$audio" 2:2
expect "MIDI in:out" "$midi" 0:0
expect "parameters in:out" "$parameters" 1:0
echo "$name saw flags: $flags"
expect path "$path" "$module"
expect index "$index" 0
expect "unique ID" "$id" 0x4f6d626c
passed
