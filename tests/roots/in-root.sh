#!/usr/bin/env bash
# Run by tests/roots/roots.sh inside a Debian root, the tree read-only at
# /ombrel and the packages at /dist: builds the tree with the root's own
# compiler, then installs the amd64 package DEB as a user does, checks it
# and purges it (tests/package/installed.sh), running with-package.sh while
# it is installed.
#
# Debian 11's cmake (3.18) and g++ 10 (no std::bit_cast) cannot build the
# tree; there only the host test tools are built, and the build folder
# holds links to the installed files in place of its own.
#
#   bash /ombrel/tests/roots/in-root.sh DEB
set -euo pipefail
deb=$1
src=/ombrel
# The build is kept in the root, so a run with the roots kept rebuilds only
# what changed.
build=/var/cache/ombrel/build
release=$(. /etc/os-release && echo "$VERSION_CODENAME")
compiler=$(g++ --version | head -1)
echo "roots: $release: Debian $(cat /etc/debian_version), glibc $(ldd --version | sed -n '1s/.* //p'), $compiler"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
cmake_version=$(cmake --version | sed -n '1s/.* //p')
if dpkg --compare-versions "$cmake_version" ge 3.25; then
  # The modules built here are not the ones tested (with-package.sh binds
  # the installed ones over them), but their link against this release's
  # glibc must still pass the floor check.
  if ! { cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOMBREL_BUILD_BENCHMARKS=OFF &&
         cmake --build "$build" -j6; } >"$log" 2>&1; then
    grep -m 20 -E 'error|Error' "$log" >&2 || tail -n 20 "$log" >&2
    echo "roots: $release: FAILED: the tree does not build with $compiler" >&2
    exit 1
  fi
  kind=tree
else
  echo "roots: $release: cmake $cmake_version and $compiler cannot build the tree; the host test tools only"
  rm -rf "$build"
  mkdir -p "$build/tests/hosts"
  for tool in test_signal:TestSignal.cpp compare_wav:"CompareWav.cpp FloatWav.cpp" cut_clip:"CutClip.cpp FloatWav.cpp"; do
    sources=()
    for file in ${tool#*:}; do sources+=("$src/tests/hosts/$file"); done
    g++ -std=c++2a -O2 -Wall -Wextra -o "$build/tests/hosts/ombrel_${tool%%:*}" "${sources[@]}" -lsndfile ||
      { echo "roots: $release: FAILED: ombrel_${tool%%:*} does not build with $compiler" >&2; exit 1; }
  done
  kind=tools
fi
bash "$src/tests/package/installed.sh" "$(dirname "$deb")" "$build" \
  bash "$src/tests/roots/with-package.sh" "$build" "$kind"
