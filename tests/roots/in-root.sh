#!/usr/bin/env bash
# Run by tests/roots/roots.sh inside a Debian root, the tree read-only at
# /ombrel and the packages at /dist: builds the tree with the root's own
# compiler, then installs the amd64 package DEB as a user does, checks it
# and purges it (tests/package/installed.sh), running with-package.sh while
# it is installed.
#
#   bash /ombrel/tests/roots/in-root.sh DEB ARM64_DEB
set -euo pipefail
deb=$1
arm64_deb=$2
src=/ombrel
# The build is kept in the root, so a run with the roots kept rebuilds only
# what changed.
build=/var/cache/ombrel/build
release=$(. /etc/os-release && echo "$VERSION_CODENAME")
echo "roots: $release: Debian $(cat /etc/debian_version), glibc $(ldd --version | sed -n '1s/.* //p'), $(g++ --version | head -1)"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOMBREL_BUILD_BENCHMARKS=OFF &&
       cmake --build "$build" -j6; } >"$log" 2>&1; then
  grep -m 20 -E 'error|Error' "$log" >&2 || tail -n 20 "$log" >&2
  echo "roots: $release: FAILED: the tree does not build with $(g++ --version | head -1)" >&2
  exit 1
fi
bash "$src/tests/package/installed.sh" "$(dirname "$deb")" "$build" \
  bash "$src/tests/roots/with-package.sh" "$build" "$arm64_deb"
