#!/usr/bin/env bash
# Qtractor's engine, headless, playing a session through the CLAP module
# (qtractor-render.sh), the gain in the plug-in's saved state.
#
#   bash tests/hosts/qtractor-clap-render.sh [BUILD_DIR]
set -euo pipefail
name=qtractor-clap-render
package=qtractor
plugin_type=CLAP
plugin_file=OmbrelDemo.clap
# The plug-in's saved state as Qtractor keeps it: base64 of Qt's qCompress
# (the length as 4 bytes big-endian, then zlib) of the 16-byte state "Ombg",
# format 1, gain 0.5. The session's parameter value says 0.25: Qtractor
# restores the gain from the state, so the sound at 0.5 shows the state was
# loaded.
plugin_gain=0.25
plugin_configs='      <config key="state">AAAAEHic889NSmdkgIEH9gAYBQKm</config>'
source "$(dirname "$(realpath "$0")")/qtractor-render.sh"
