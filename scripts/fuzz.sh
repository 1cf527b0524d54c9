#!/usr/bin/env bash
# Runs every libFuzzer harness of the `fuzz` build (those its formats
# registered, listed in build/fuzz/fuzz/harnesses.txt) for a bounded time,
# all at once, from the seed corpora in fuzz/corpus. New inputs go to a scratch
# folder, never into the repo. Fails if any harness finds a crash, a leak or a
# sanitizer report; the input that caused it is kept and shown.
#   OMBREL_FUZZ_SECONDS   time per harness (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${OMBREL_FUZZ_SECONDS:-60}
mapfile -t harnesses < <(grep . build/fuzz/fuzz/harnesses.txt)
((${#harnesses[@]})) || { echo "fuzz.sh: no harnesses in build/fuzz/fuzz/harnesses.txt" >&2; exit 1; }
work=$(mktemp -d)

for h in "${harnesses[@]}"; do
  mkdir -p "$work/$h/corpus" "$work/$h/artifacts"
  build/fuzz/fuzz/ombrel_fuzz_$h -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work/$h/artifacts/" "$work/$h/corpus" "fuzz/corpus/$h" \
    >"$work/$h/log" 2>&1 &
  echo $! >"$work/$h/pid"
done

failed=0
for h in "${harnesses[@]}"; do
  if wait "$(cat "$work/$h/pid")"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$h/log")
    echo "fuzz $h: ${runs:-?} inputs in ${seconds} s, no finding"
  else
    failed=1
    echo "fuzz $h: FAILED" >&2
    grep -E 'ERROR|SUMMARY|broken rule|Test unit written' "$work/$h/log" >&2 || tail -40 "$work/$h/log" >&2
    for artifact in "$work/$h/artifacts"/*; do
      [[ -f "$artifact" ]] && { echo "input $artifact:" >&2; od -A d -t x1 "$artifact" | head -20 >&2; }
    done
  fi
done
if ((failed)); then
  echo "fuzz findings and logs kept in $work" >&2
  exit 1
fi
rm -rf "$work"
