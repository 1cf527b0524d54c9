#!/usr/bin/env bash
# The module must run on a CPU with SSE2 alone: VEX-encoded (AVX) instructions
# may appear only in the AVX2 code (namespace ombrel::dsp::avx2), which runs
# only where the CPU has it. A module that links the block routine must have
# that code (else the check would pass for a name it no longer finds); one
# that does not link it may have no AVX instruction at all.
#
# Functions go by their mangled names: a demangled template instance starts
# with its return type ("void ombrel::dsp::avx2::keep<0>(...)" in a debug
# build), and a return type may itself name the namespace. A mangled name in
# the namespace starts with _ZN (_ZZN for what is local to one of its
# functions), a member function's qualifiers, then 6ombrel3dsp4avx2.
set -euo pipefail
avx2_code='^_ZZ?N[rVKRO]*6ombrel3dsp4avx2'
code=$(objdump -d --no-show-raw-insn "$1")
if grep -q '<_ZN6ombrel3dsp12processBlock' <<<"$code" && ! grep -q '<_ZN6ombrel3dsp4avx29runFinite' <<<"$code"; then
  echo "the module runs the block routine, but has no AVX2 frame loop" >&2
  exit 1
fi
outside=$(awk '/^[0-9a-f]+ <.*>:$/ { fn = substr($2, 2, length($2) - 3) }
               $2 ~ /^v[a-z0-9]+$/ && $2 != "verr" && $2 != "verw" { print fn }' <<<"$code" |
  sort -u | grep -Ev "$avx2_code" || true)
if [[ -n "$outside" ]]; then
  echo "AVX instructions outside the AVX2 code:" >&2
  c++filt <<<"$outside" >&2
  exit 1
fi
echo "AVX instructions only in ombrel::dsp::avx2"
