#!/usr/bin/env bash
# Fresh Debian machine to a built plug-in: installs what the build needs,
# builds the Release preset, prints where the module is and ends by running
# `ombrel demo`, which renders test material through it into ./ombrel-demo/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
echo "Built build/release/OmbrelDemo.so"
build/release/ombrel demo
