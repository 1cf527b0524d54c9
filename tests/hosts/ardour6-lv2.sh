#!/usr/bin/env bash
# Ardour 6 (Debian 11) with the LV2 edition: ardour6-export renders a
# session written by ardour6-session.sh with the plug-in from the bundle on
# the track, and the export is compared bit for bit with the VST 2 module
# driven directly.
#
#   bash tests/hosts/ardour6-lv2.sh [BUILD_DIR]
set -euo pipefail
name=ardour6-lv2
package=ardour
here=$(dirname "$(realpath "$0")")
source "$here/common.sh"
need_lv2_bundle
# The export finds the bundle through lilv, which reads LV2_PATH.
export LV2_PATH=$lv2_path
source "$here/ardour6-session.sh"

expect_exports "<Processor id=\"9200\" name=\"Ombrel Demo\" active=\"1\" user-latency=\"0\" use-user-latency=\"0\" type=\"lv2\" unique-id=\"$lv2_uri\" count=\"1\" custom=\"0\"><lv2><Port symbol=\"gain\" value=\"$gain\"/></lv2></Processor>"
passed
