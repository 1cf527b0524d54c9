#!/usr/bin/env bash
# Builds with g++ and clang (warnings are errors) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

# Every step that fails stops the run (set -e); each one that starts is counted.
steps=0
skipped=()
step() { steps=$((steps + 1)); echo "== $*"; }

bash scripts/install-deps.sh --tests

for preset in release clang; do
  step "$preset"
  cmake --preset "$preset" -DOMBREL_WERROR=ON
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done

# One render past 4 GiB, left out of ctest: it needs about 5 GB of free disk
# where the tests write their files, and is skipped, saying so, with less.
step "large output: a WAV render past 4 GiB (needs about 5 GB of free disk)"
scratch=${TMPDIR:-/tmp}
free_kib=$(df -Pk "$scratch" | awk 'NR == 2 { print $4 }')
if ((free_kib < 5 * 1024 * 1024)); then
  echo "skipped: $scratch has $((free_kib / 1024 / 1024)) GiB free, the render needs about 5 GB"
else
  TIMEFORMAT="the render past 4 GiB took %R s"
  time build/release/tests/ombrel_tool_tests --gtest_brief=1 --gtest_also_run_disabled_tests \
    --gtest_filter='Render.DISABLED_WavPastFourGibibytes*'
fi

step "aarch64"
cmake --preset aarch64 -DOMBREL_WERROR=ON
cmake --build --preset aarch64
ctest --preset aarch64

step "windows"
cmake --preset windows -DOMBREL_WERROR=ON
cmake --build --preset windows
bash scripts/wine-ctest.sh --preset windows

step "hosts"
bash scripts/install-deps.sh ardour qtractor muse lilv-utils sordi jackd2 libjack-jackd2-dev xvfb
for host in ardour qtractor qtractor-clap qtractor-clap-render muse lilv ardour-lv2 ardour-vst3; do
  bash "tests/hosts/$host.sh" build/release
done

# The release packages: built and checked, then installed in a Debian 11
# and a Debian 13 root (kept between runs), where the host-side tests, the
# real hosts and the tools run on them, and purged there. A root that must
# be made while the Debian archive cannot be reached skips the step, saying so.
step "packages"
bash scripts/package.sh
bash tests/package/contents.sh
step "roots: the packages on Debian 11 and 13"
roots=0
bash tests/roots/roots.sh dist || roots=$?
((roots == 0 || roots == 77)) || exit "$roots"
((roots == 0)) || skipped+=("roots")

# The `user` preset's install, built and installed by a user who is not root.
step "install for one user"
bash tests/check-user-install.sh

# Sanitizers: the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer,
# the thread tests under ThreadSanitizer, and the whole suite again under g++'s
# UndefinedBehaviorSanitizer, which sees the misaligned and mistyped accesses
# that clang's intrinsics headers hide. The tests that load other makers'
# modules run without the leak check: those modules leak in their own start-up.
for preset in asan tsan ubsan-gcc; do
  step "$preset"
  cmake --preset "$preset" -DOMBREL_WERROR=ON
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
ctest --preset asan-third-party

step "valgrind: the modules as shipped, with their own C++ runtime"
valgrind -q --leak-check=full --errors-for-leak-kinds=definite,indirect --error-exitcode=1 \
  build/release/tests/vst2/ombrel_module_tests --gtest_brief=1
# valgrind's CPU keeps no flush-to-zero or denormals-are-zero mode to give back.
valgrind -q --leak-check=full --errors-for-leak-kinds=definite,indirect --error-exitcode=1 \
  build/release/tests/lv2/ombrel_lv2_module_tests --gtest_brief=1 --gtest_filter=-*HostFloatingPointMode*

step "fuzz"
cmake --preset fuzz -DOMBREL_WERROR=ON
cmake --build --preset fuzz
bash scripts/fuzz.sh

if ((${#skipped[@]})); then
  echo "steps: $((steps - ${#skipped[@]})) passed, 0 failed, ${#skipped[@]} skipped: ${skipped[*]}"
else
  echo "steps: $steps passed, 0 failed"
fi
# The machines that run the tests differ: which frame loops this run covered.
echo "frame loops:"
build/release/tests/ombrel_unit_tests --gtest_filter=BlockPaths.EachLoopIsAvailableWhereverTheCpuHasIt |
  sed -n 's/^\[ path     \] /  /p'
echo "  and, with qemu-x86_64, Sse2 on a CPU without AVX and Avx2 on one without AVX-512F"
