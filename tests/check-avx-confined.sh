#!/usr/bin/env bash
# The module must run on a CPU with SSE2 alone: VEX-encoded (AVX) instructions
# may appear only in the AVX2 and AVX-512 code (namespaces ombrel::dsp::avx2
# and ombrel::dsp::avx512), which runs only where the CPU has it, and
# AVX-512 instructions (a zmm register, a mask register, one of the sixteen
# upper xmm or ymm registers, an embedded broadcast) only in the AVX-512
# code. A module that links the block routine must have both (else the check
# would pass for a name it no longer finds); one that does not link it may
# have no AVX instruction at all.
#
# Functions go by their mangled names: a demangled template instance starts
# with its return type ("void ombrel::dsp::avx2::keep<0>(...)" in a debug
# build), and a return type may itself name the namespace. A mangled name in
# the namespace starts with _ZN (_ZZN for what is local to one of its
# functions), a member function's qualifiers, then 6ombrel3dsp4avx2 (or
# 6ombrel3dsp6avx512).
set -euo pipefail
avx2_code='^_ZZ?N[rVKRO]*6ombrel3dsp4avx2'
avx512_code='^_ZZ?N[rVKRO]*6ombrel3dsp6avx512'
code=$(objdump -d --no-show-raw-insn "$1")
if grep -q '<_ZN6ombrel3dsp12processBlock' <<<"$code"; then
  for loop in 4avx29runFinite 6avx5129runFinite; do
    if ! grep -q "<_ZN6ombrel3dsp${loop}" <<<"$code"; then
      echo "the module runs the block routine, but has no ${loop#*[0-9]} frame loop (_ZN6ombrel3dsp${loop})" >&2
      exit 1
    fi
  done
fi
# Each function with an AVX instruction, marked 512 where one is AVX-512.
used=$(awk '/^[0-9a-f]+ <.*>:$/ { fn = substr($2, 2, length($2) - 3) }
            ($2 ~ /^v[a-z0-9]+$/ && $2 != "verr" && $2 != "verw") || $2 ~ /^k[a-z]+[bwdq]$/ {
              wide = $2 ~ /^k/ || $0 ~ /%zmm|%k[0-7]|%[xy]mm(1[6-9]|2[0-9]|3[01])|\{1to/
              print fn, (wide ? "512" : "256")
            }' <<<"$code" | sort -u)
outside=$(awk '{ print $1 }' <<<"$used" | sort -u | grep -Ev "$avx2_code|$avx512_code" || true)
if [[ -n "$outside" ]]; then
  echo "AVX instructions outside the AVX2 and AVX-512 code:" >&2
  c++filt <<<"$outside" >&2
  exit 1
fi
wide=$(awk '$2 == "512" { print $1 }' <<<"$used" | grep -Ev "$avx512_code" || true)
if [[ -n "$wide" ]]; then
  echo "AVX-512 instructions outside the AVX-512 code:" >&2
  c++filt <<<"$wide" >&2
  exit 1
fi
echo "AVX instructions only in ombrel::dsp::avx2 and ombrel::dsp::avx512, AVX-512 ones only in the latter"
