#!/usr/bin/env bash
# Builds the Release preset and runs the benchmarks: the block routine on every
# path against a naive scalar loop (bench/), which ends with the summary table
# (ns and cycles per frame, speed against the naive loop, silence against
# sound, the fixed cost per block), then the VST 3 edition beside the VST 2
# edition (bench/FormatBench.cpp), then, once the `ombrel` host is built, a
# whole-file render against SoX (scripts/bench-render.sh). Arguments go to the
# block benchmark, for example --benchmark_filter=Sound or
# --benchmark_repetitions=9.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh libbenchmark-dev sox
cmake --preset release
cmake --build --preset release

build/release/bench/ombrel_bench "$@"
echo
# The VST 3 edition beside the VST 2 edition, each loaded as its hosts load it.
build/release/bench/ombrel_format_bench
echo
if [[ -x build/release/ombrel ]]; then
  bash scripts/bench-render.sh
else
  echo "bench.sh: build/release/ombrel is not built here, so no render comparison"
fi
