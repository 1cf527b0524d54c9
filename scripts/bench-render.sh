#!/usr/bin/env bash
# Whole-process times for one stereo 44.1 kHz float WAV of DURATION seconds
# (default 600: ten minutes of pink noise): `ombrel render` against SoX running
# the same filter as eight chained `allpass 200 0.35q` (the same coefficients up
# to normalisation), and SoX's plain copy as the floor that reading and writing
# the file costs. Best of RUNS runs each (default 5), all in this one run of the
# script, the commands taking turns; each output file is removed before each
# run, so that no run pays for deleting the one before.
#
#   bash scripts/bench-render.sh [BASELINE]
#
# BASELINE, another `ombrel` to time beside this tree's: its path, or a git
# revision (for example main), which is exported into a scratch folder and
# built there. Both load this tree's module, so only the host differs.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/release}
runs=${RUNS:-5}
seconds=${DURATION:-600}
ombrel="$build/ombrel"
module="$build/OmbrelDemo.so"
die() { echo "bench-render.sh: $*" >&2; exit 1; }
[[ -x $ombrel && -f $module ]] || die "$ombrel and $module are not built"
command -v sox >/dev/null || die "needs SoX (Debian package sox)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

baseline=""
if (($# > 0)); then
  if [[ -x $1 && ! -d $1 ]]; then
    baseline=$1
  else
    revision=$(git rev-parse --short --verify "$1^{commit}" 2>/dev/null) ||
      die "'$1' is neither an executable nor a git revision"
    echo "building ombrel at $revision ..." >&2
    mkdir "$work/baseline"
    git archive "$revision" | tar -x -C "$work/baseline"
    (cd "$work/baseline" &&
      cmake --preset release -DOMBREL_BUILD_TESTS=OFF -DOMBREL_BUILD_BENCHMARKS=OFF >/dev/null &&
      cmake --build --preset release --target ombrel -j "${JOBS:-6}" >/dev/null) ||
      die "cannot build ombrel at $revision"
    baseline="$work/baseline/build/release/ombrel"
  fi
fi

frames=$((seconds * 44100))
sox -n -r 44100 -c 2 -b 32 -e floating-point "$work/in.wav" synth "$seconds" pinknoise pinknoise vol 0.5

chain=()
for _ in 1 2 3 4 5 6 7 8; do chain+=(allpass 200 0.35q); done

# The shortest wall time of each command, in nanoseconds, by name.
declare -A best
time_once() {
  local name=$1 start end
  shift
  rm -f "$work/out.wav"
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || die "$name failed: $*"
  end=$(date +%s%N)
  if [[ -z ${best[$name]:-} ]] || ((end - start < best[$name])); then best[$name]=$((end - start)); fi
}
for ((i = 0; i < runs; i++)); do
  time_once render "$ombrel" render --quiet "$work/in.wav" "$work/out.wav" --plugin "$module"
  if [[ -n $baseline ]]; then
    time_once baseline "$baseline" render --quiet "$work/in.wav" "$work/out.wav" --plugin "$module"
  fi
  time_once chain sox "$work/in.wav" "$work/out.wav" "${chain[@]}"
  time_once copy sox "$work/in.wav" "$work/out.wav"
done

awk -v render="${best[render]}" -v baseline="${best[baseline]:-0}" -v chain="${best[chain]}" \
  -v copy="${best[copy]}" -v frames="$frames" -v runs="$runs" -v seconds="$seconds" 'BEGIN {
  printf "%d s stereo 44.1 kHz float WAV (%d frames), best of %d runs\n", seconds, frames, runs
  printf "  ombrel render              %8.1f ms  %6.1f ns/frame\n", render / 1e6, render / frames
  if (baseline > 0) {
    printf "  ombrel render, baseline    %8.1f ms  %6.1f ns/frame\n", baseline / 1e6, baseline / frames
    printf "  baseline / ombrel render   %8.2f x\n", baseline / render
  }
  printf "  sox, 8 x allpass 200 0.35q %8.1f ms  %6.1f ns/frame\n", chain / 1e6, chain / frames
  printf "  sox copy (I/O floor)       %8.1f ms  %6.1f ns/frame\n", copy / 1e6, copy / frames
  printf "  SoX effect work alone      %8.1f ns/frame\n", (chain - copy) / frames
  printf "  ombrel render beyond copy  %8.1f ns/frame\n", (render - copy) / frames
  printf "  sox chain / ombrel render  %8.2f x\n", chain / render
}'
