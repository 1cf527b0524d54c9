#!/usr/bin/env bash
# MusE's plug-in scanner: what MusE sees of the module.
#
#   bash tests/hosts/muse.sh [BUILD_DIR]
set -euo pipefail
name=muse
package=muse
here=$(dirname "$(realpath "$0")")
source "$here/common.sh"
need muse_plugin_scan

# The scanner writes only into a file that already exists. Type 16 is
# Linux VST; -p lists the ports.
report=$work/scan.xml
scan() {
  : >"$report"
  timeout 60 muse_plugin_scan -t 16 -f "$module" -o "$report" -p
}
host_step muse_plugin_scan "$work/scan.log" scan || true
grep -q '<uniqueID>' "$report" ||
  fail "the scanner did not load the module: $(tr '\n' ' ' <"$work/scan.log")"

# field TAG: the text of the first <TAG>...</TAG> in the report.
field() { sed -n "s|.*<$1>\(.*\)</$1>.*|\1|p" "$report" | head -1; }
expect name "$(field name)" "Ombrel Demo"
expect maker "$(field maker)" "Ombrel Audio, www.ombrel.example"
expect "unique ID" "$(field uniqueID)" 1332568684
expect "interface version" "$(field apiVersionMajor)" 2300
expect "audio inputs" "$(field inports)" 2
expect "audio outputs" "$(field outports)" 2
expect "control inputs" "$(field ctlInports)" 1
expect "named ports" "$(sed -n 's|.*<port name="\([^"]\+\)".*|\1|p' "$report" | paste -sd,)" Gain
passed
