# Sourced by the Qtractor render tests of the CLAP and VST 3 editions, which
# set $name, $package, $plugin_type (Qtractor's name of the format),
# $plugin_file (the module in the build folder), $plugin_gain (the gain in
# the session's parameter) and $plugin_configs (the plug-in's <config>
# elements): Qtractor's engine, headless, playing a session through the
# module: jackd with its dummy driver, Qtractor under Xvfb with a session of
# one stereo clip and the plug-in on its track, the JACK transport rolled
# and Qtractor's Master outputs captured with a small JACK client of ours
# (jack-float-capture.c), which keeps the floats. The clip, found in the
# capture, must equal the VST 2 module driven directly at Gain 0.5, bit for
# bit.
here=$(dirname "$(realpath "$0")")
source "$here/common.sh"
need qtractor
package=jackd2 need jackd
package=jackd2 need jack_transport
package=xvfb need Xvfb
package=gcc need cc
tools=$build/tests/hosts
[[ -x $build/ombrel && -x $tools/ombrel_cut_clip && -x $tools/ombrel_compare_wav ]] ||
  fail "no ombrel or host test tools in $build; build first"
[[ -f $build/$plugin_file ]] || fail "no $plugin_type module at $build/$plugin_file; build first"
plugin_module=$(realpath "$build/$plugin_file")

rate=48000
period=256
gain=0.5
# Half a second in, well after the first period of the roll, which Qtractor
# fades in; 2.5 s long, the test signal's shortest.
clip_start=$((rate / 2))
clip_frames=$((5 * rate / 2))
# The clip with its ring-out, and room for the latency of the capture.
capture_seconds=3.5

cc -shared -fPIC -o "$work/alsa-seq-stand-in.so" "$here/alsa-seq-stand-in.c" ||
  fail "cannot build the ALSA sequencer stand-in"
cc -O2 -o "$work/ombrel_jack_float_capture" "$here/jack-float-capture.c" -ljack -lsndfile ||
  fail "cannot build the JACK capture; install the Debian packages libjack-jackd2-dev and libsndfile1-dev"
session=$work/session
mkdir "$session"
"$tools/ombrel_test_signal" "$rate" "$clip_frames" "$session/input.wav"
"$build/ombrel" render "$session/input.wav" "$work/direct.wav" --plugin "$module" --param Gain="$gain" \
  --block "$period" --quiet

cat >"$session/render.qtr" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE qtractorSession>
<session version="0.9.31" name="render">
 <properties>
  <directory>$session</directory>
  <sample-rate>$rate</sample-rate>
  <tempo>120</tempo>
  <ticks-per-beat>960</ticks-per-beat>
  <beats-per-bar>4</beats-per-bar>
  <beat-divisor>2</beat-divisor>
 </properties>
 <files>
  <audio-list>
   <file name="input.wav">input.wav</file>
  </audio-list>
 </files>
 <tracks>
  <track name="take" type="audio">
   <properties>
    <input-bus>Master</input-bus>
    <output-bus>Master</output-bus>
   </properties>
   <state>
    <mute>0</mute>
    <solo>0</solo>
    <record>0</record>
    <monitor>0</monitor>
    <gain>1</gain>
    <panning>0</panning>
   </state>
   <clips>
    <clip name="input">
     <properties>
      <start>$clip_start</start>
      <offset>0</offset>
      <length>$clip_frames</length>
      <gain>1</gain>
      <fade-in type="Linear">0</fade-in>
      <fade-out type="Linear">0</fade-out>
     </properties>
     <audio-clip>
      <filename>input.wav</filename>
     </audio-clip>
    </clip>
   </clips>
   <plugins>
    <plugin type="$plugin_type">
     <filename>$plugin_module</filename>
     <index>0</index>
     <label>Ombrel_Demo</label>
     <activated>1</activated>
     <params>
      <param index="0" name="Gain">$plugin_gain</param>
     </params>
     <configs>
$plugin_configs
     </configs>
    </plugin>
   </plugins>
  </track>
 </tracks>
</session>
EOF

# Qtractor writes its messages into a file as well.
messages=$work/qtractor-messages.log
mkdir -p "$HOME/.config/rncbc.org"
cat >"$HOME/.config/rncbc.org/Qtractor.conf" <<EOF
[Options]
Logging\\MessagesLog=true
Logging\\MessagesLogPath=$messages
EOF
export XDG_RUNTIME_DIR=$work/run JACK_NO_START_SERVER=1
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The host processes of one try: their names in the order they started, and
# their process ids.
started=()
declare -A pid

# start NAME COMMAND...: runs COMMAND in the background, its output in
# $work/NAME.log, as a process that must run until the try ends it.
start() {
  "${@:2}" >"$work/$1.log" 2>&1 &
  started+=("$1")
  pid[$1]=$!
}

# running: true while every started process runs; else says which one ended
# and returns its status (1 for a clean exit): 128 + N when signal N ended it.
# Also false once the test itself ($$, which runs the try in a subshell) has
# ended, so that a try whose test was stopped ends its processes at once.
running() {
  local process status
  if ! kill -0 $$ 2>/dev/null; then
    echo "the test has ended"
    return 1
  fi
  for process in "${started[@]}"; do
    kill -0 "${pid[$process]}" 2>/dev/null && continue
    status=0
    wait "${pid[$process]}" || status=$?
    echo "$process ended with status $status: $(tail -1 "$work/$process.log")"
    return $((status ? status : 1))
  done
}

