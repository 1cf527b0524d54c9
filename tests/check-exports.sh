#!/usr/bin/env bash
# The module must export its entries (`main` unless others are named) and
# nothing else of its own, and carry its own C++ runtime: on Linux no shared
# libstdc++, on Windows no runtime DLL of the compiler.
#
#   check-exports.sh MODULE [ENTRY...]
set -euo pipefail
module=$1
shift
expected=$(printf '%s\n' "${@:-main}" | sort | tr '\n' ' ')
if [[ $(head -c 2 "$module") == MZ ]]; then
  dump=$(objdump -p "$module")
  exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[\s*[0-9]*\] //p' <<<"$dump" |
    sort | tr '\n' ' ')
  runtime=$(sed -n 's/^\s*DLL Name: //p' <<<"$dump" | grep -iE 'libstdc|libgcc|winpthread' || true)
else
  exports=$(nm -D --defined-only "$module" | awk '{print $3}' | sort | tr '\n' ' ')
  runtime=$(ldd "$module" | grep -o 'libstdc++[^ ]*' || true)
fi
if [[ "$exports" != "$expected" ]]; then
  echo "expected only '${expected% }' to be exported, got: $exports" >&2
  exit 1
fi
if [[ -n $runtime ]]; then
  echo "the module depends on the shared C++ runtime: $runtime" >&2
  exit 1
fi
echo "exports: $exports"
