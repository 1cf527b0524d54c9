#!/usr/bin/env bash
# Run by tests/roots/roots.sh inside a Debian root, the tree read-only at
# /ombrel and the packages at /dist: builds the tree with the root's own
# compiler, then installs the amd64 package DEB as a user does, checks it
# and purges it (tests/package/installed.sh), running with-package.sh while
# it is installed.
#
# A compiler before g++ 11 (Debian 11's g++ 10) builds everything but the
# `ombrel` tool; there the build folder links the installed tool.
#
#   bash /ombrel/tests/roots/in-root.sh DEB TREE
set -euo pipefail
deb=$1
src=/ombrel
source "$src/tests/roots/package-tests.sh"
# The build is kept in the root, so a run with the roots kept rebuilds only
# what changed; one build per tree (TREE names it), as ninja goes by the
# files' times and another tree's older files would not be rebuilt.
build=/var/cache/ombrel/builds/$2
release=$(. /etc/os-release && echo "$VERSION_CODENAME")
compiler=$(g++ --version | head -1)
echo "roots: $release: Debian $(cat /etc/debian_version), glibc $(ldd --version | sed -n '1s/.* //p'), $compiler"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
tool=ON
dpkg --compare-versions "$(g++ -dumpversion)" ge 11 || tool=OFF
# The modules built here are not the ones tested (with-package.sh binds the
# installed ones over them), but their link against this release's glibc
# must still pass the floor check.
build_tree "$build" "$log" -DCMAKE_BUILD_TYPE=Release -DOMBREL_BUILD_BENCHMARKS=OFF -DOMBREL_BUILD_TOOL=$tool -- ||
  { echo "roots: $release: FAILED: the tree does not build with $compiler" >&2; exit 1; }
bash "$src/tests/package/installed.sh" "$(dirname "$deb")" "$build" \
  bash "$src/tests/roots/with-package.sh" "$build"
