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
need $ardour_lib/ardour-vst-scanner

# The export does not scan; it reads the cache the scanner writes (a .fsi64
# file in Ardour 6), and ignores an entry older than its module, so the copy
# is dated back.
mkdir "$work/vst"
cp "$module" "$work/vst/OmbrelDemo.so"
touch -d '-1 minute' "$work/vst/OmbrelDemo.so"
export LXVST_PATH=$work/vst
scan() {
  rm -rf "$ardour_cache"
  LD_LIBRARY_PATH=$ardour_lib timeout 60 $ardour_lib/ardour-vst-scanner -f "$work/vst/OmbrelDemo.so"
}
host_step ardour-vst-scanner "$work/scan.log" scan || true
cache=$(compgen -G "$ardour_cache/vst/*.fsi64") ||
  fail "Ardour's VST scanner did not load the module: $(tr '\n' ' ' <"$work/scan.log")"
expect "scan" "$(sed -n 1,3p "$cache" | paste -sd";")" "Ombrel Demo;Ombrel Audio, www.ombrel.example;1332568684"

expect_exports "<Processor id=\"9200\" name=\"Ombrel Demo\" active=\"1\" user-latency=\"0\" use-user-latency=\"0\" type=\"lxvst\" unique-id=\"1332568684\" count=\"1\" custom=\"0\"><lxvst><parameters param-0=\"$gain\"/></lxvst></Processor>"
passed
