# Sourced by the Ardour tests after common.sh: a headless session with one
# stereo track whose take is the test signal, and its export. Ardour's
# programs and folders carry its major version: ardour7 on Debian 12,
# ardour8 on Debian 13; the newest one installed is tested.
ardour_version=$(compgen -G '/usr/lib/ardour[0-9]*' | sed 's|.*/ardour||' | sort -n | tail -1) ||
  fail "no Ardour in /usr/lib; install the Debian package $package"
ardour_lib=/usr/lib/ardour$ardour_version
ardour_cache=$HOME/.cache/ardour$ardour_version
source "$(dirname "${BASH_SOURCE[0]}")/ardour-scan.sh"
need ardour$ardour_version-lua
need ardour$ardour_version-export
tools=$build/tests/hosts
[[ -x $build/ombrel && -x $tools/ombrel_compare_wav ]] || fail "no ombrel or host test tools in $build; build first"
session=$work/session

# ardour STEP LOG COMMAND...: host_step with the session as it was before
# the step at the start of every try, so that a try that died leaves nothing
# behind for the next.
ardour() {
  rm -rf "$work/session.before"
  [[ ! -d $session ]] || cp -a "$session" "$work/session.before"
  host_step "$1" "$2" ardour_try "${@:3}"
}
ardour_try() {
  rm -rf "$session"
  [[ ! -d $work/session.before ]] || cp -a "$work/session.before" "$session"
  "$@"
}

# lua SCRIPT ARGS...: runs an Ardour Lua script and prints its report lines.
lua() {
  ardour "ardour$ardour_version-lua $1" "$work/lua.log" timeout 120 ardour$ardour_version-lua "$here/$1" "${@:2}" ||
    fail "$1: $(grep -m1 '^Error' "$work/lua.log" || tail -1 "$work/lua.log")"
  grep -E '^(take|saw|set) ' "$work/lua.log" || true
}

# export_session FILE: the session's mix as 32-bit float WAV.
export_session() {
  rm -f "$1"
  ardour "ardour$ardour_version-export of ${1##*/}" "$work/export.log" timeout 120 ardour$ardour_version-export -b float -o "$1" "$session" take ||
    fail "ardour$ardour_version-export failed: $(tail -1 "$work/export.log")"
  [[ -s $1 ]] || fail "ardour$ardour_version-export wrote no $1"
}

# saved: the plug-in's element in the saved session file.
saved() {
  awk '/<Processor [^>]*name="Ombrel Demo"/,/<\/Processor>/' "$session/take.ardour"
}

# record_take: makes the session, with the test signal ($work/input.wav) as
# its take, and checks that its export without a plug-in is that signal.
# Lua cannot import audio, so a take is recorded on the dummy backend and its
# files are then replaced with the test signal, whose 0.2 s of leading
# silence covers the fade the export makes at the start.
record_take() {
  local take frames left right
  take=$(lua ardour-record.lua "$session" take 3.5)
  frames=$(sed -n 's/^take \([0-9]*\) at 0$/\1/p' <<<"$take")
  [[ -n $frames ]] || fail "no take recorded at the session start: $take"
  left=$(compgen -G "$session/interchange/*/audiofiles/*%L.wav") || fail "no left take file"
  right=$(compgen -G "$session/interchange/*/audiofiles/*%R.wav") || fail "no right take file"
  "$tools/ombrel_test_signal" 48000 "$frames" "$work/input.wav" "$left" "$right"

  echo "$name: export without the plug-in must equal the input"
  export_session "$work/dry.wav"
  "$tools/ombrel_compare_wav" "$work/input.wav" "$work/dry.wav" ||
    fail "Ardour's export without the plug-in differs from its input"
}

# expect_wet_export GAIN: exports the session through the plug-in it now
# holds and compares the export with the module driven directly at GAIN.
# Ardour mixes with flush-to-zero on: float subnormals and -0.0 may come back
# as +0.0, and nothing else may differ.
expect_wet_export() {
  echo "$name: export through the plug-in at Gain $1 must equal the module driven directly"
  export_session "$work/wet.wav"
  "$build/ombrel" render "$work/input.wav" "$work/direct.wav" --plugin "$module" --param Gain="$1" --block 256 --quiet
  "$tools/ombrel_compare_wav" --allow-flush "$work/direct.wav" "$work/wet.wav" ||
    fail "Ardour's export through the plug-in differs from the module driven directly"
}
