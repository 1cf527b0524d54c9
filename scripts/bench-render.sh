#!/usr/bin/env bash
# Whole-process times for one 60-second stereo 44.1 kHz float WAV: `ombrel
# render` against SoX running the same filter as eight chained
# `allpass 200 0.35q` (the same coefficients up to normalisation), and SoX's
# plain copy as the floor that reading and writing the file costs. Best of
# RUNS runs each (default 5), all in this one run of the script.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/release}
runs=${RUNS:-5}
ombrel="$build/ombrel"
[[ -x $ombrel ]] || { echo "bench-render.sh: $ombrel is not built" >&2; exit 1; }
command -v sox >/dev/null || { echo "bench-render.sh: needs SoX (Debian package sox)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
frames=$((60 * 44100))
sox -n -r 44100 -c 2 -b 32 -e floating-point "$work/in.wav" synth 60 pinknoise pinknoise vol 0.5

chain=()
for _ in 1 2 3 4 5 6 7 8; do chain+=(allpass 200 0.35q); done

# Prints the shortest wall time of `runs` runs of the command, in nanoseconds.
best() {
  local best="" start end
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    if [[ -z $best ]] || ((end - start < best)); then best=$((end - start)); fi
  done
  echo "$best"
}

render=$(best "$ombrel" render --quiet "$work/in.wav" "$work/ombrel.wav")
soxChain=$(best sox "$work/in.wav" "$work/sox.wav" "${chain[@]}")
soxCopy=$(best sox "$work/in.wav" "$work/copy.wav")

awk -v render="$render" -v chain="$soxChain" -v copy="$soxCopy" -v frames="$frames" -v runs="$runs" 'BEGIN {
  printf "60 s stereo 44.1 kHz float WAV (%d frames), best of %d runs\n", frames, runs
  printf "  ombrel render              %8.1f ms  %6.1f ns/frame\n", render / 1e6, render / frames
  printf "  sox, 8 x allpass 200 0.35q %8.1f ms  %6.1f ns/frame\n", chain / 1e6, chain / frames
  printf "  sox copy (I/O floor)       %8.1f ms  %6.1f ns/frame\n", copy / 1e6, copy / frames
  printf "  SoX effect work alone      %8.1f ns/frame\n", (chain - copy) / frames
  printf "  ombrel render beyond copy  %8.1f ns/frame\n", (render - copy) / frames
  printf "  sox chain / ombrel render  %8.2f x\n", chain / render
}'
