#!/usr/bin/env bash
# The module must export `main` and nothing else of its own.
set -euo pipefail
exports=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ')
if [[ "$exports" != "main " ]]; then
  echo "expected only 'main' to be exported, got: $exports" >&2
  exit 1
fi
if ldd "$1" | grep -q 'libstdc++'; then
  echo "the module depends on the shared libstdc++" >&2
  exit 1
fi
echo "exports: $exports"
