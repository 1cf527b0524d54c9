#!/usr/bin/env bash
# Qtractor's engine, headless, playing a session through the VST 3 bundle's
# module (qtractor-render.sh; Qtractor 1 and later), the gain in the
# session's parameter.
#
#   bash tests/hosts/qtractor-vst3-render.sh [BUILD_DIR]
set -euo pipefail
name=qtractor-vst3-render
package=qtractor
plugin_type=VST3
plugin_file=OmbrelDemo.vst3/Contents/$(uname -m)-linux/OmbrelDemo.so
plugin_gain=0.5
plugin_configs=
source "$(dirname "$(realpath "$0")")/qtractor-render.sh"
