# Sourced by the Audacity tests of the VST 2 and LV2 editions, which set
# $name, $package, $edition (vst or lv2) and $gain, the gain Audacity is to
# apply ("" for the plug-in's default). Audacity, under Xvfb with a fresh
# profile, scripted through its mod-script-pipe: imports the test signal,
# applies the plug-in to all of it and exports it as 32-bit float WAV. The
# export must equal the VST 2 module driven directly, bit for bit.
#
# Audacity's script pipes are fixed at /tmp/audacity_script_pipe.to.UID and
# .from.UID, so one Audacity of a user at a time: the test refuses to run
# beside another.
here=$(dirname "$(realpath "$0")")
source "$here/common.sh"
need audacity
package=xvfb need Xvfb
tools=$build/tests/hosts
[[ -x $build/ombrel && -x $tools/ombrel_test_signal && -x $tools/ombrel_compare_wav ]] ||
  fail "no ombrel or host test tools in $build; build first"
uid=$(id -u)
pipe_to=/tmp/audacity_script_pipe.to.$uid
pipe_from=/tmp/audacity_script_pipe.from.$uid
! pgrep -u "$uid" -x audacity >/dev/null || fail "another Audacity of this user runs: its script pipes would clash"
script_pipe=$(dpkg -L audacity | grep '/mod-script-pipe\.so$') || fail "audacity has no mod-script-pipe module"
version=$(dpkg-query -W -f='${Version}' audacity)
[[ $version =~ ^([0-9]+)\.([0-9]+)\.([0-9]+) ]] || fail "cannot read Audacity's version from '$version'"
version=("${BASH_REMATCH[@]:1}")
mkdir -p "$HOME/.config/audacity" "$work/audacity-temp" "$work/no-plugins"

# config_base64 TEXT: TEXT in base64, as a group's name in Audacity's
# settings files (wxWidgets' config escapes ':' and '=' there).
config_base64() {
  printf %s "$1" | base64 -w0 | sed 's/[:=]/\\&/g'
}

# Each edition alone, so that Audacity's command for it, named after the
# plug-in, is the only one of that name.
if [[ $edition == lv2 ]]; then
  need_lv2_bundle
  export LV2_PATH=$lv2_path VST_PATH=$work/no-plugins
  settings_id="Effect_LV2_Ombrel Audio_Ombrel Demo"
  listed='"OmbrelDemo" "Ombrel Demo" "" "n/a"'
else
  mkdir "$work/vst"
  ln -s "$module" "$work/vst/"
  export LV2_PATH=$work/no-plugins VST_PATH=$work/vst
  listed='"OmbrelDemo" "Ombrel Demo" "" "Audio In: 2, Audio Out: 2"'
  # Audacity's LV2 host searches the system's LV2 folders whatever LV2_PATH
  # says, and finds an installed LV2 edition there: the plug-in registry
  # Audacity starts with keeps that one disabled.
  need_lv2_bundle
  cat >"$HOME/.config/audacity/pluginregistry.cfg" <<EOF
pluginregistryversion=1.5
[pluginregistry/Effect/base64\\:$(config_base64 "Effect_LV2_Ombrel Audio_Ombrel Demo_$lv2_uri")]
Path=$lv2_uri
Symbol=Ombrel Demo
Name=Ombrel Demo
Version=1.0
Vendor=Ombrel Audio
Description=
ProviderID=Module__The Audacity Team_LV2 Effects_
Enabled=0
Valid=1
EffectType=Process
EffectFamily=LV2
EffectDefault=0
EffectInteractive=1
EffectRealtime=1
EffectAutomatable=1
EOF
fi

