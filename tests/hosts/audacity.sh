#!/usr/bin/env bash
# Audacity 3.7, scripted, with the VST 2 module (audacity-render.sh), at
# the plug-in's default gain: Audacity 3.7.3 hands a scripted VST 2 effect
# the settings it had when it first made the effect, whatever preset the
# command names (docs/hosts.md).
#
#   bash tests/hosts/audacity.sh [BUILD_DIR]
set -euo pipefail
name=audacity
package=audacity
edition=vst
gain=
source "$(dirname "$(realpath "$0")")/audacity-render.sh"
