#!/usr/bin/env bash
# Ardour 6 (Debian 11) with the VST 2 module: its scanner describes a copy
# of the module, and ardour6-export renders a session written by
# ardour6-session.sh with the plug-in on the track; the export is compared
# bit for bit with the module driven directly.
#
#   bash tests/hosts/ardour6.sh [BUILD_DIR]
set -euo pipefail
name=ardour6
package=ardour
here=$(dirname "$(realpath "$0")")
source "$here/common.sh"
source "$here/ardour6-session.sh"

# Ardour 6 caches a VST 2 scan in a .fsi64 file.
ardour_scan vst fsi64
expect "scan" "$(sed -n 1,3p "$cache" | paste -sd";")" "Ombrel Demo;Ombrel Audio, www.ombrel.example;1332568684"

expect_exports "<Processor id=\"9200\" name=\"Ombrel Demo\" active=\"1\" user-latency=\"0\" use-user-latency=\"0\" type=\"lxvst\" unique-id=\"1332568684\" count=\"1\" custom=\"0\"><lxvst><parameters param-0=\"$gain\"/></lxvst></Processor>"
passed
