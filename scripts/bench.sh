#!/usr/bin/env bash
# Builds the Release preset and runs the benchmarks: the block routine on every
# path against a naive scalar loop (bench/BlockBench.cpp), which ends with the summary table
# (ns and cycles per frame, speed against the naive loop, silence against
# sound, the fixed cost per block), then the VST 2, VST 3 and CLAP editions
# side by side (bench/FormatBench.cpp, which ends with their ratios and the
# targets they are held to), then, once the `ombrel` host is built, a
# whole-file render against SoX (scripts/bench-render.sh). The two benchmark
# programs run on one core, BENCH_CPU (default: the last one), so that no
# move between cores shows in their figures. Arguments go to the block
# benchmark, for example --benchmark_filter=Sound or --benchmark_repetitions=9.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh libbenchmark-dev sox
cmake --preset release
cmake --build --preset release

cpu=${BENCH_CPU:-$(($(nproc) - 1))}
taskset -c "$cpu" build/release/bench/ombrel_bench "$@"
echo
# The three plug-in editions side by side, each loaded through its host side.
taskset -c "$cpu" build/release/bench/ombrel_format_bench
echo
if [[ -x build/release/ombrel ]]; then
  bash scripts/bench-render.sh
else
  echo "bench.sh: build/release/ombrel is not built here, so no render comparison"
fi
