#!/usr/bin/env bash
# Ardour 6 (Debian 11) with the VST 3 edition: its scanner describes a copy
# of the bundle, and ardour6-export renders a session written by
# ardour6-session.sh with the plug-in on the track; the export is compared
# bit for bit with the VST 2 module driven directly.
#
#   bash tests/hosts/ardour6-vst3.sh [BUILD_DIR]
set -euo pipefail
name=ardour6-vst3
package=ardour
here=$(dirname "$(realpath "$0")")
source "$here/common.sh"
source "$here/ardour6-session.sh"
class_id=B0A19B357A336083E2B031C342C65DE6
ardour_scan vst3 v3i
grep -q "uid=\"$class_id\" name=\"Ombrel Demo\" vendor=\"Ombrel Audio\" category=\"Fx\" version=\"1.0.0\"" "$cache" ||
  fail "the scanner's cache holds another description: $(cat "$cache")"
echo "$name saw in its scan: $(grep -o '<VST3Info [^>]*' "$cache" | cut -c11- | cut -d' ' -f1-5)"

expect_exports "<Processor id=\"9200\" name=\"Ombrel Demo\" active=\"1\" user-latency=\"0\" use-user-latency=\"0\" type=\"vst3\" unique-id=\"$class_id\" count=\"1\" custom=\"0\"><vst3><Port id=\"0\" value=\"$gain\"/></vst3></Processor>"
passed
