#!/usr/bin/env bash
# The module must export its entry (`main` unless another is named) and
# nothing else of its own.
#
#   check-exports.sh MODULE [ENTRY]
set -euo pipefail
entry=${2:-main}
exports=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ')
if [[ "$exports" != "$entry " ]]; then
  echo "expected only '$entry' to be exported, got: $exports" >&2
  exit 1
fi
if ldd "$1" | grep -q 'libstdc++'; then
  echo "the module depends on the shared libstdc++" >&2
  exit 1
fi
echo "exports: $exports"