# wait_for WHAT SECONDS COMMAND...: waits until COMMAND succeeds, for at most
# SECONDS, and while every started process runs.
wait_for() {
  local what=$1 seconds=$2 deadline=$((SECONDS + $2))
  until "${@:3}" >/dev/null 2>&1; do
    running || return
    if ((SECONDS >= deadline)); then
      echo "no $what after $seconds s"
      return 1
    fi
    sleep 0.1
  done
}

# stop_all: ends the processes the try started. The capture goes first,
# then jackd: a client
# killed before it would keep its sync-mode cycle waiting out the timeout.
# Qtractor gets SIGKILL at once, as it answers SIGTERM by closing its
# session, which asks whether to save it; the others SIGTERM, and SIGKILL
# after 10 s. jackd leaves the semaphore of the client it outlived.
stop_all() {
  local process signal tries
  for process in capture jackd qtractor Xvfb; do
    [[ -n ${pid[$process]:-} ]] || continue
    signal=TERM
    [[ $process != qtractor ]] || signal=KILL
    kill -"$signal" "${pid[$process]}" 2>/dev/null || true
    for ((tries = 0; tries < 100; tries++)); do
      kill -0 "${pid[$process]}" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "${pid[$process]}" 2>/dev/null || true
    wait "${pid[$process]}" 2>/dev/null || true
  done
  rm -f /dev/shm/jack_sem.*_"$JACK_DEFAULT_SERVER"_*
  started=()
  pid=()
}

ports_up() { [[ $(jack_lsp) == *Qtractor:Master/out_1*Qtractor:Master/out_2* ]]; }
session_open() { grep -q '^[0-9:.]* Open session: ' "$messages" && ports_up; }
capture_connected() {
  [[ $(jack_lsp -c Qtractor:Master/out_1) == *ombrel_capture:input1* &&
    $(jack_lsp -c Qtractor:Master/out_2) == *ombrel_capture:input2* ]]
}

# render: one try. Starts Xvfb, a JACK server of its own with the dummy
# driver in real time, and Qtractor with the session; once Qtractor says the
# session is open (loading a session restarts its engine, so its ports alone
# say too little), rolls the transport and lets the capture record Qtractor's
# Master outputs for $capture_seconds of rolling. Ends every process it
# started, whatever happens; returns 128 + N when one of them died by signal N.
render() {
  local status
  export JACK_DEFAULT_SERVER=ombrel-$BASHPID
  trap stop_all EXIT
  trap 'exit 143' TERM
  trap 'exit 130' INT
  rm -f "$messages" "$work/capture.wav" "$work/display"
  start Xvfb Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$work/display"
  # The sync mode waits for every client in each cycle, up to 10 s.
  start jackd jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -S -t 10000 -d dummy -r "$rate" -p "$period" \
    -w $((period * 1000000 / rate))
  wait_for "X display" 30 test -s "$work/display" || return
  wait_for "JACK server" 30 jack_lsp || return
  start qtractor env DISPLAY=":$(<"$work/display")" LD_PRELOAD="$work/alsa-seq-stand-in.so" \
    qtractor "$session/render.qtr"
  wait_for "session open in Qtractor" 60 session_open || return

  "$work/ombrel_jack_float_capture" "$capture_seconds" "$work/capture.wav" \
    Qtractor:Master/out_1 Qtractor:Master/out_2 >"$work/capture.log" 2>&1 &
  pid[capture]=$!
  wait_for "capture connected" 30 capture_connected || return
  jack_transport <<<play >/dev/null || return
  wait_for "end of the capture" 60 eval '! kill -0 ${pid[capture]}' || return
  status=0
  wait "${pid[capture]}" || status=$?
  ((status == 0)) || { echo "the capture ended with status $status: $(tail -1 "$work/capture.log")"; return "$status"; }
  running || return
  echo "jackd reported $(grep -c XRun "$work/jackd.log") xruns of its dummy driver"
}

# render_report: the render's own lines, not the shell's notes of the
# processes it killed.
render_report() { grep -v ': line [0-9]*: ' "$work/render.log" || true; }

echo "$name: the clip through the plug-in at Gain $gain must equal the module driven directly"
host_step "qtractor render" "$work/render.log" render ||
  fail "the render through Qtractor failed: $(render_report | paste -sd' ') (Qtractor's last messages: $(tail -3 "$messages" 2>/dev/null | paste -sd' '))"
echo "$name saw Qtractor's messages:"
sed 's/^/  /' "$messages"
render_report
"$tools/ombrel_cut_clip" "$work/direct.wav" "$work/capture.wav" "$work/clip.wav" ||
  fail "the clip is not in Qtractor's capture as it should be"
# Qtractor mixes the track into its Master bus by adding it to a cleared
# buffer, so -0.0 comes back as +0.0 (it flushes no subnormals); nothing
# else may differ.
"$tools/ombrel_compare_wav" --allow-flush "$work/direct.wav" "$work/clip.wav" ||
  fail "the clip Qtractor played through the plug-in differs from the module driven directly"
passed