# The profile: the script pipe's module enabled, with the time of its file
# (or Audacity asks about it); the profile's version the running one's (or
# Audacity shows its welcome dialog); no dither; WAV export as 32-bit float
# (libsndfile's WAV 0x10000, float 6); the project's rate the test signal's;
# Audacity's temporary files in $work.
rate=48000
cat >"$HOME/.config/audacity/audacity.cfg" <<EOF
PrefsVersion=1.1.1r1
[Version]
Major=${version[0]}
Minor=${version[1]}
Micro=${version[2]}
[GUI]
ShowSplashScreen=0
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe=$script_pipe
[ModuleDateTime]
mod-script-pipe=$(date -r "$script_pipe" +%Y-%m-%dT%H:%M:%S)
[Directories]
TempDir=$work/audacity-temp
[SamplingRate]
DefaultProjectSampleRate=$rate
[Quality]
DitherAlgorithmChoice=None
HQDitherAlgorithmChoice=None
[FileFormats/ExportFormat_SF1_Type]
WAV_10000=6
EOF
# A scripted effect takes its parameters from a preset only: the gain is
# the user preset "ombrel" of the plug-in's settings, under its settings id.
effect=OmbrelDemo:
if [[ -n $gain ]]; then
  cat >"$HOME/.config/audacity/pluginsettings.cfg" <<EOF
pluginsettingsversion=1.0
[pluginsettings/base64\\:$(config_base64 "$settings_id")/private/UserPresets/ombrel]
Parameters=Gain="$gain"
EOF
  effect="OmbrelDemo: Use_Preset=\"User Preset:ombrel\""
fi

"$tools/ombrel_test_signal" "$rate" 120000 "$work/input.wav" >/dev/null
render_options=()
[[ -z $gain ]] || render_options=(--param Gain="$gain")
"$build/ombrel" render "$work/input.wav" "$work/direct.wav" --plugin "$module" "${render_options[@]}" --quiet

# The host processes of one try and their process ids.
declare -A pid

# alive WHAT: true while the process WHAT runs; else says so and returns
# its status (1 for a clean exit): 128 + N when signal N ended it.
alive() {
  local status=0
  kill -0 "${pid[$1]}" 2>/dev/null && return 0
  wait "${pid[$1]}" || status=$?
  echo "$1 ended with status $status: $(tail -1 "$work/$1.log")"
  return $((status ? status : 1))
}

# wait_for WHAT SECONDS COMMAND...: waits until COMMAND succeeds, for at
# most SECONDS, and while Audacity (once started) and Xvfb run.
wait_for() {
  local what=$1 deadline=$((SECONDS + $2))
  until "${@:3}" >/dev/null 2>&1; do
    alive Xvfb || return
    [[ -z ${pid[audacity]:-} ]] || alive audacity || return
    ((SECONDS < deadline)) || { echo "no $what after $2 s"; return 1; }
    sleep 0.05
  done
}

