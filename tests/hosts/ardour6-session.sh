# Sourced by the Ardour 6 tests (Debian 11) after common.sh. Ardour 6.5 has
# no ardour6-lua: ardour6-new_session makes an empty session, and the test
# writes into its file the test signal as a region on a stereo track with
# one plug-in, PROCESSOR (session_file), which ardour6-export renders.
ardour_lib=/usr/lib/ardour6
ardour_cache=$HOME/.cache/ardour6
source "$(dirname "${BASH_SOURCE[0]}")/ardour-scan.sh"
need ardour6-new_session
need ardour6-export
tools=$build/tests/hosts
[[ -x $build/ombrel && -x $tools/ombrel_test_signal && -x $tools/ombrel_compare_wav ]] ||
  fail "no ombrel or host test tools in $build; build first"
gain=0.5 frames=168000
session=$work/take

# Ardour 6.5's export deadlocks on its own process lock: loading a session
# queues a resize of the tracks' playback buffers, and the export's first
# freewheel cycle does that work in the process thread, which holds the lock
# already (Session::process_export_fw, butler_transport_work, Mutex::lock).
# A preloaded definition makes Session::adjust_playback_buffering() a no-op;
# the buffers keep the size they were made with.
printf '%s\n' 'void _ZN6ARDOUR7Session25adjust_playback_bufferingEv(void *session) { (void)session; }' >"$work/nobuf.c"
cc -shared -fPIC -o "$work/nobuf.so" "$work/nobuf.c" || fail "cannot build the preload"

host_step ardour6-new_session "$work/new.log" timeout 60 ardour6-new_session "$session" take ||
  fail "ardour6-new_session: $(tail -1 "$work/new.log")"
file=$session/take.ardour
audio=$session/interchange/take/audiofiles
[[ -f $file && -d $audio ]] || fail "ardour6-new_session made no $file or $audio"
cp "$file" "$work/empty.ardour"
"$tools/ombrel_test_signal" 48000 "$frames" "$work/input.wav" "$audio/in%L.wav" "$audio/in%R.wav"

# session_file PROCESSOR: the session with the test signal as a region on
# a track named In whose only plug-in is PROCESSOR (its XML, or nothing).
session_file() {
  local track plugin
  plugin=$(sed 's/[&|]/\\&/g' <<<"$1")
  track='<Route version="6000" id="9100" name="In" default-type="audio" strict-io="1" active="1" denormal-protection="0" meter-point="MeterPostFader" disk-io-point="DiskIOPreFader" meter-type="MeterPeak" audio-playlist="9010" mode="Normal"><PresentationInfo order="1" flags="AudioTrack,OrderSet" color="0"/>'
  track+='<IO name="In" id="9101" direction="Input" default-type="audio"><Port type="audio" name="In/audio_in 1"/><Port type="audio" name="In/audio_in 2"/></IO>'
  track+='<IO name="In" id="9102" direction="Output" default-type="audio"><Port type="audio" name="In/audio_out 1"><Connection other="Master/audio_in 1"/></Port><Port type="audio" name="In/audio_out 2"><Connection other="Master/audio_in 2"/></Port></IO>'
  sed -e 's|<Sources/>|<Sources><Source name="in%L.wav" type="audio" flags="" id="9001" channel="0" origin="" gain="1"/><Source name="in%R.wav" type="audio" flags="" id="9002" channel="0" origin="" gain="1"/></Sources>|' \
      -e "s|<Locations/>|<Locations><Location id=\"9003\" name=\"session\" start=\"0\" end=\"$frames\" flags=\"IsSessionRange\" locked=\"0\" timestamp=\"0\" start-beat=\"0\" end-beat=\"0\"/></Locations>|" \
      -e "s|<Playlists/>|<Playlists><Playlist id=\"9010\" name=\"In\" type=\"audio\" orig-track-id=\"9100\" shared-with-ids=\"\" frozen=\"0\" combine-ops=\"0\"><Region name=\"in\" muted=\"0\" opaque=\"1\" locked=\"0\" automatic=\"0\" whole-file=\"0\" import=\"0\" external=\"0\" hidden=\"0\" position-locked=\"0\" start=\"0\" length=\"$frames\" position=\"0\" beat=\"0\" sync-position=\"0\" ancestral-start=\"0\" ancestral-length=\"0\" stretch=\"1\" shift=\"1\" positional-lock-style=\"AudioTime\" layering-index=\"0\" envelope-active=\"0\" default-fade-in=\"0\" default-fade-out=\"0\" fade-in-active=\"0\" fade-out-active=\"0\" scale-amplitude=\"1\" id=\"9020\" type=\"audio\" source-0=\"9001\" source-1=\"9002\" master-source-0=\"9001\" master-source-1=\"9002\" channels=\"2\"/></Playlist></Playlists>|" \
      -e "s|</Routes>|$track$plugin</Route></Routes>|" \
      "$work/empty.ardour" >"$file"
}

# export_to FILE: the session's mix as 32-bit float WAV.
export_to() {
  rm -f "$1"
  host_step "ardour6-export of ${1##*/}" "$work/export.log" \
    env LD_PRELOAD="$work/nobuf.so" timeout 120 ardour6-export -b float -o "$1" "$session" take ||
    fail "ardour6-export failed: $(tail -1 "$work/export.log")"
  [[ -s $1 ]] || fail "ardour6-export wrote no $1"
}

# compare [--allow-flush] EXPECTED ACTUAL: ombrel_compare_wav, its figures
# on a line of the test's own (the roots step shows those).
compare() {
  local said status=0
  said=$("$tools/ombrel_compare_wav" "$@" 2>&1) || status=$?
  sed "s/^/$name: /" <<<"$said"
  return "$status"
}

# expect_exports PROCESSOR: the export without a plug-in must equal the
# input; the export through PROCESSOR must equal the VST 2 module driven
# directly at $gain. Ardour mixes with flush-to-zero on: float subnormals
# and -0.0 may come back as +0.0, and nothing else may differ.
expect_exports() {
  echo "$name: export without the plug-in must equal the input"
  session_file ""
  export_to "$work/dry.wav"
  compare "$work/input.wav" "$work/dry.wav" ||
    fail "Ardour's export without the plug-in differs from its input"
  echo "$name: export through the plug-in at Gain $gain must equal the VST 2 module driven directly"
  session_file "$1"
  export_to "$work/wet.wav"
  "$build/ombrel" render "$work/input.wav" "$work/direct.wav" --plugin "$module" --param Gain="$gain" --quiet
  compare --allow-flush "$work/direct.wav" "$work/wet.wav" ||
    fail "Ardour's export through the plug-in differs from the module driven directly"
}
