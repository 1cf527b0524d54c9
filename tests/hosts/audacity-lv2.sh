#!/usr/bin/env bash
# Audacity 3.7, scripted, with the LV2 edition (audacity-render.sh) at
# Gain 0.5, given as a user preset of the plug-in.
#
#   bash tests/hosts/audacity-lv2.sh [BUILD_DIR]
set -euo pipefail
name=audacity-lv2
package=audacity
edition=lv2
gain=0.5
source "$(dirname "$(realpath "$0")")/audacity-render.sh"
