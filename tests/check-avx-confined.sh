#!/usr/bin/env bash
# The module must run on a CPU with SSE2 alone: VEX-encoded (AVX) instructions
# may appear only in the AVX2 code (namespace ombrel::dsp::avx2), which runs
# only where the CPU has it.
set -euo pipefail
code=$(objdump -d --no-show-raw-insn -C "$1")
if ! grep -q '<ombrel::dsp::avx2::runFinite' <<<"$code"; then
  echo "no AVX2 frame loop in the module" >&2
  exit 1
fi
outside=$(awk '/^[0-9a-f]+ <.*>:$/ { fn = $0 } $2 ~ /^v[a-z0-9]+$/ && $2 != "verr" && $2 != "verw" { print fn }' <<<"$code" |
  sort -u | grep -v '<ombrel::dsp::avx2::' || true)
if [[ -n "$outside" ]]; then
  echo "AVX instructions outside the AVX2 code:" >&2
  echo "$outside" >&2
  exit 1
fi
echo "AVX instructions only in ombrel::dsp::avx2"
