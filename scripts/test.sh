#!/usr/bin/env bash
# Builds with g++ and clang (warnings are errors) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

for preset in release clang; do
  echo "== $preset"
  cmake --preset "$preset" -DOMBREL_WERROR=ON
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done

echo "== aarch64"
cmake --preset aarch64 -DOMBREL_WERROR=ON
cmake --build --preset aarch64
ctest --preset aarch64

echo "== windows"
cmake --preset windows -DOMBREL_WERROR=ON
cmake --build --preset windows
bash scripts/wine-ctest.sh --preset windows

echo "== hosts"
bash scripts/install-deps.sh ardour qtractor muse
for host in ardour qtractor muse; do
  bash "tests/hosts/$host.sh" build/release
done
