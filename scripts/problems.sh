# Sourced by the checks that report every problem before they fail; they set
# $checks, the name each line starts with. `problem TEXT` reports one;
# `problems_end` fails if there were any and says the checks passed if not.
problems=0
problem() {
  echo "$checks: FAILED: $*" >&2
  problems=$((problems + 1))
}
problems_end() {
  ((problems == 0)) || { echo "$checks: $problems problems" >&2; exit 1; }
  echo "$checks: passed"
}
