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

# Sanitizers: the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer,
# the thread tests under ThreadSanitizer. The tests that load other makers'
# modules run without the leak check: those modules leak in their own start-up.
for preset in asan tsan; do
  echo "== $preset"
  cmake --preset "$preset" -DOMBREL_WERROR=ON
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
ctest --preset asan-third-party

echo "== valgrind: the module as shipped, with its own C++ runtime"
valgrind -q --leak-check=full --errors-for-leak-kinds=definite,indirect --error-exitcode=1 \
  build/release/tests/ombrel_module_tests --gtest_brief=1

echo "== fuzz"
cmake --preset fuzz -DOMBREL_WERROR=ON
cmake --build --preset fuzz
bash scripts/fuzz.sh