# holds_pipe: true once Audacity holds the FIFO this test opened as fd 3.
# Audacity starts a process of its own (audacity --host) to check new
# plug-ins, and that one makes the pipes anew, under the same names, a few
# seconds in: a pipe opened after that leads nowhere.
holds_pipe() {
  local ours theirs
  ours=$(stat -L -c %d:%i /proc/$BASHPID/fd/3)
  for theirs in /proc/"${pid[audacity]}"/fd/*; do
    [[ $(stat -L -c %d:%i "$theirs" 2>/dev/null) == "$ours" ]] && return 0
  done
  return 1
}

# send LINE: sends LINE to Audacity and prints its answer; fails unless
# Audacity answers, within 60 s, that the command finished OK. An answer is
# the command's output, "BatchCommand finished: OK" (or "Failed!"), then an
# empty line. A command that opens a dialog gets no answer.
send() {
  local line status=
  printf '%s\n' "$1" >&3
  while IFS= read -r -t 60 line <&4; do
    if [[ $line == "BatchCommand finished: "* ]]; then
      status=${line#BatchCommand finished: }
      IFS= read -r -t 5 line <&4 || true
      break
    fi
    echo "$line"
  done
  [[ -n $status ]] || { echo "Audacity gave no answer to '$1' within 60 s (a dialog?)"; return 1; }
  [[ $status == OK ]] || { echo "Audacity: '$1' finished: $status"; return 1; }
}

# ready: true once Audacity carries out commands. Before that, it answers
# each with an empty line alone, and drops it.
ready() {
  local line
  printf 'Message: Text=ombrel-ready\n' >&3
  IFS= read -r -t 60 line <&4 || { echo "Audacity gave no answer at all"; return 2; }
  [[ $line == ombrel-ready ]] || return 1
  IFS= read -r -t 5 line <&4 && IFS= read -r -t 5 line <&4
}

stop_all() {
  local process
  # Killed: Audacity answers Exit: with a dialog asking whether to save the
  # project.
  [[ -z ${pid[audacity]:-} ]] || kill -KILL "${pid[audacity]}" 2>/dev/null || true
  [[ -z ${pid[Xvfb]:-} ]] || kill -TERM "${pid[Xvfb]}" 2>/dev/null || true
  for process in audacity Xvfb; do
    [[ -z ${pid[$process]:-} ]] || wait "${pid[$process]}" 2>/dev/null || true
  done
  # The pipes the plug-in check left behind.
  rm -f "$pipe_to" "$pipe_from"
  pid=()
}

# render: one try. Returns 128 + N when Audacity died by signal N.
render() {
  local status try
  trap stop_all EXIT
  trap 'exit 143' TERM
  trap 'exit 130' INT
  rm -f "$pipe_to" "$pipe_from" "$work/wet.wav" "$work/display"
  Xvfb -displayfd 5 -nolisten tcp -screen 0 1280x800x24 5>"$work/display" >"$work/Xvfb.log" 2>&1 &
  pid[Xvfb]=$!
  wait_for "X display" 30 test -s "$work/display" || return
  DISPLAY=:$(<"$work/display") audacity >"$work/audacity.log" 2>&1 &
  pid[audacity]=$!
  wait_for "script pipes" 60 test -p "$pipe_to" -a -p "$pipe_from" || return
  # Read and write, so that neither open waits for Audacity; reads are
  # bounded by their own timeouts.
  exec 3<>"$pipe_to" 4<>"$pipe_from"
  wait_for "script pipe held by Audacity" 30 holds_pipe || return
  for ((try = 0; ; try++)); do
    status=0
    ready || status=$?
    ((status == 0)) && break
    alive audacity || return
    ((status == 1 && try < 600)) || { echo "Audacity does not take commands"; return 1; }
    sleep 0.1
  done
  send 'GetInfo: Type=Commands Format=Brief' >"$work/commands.txt" &&
    send "Import2: Filename=$work/input.wav" &&
    send 'SelectAll:' &&
    send "$effect" &&
    send "Export2: Filename=$work/wet.wav NumChannels=2"
}

echo "$name: Audacity's export through the $edition edition at Gain ${gain:-1 (its default)} must equal the module driven directly"
host_step "audacity render" "$work/render.log" render ||
  fail "the render through Audacity failed: $(grep -v ': line [0-9]*: ' "$work/render.log" | paste -sd' ')"
# Audacity's list of commands: id, name, and for a VST 2 plug-in its
# channels; one command of that id.
expect command "$(sed -n 's/^ *\("OmbrelDemo" .*[^ ]\) *$/\1/p' "$work/commands.txt" | paste -sd'|')" "$listed"
# Audacity mixes the track into the export, which turns -0.0 into +0.0;
# the VST 2 module's subnormals come back as they are, the LV2 edition's
# zeros of their sign as +0.0. Nothing else may differ, and Audacity adds
# and cuts no frame.
"$tools/ombrel_compare_wav" --allow-flush "$work/direct.wav" "$work/wet.wav" ||
  fail "Audacity's export through the plug-in differs from the module driven directly"
passed
