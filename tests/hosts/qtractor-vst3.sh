#!/usr/bin/env bash
# Qtractor's plug-in scanner on the VST 3 bundle's module (Qtractor 1 and
# later; Debian 12's 0.9.31 has no VST 3): what Qtractor sees of it.
#
#   bash tests/hosts/qtractor-vst3.sh [BUILD_DIR]
set -euo pipefail
name=qtractor-vst3
package=qtractor
module_file=OmbrelDemo.vst3/Contents/$(uname -m)-linux/OmbrelDemo.so
kind=VST3
source "$(dirname "$(realpath "$0")")/qtractor-scan.sh"
