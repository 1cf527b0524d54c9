#!/usr/bin/env bash
# Runs ctest for the Windows build with one Wine server for the whole run.
# Wine's background processes would otherwise inherit ctest's pipes (each
# test waits seconds for them, or forever), so the server and the prefix are
# started first, detached from every stream, and stopped at the end.
#   bash scripts/wine-ctest.sh [ctest arguments]    (default: --preset windows)
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/windows
export WINEPREFIX="$PWD/$build/wineprefix" WINEDEBUG=-all
# No Mono or Gecko in the prefix: nothing here needs them, and their installers ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"

wineserver -p </dev/null >/dev/null 2>&1 || true  # already running for this prefix
wineboot -i </dev/null >/dev/null 2>&1
trap 'wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT

if (($#)); then
  ctest "$@"
else
  ctest --preset windows
fi
