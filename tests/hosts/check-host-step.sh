#!/usr/bin/env bash
# check-host-step.sh: holds tests/hosts/host-step.sh to its rule with planted
# hosts. One that dies by a signal once is run again and passes, also under
# timeout as the host tests run hosts; one that dies every time is given up
# after five tries; one that exits, with an error, with success or by its
# timeout, runs once. Each retry is one line naming the step, the signal,
# the try and the host's last words.
set -uo pipefail
name=check
source "$(dirname "$(realpath "$0")")/host-step.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# planted KIND: a host process; $work/runs counts its starts (host_step
# runs each try in a subshell).
crash() { sh -c "echo '$2' >&2; kill -$1 \$\$"; }
planted() {
  local runs=$(($(<"$work/runs") + 1))
  echo $runs >"$work/runs"
  case $1 in
    passes) echo "all well" ;;
    exits-with-an-error) echo "the output differs" >&2; return 1 ;;
    # Ardour's exporter: its progress, then glibc's report on the same line.
    aborts-once) ((runs > 1)) || crash ABRT $'* Exporting Audio 0.0%  \rdouble free or corruption (!prev)' ;;
    aborts-once-under-timeout)
      ((runs > 1)) || timeout 10 sh -c "echo 'munmap_chunk(): invalid pointer' >&2; kill -ABRT \$\$" ;;
    crashes-every-time) crash SEGV "the last words" ;;
    hangs) timeout 0.2 sleep 10 ;;
  esac
}

failures=0
# expect KIND STATUS RUNS [LINE...]: host_step on the planted host returns
# STATUS after RUNS starts and says exactly the LINEs on standard error.
expect() {
  local kind=$1 want_status=$2 want_runs=$3 status=0 runs said want
  shift 3
  echo 0 >"$work/runs"
  host_step "planted step" "$work/$kind.log" planted "$kind" 2>"$work/said" || status=$?
  runs=$(<"$work/runs")
  said=$(<"$work/said")
  want=$(printf '%s\n' "$@")
  if [[ $status != "$want_status" || $runs != "$want_runs" || $said != "$want" ]]; then
    echo "$kind: status $status after $runs runs, saying '$said'; expected $want_status after $want_runs, saying '$want'"
    failures=$((failures + 1))
  fi
}

expect passes 0 1
expect exits-with-an-error 1 1
expect hangs 124 1
expect aborts-once 0 2 \
  "check: retry: planted step died by SIGABRT on try 1 of 5 (double free or corruption (!prev)); running it again"
expect aborts-once-under-timeout 0 2 \
  "check: retry: planted step died by SIGABRT on try 1 of 5 (munmap_chunk(): invalid pointer); running it again"
expect crashes-every-time 139 5 \
  "check: retry: planted step died by SIGSEGV on try 1 of 5 (the last words); running it again" \
  "check: retry: planted step died by SIGSEGV on try 2 of 5 (the last words); running it again" \
  "check: retry: planted step died by SIGSEGV on try 3 of 5 (the last words); running it again" \
  "check: retry: planted step died by SIGSEGV on try 4 of 5 (the last words); running it again" \
  "check: planted step died by SIGSEGV on try 5 of 5 (the last words); giving up"

((failures == 0)) && echo "host_step: every planted host as expected"
exit $((failures > 0))
