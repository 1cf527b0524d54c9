#!/usr/bin/env bash
# Run by tests/roots/roots.sh inside the Debian 11 root, the tree read-only
# at /ombrel and the packages at /dist: builds the host-side tests for arm64
# with the root's cross g++ 10 and runs them under the root's qemu-aarch64,
# against Debian 11's arm64 C library and C++ runtime (installed beside the
# native ones), on the modules of the arm64 package ARM64_DEB, unpacked and
# bound over the built ones. Every problem is reported before the script
# fails.
#
#   bash /ombrel/tests/roots/arm64-in-root.sh ARM64_DEB TREE
set -euo pipefail
src=/ombrel
checks="roots: arm64"
source "$src/scripts/problems.sh"
source "$src/tests/roots/package-tests.sh"
# Kept in the root, one build per tree, as in-root.sh keeps its own.
build=/var/cache/ombrel/builds/$2-arm64
work=$(mktemp -d)
trap 'unbind_package; rm -rf "$work"' EXIT
version() { dpkg-query -W -f '${Version}' "$1"; }
compiler=$(aarch64-linux-gnu-g++ --version | head -1) || compiler="no aarch64-linux-gnu-g++"
echo "$checks: $(qemu-aarch64 --version | head -1), Debian 11's arm64 glibc $(version libc6:arm64)" \
  "and C++ runtime $(version libstdc++6:arm64), $compiler"

# Only the test programs and what they load: the tool is left out, as g++ 10
# cannot build it.
build_tree "$build" "$work/build.log" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DOMBREL_BUILD_BENCHMARKS=OFF -DOMBREL_BUILD_TOOL=OFF \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST -- --target "${package_tests[@]}" ||
  { echo "$checks: FAILED: the host-side tests do not build with $compiler" >&2; exit 1; }

dpkg-deb -x "$1" "$work/package"
bind_package "$build" "$work/package"
# What the programs load, through the loader's own search: the C library
# and C++ runtime of Debian 11's arm64 packages, not the cross compiler's
# copies.
loaded=$(qemu-aarch64 -E LD_TRACE_LOADED_OBJECTS=1 "$build/tests/vst2/ombrel_module_tests" 2>&1) || true
while read -r library package; do
  path=$(awk -v l="$library" '$1 == l { print $3 }' <<<"$loaded")
  grep -qxF "$(realpath -e "$path" 2>/dev/null)" < <(dpkg -L "$package" | xargs -d '\n' realpath -e 2>/dev/null) ||
    problem "the tests load $library from '$path', not from Debian 11's $package"
done <<END
libc.so.6 libc6:arm64
libstdc++.so.6 libstdc++6:arm64
END
run_package_tests "$build" "$work/tests" qemu-aarch64
problems_end
