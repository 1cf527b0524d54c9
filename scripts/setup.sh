#!/usr/bin/env bash
# Fresh Debian machine to a built plug-in: installs what the build needs,
# builds the Release preset and prints where the module is.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release
echo "Built build/release/OmbrelDemo.so"
