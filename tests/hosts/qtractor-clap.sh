#!/usr/bin/env bash
# Qtractor's plug-in scanner on the CLAP module: what Qtractor sees of it.
#
#   bash tests/hosts/qtractor-clap.sh [BUILD_DIR]
set -euo pipefail
name=qtractor-clap
package=qtractor
module_file=OmbrelDemo.clap
kind=CLAP
source "$(dirname "$(realpath "$0")")/qtractor-scan.sh"
