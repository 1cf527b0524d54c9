# Sourced by the real-host tests (through common.sh, and by
# tests/package/installed.sh), which set $name: runs a host process again
# when it dies by a signal. Ardour 7.3's exporter crashes in its own heap
# now and then ("double free or corruption (!prev)", "munmap_chunk():
# invalid pointer"), even in an export without the plug-in; a run of a host
# that ends by a signal says nothing about the plug-in's sound. A host that
# exits, with any status, is never run again: a wrong result fails at once.

# Five tries: on a busy machine the export without the plug-in was seen to
# die in one try of four, which three tries would still lose about once in
# sixty runs of each Ardour test.
host_tries=5

# host_step STEP LOG COMMAND [ARGS...]: runs COMMAND with its output and
# errors in LOG, up to $host_tries times in all while it dies by a signal.
# Each such death is one line on standard error: the step, the signal, the
# try, and LOG's last line. Returns the status of the last try. COMMAND may
# be a function that makes each try's input afresh.
host_step() {
  local step=$1 log=$2 try status signal last
  shift 2
  for ((try = 1; ; try++)); do
    status=0
    # In a subshell of its own, which writes its report of the death into
    # the log as well ("line N: PID Aborted ..."), not onto the terminal.
    ("$@"; exit) >"$log" 2>&1 || status=$?
    # A shell gives a death by signal N as status 128 + N; timeout passes it
    # on, and gives its own kill as 124.
    ((status > 128 && status <= 128 + 64)) || return "$status"
    signal=SIG$(kill -l $((status - 128)))
    last=$(grep -vE '^[[:space:]]*$|: line [0-9]+: +[0-9]+ ' "$log" | tail -1) || true
    last=${last##*$'\r'}
    if ((try < host_tries)); then
      echo "$name: retry: $step died by $signal on try $try of $host_tries (${last:-no output}); running it again" >&2
    else
      echo "$name: $step died by $signal on try $try of $host_tries (${last:-no output}); giving up" >&2
      return "$status"
    fi
  done
}
