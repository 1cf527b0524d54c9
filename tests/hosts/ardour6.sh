#!/usr/bin/env bash
# Ardour 6 (Debian 11), headless, with the VST 2, VST 3 and LV2 editions.
# Ardour 6 has no Lua session (no ardour6-lua), so the test writes the
# session itself: ardour6-new_session makes an empty one, and the test adds
# a stereo track whose one region is the test signal, with or without the
# plug-in at Gain 0.5 on it. ardour6-export renders the session: without
# the plug-in it must equal its input, through each edition the VST 2
# module driven directly, bit for bit (Ardour's flush of subnormals and -0.0
# aside).
#
#   bash tests/hosts/ardour6.sh [BUILD_DIR]
set -euo pipefail
name=ardour6
package=ardour
here=$(dirname "$(realpath "$0")")
source "$here/common.sh"
need ardour6-new_session
need ardour6-export
lib=/usr/lib/ardour6
tools=$build/tests/hosts
[[ -x $build/ombrel && -x $tools/ombrel_test_signal && -x $tools/ombrel_compare_wav ]] ||
  fail "no ombrel or host test tools in $build; build first"
need_lv2_bundle
[[ -d $build/OmbrelDemo.vst3 ]] || fail "no VST 3 bundle at $build/OmbrelDemo.vst3; build first"
gain=0.5
rate=48000
frames=120000

# Ardour's export reads VST plug-ins from the cache its scanners write, and
# ignores an entry older than its module, so the copies are dated back.
mkdir -p "$work/vst" "$work/vst3"
cp "$module" "$work/vst/OmbrelDemo.so"
cp -r "$build/OmbrelDemo.vst3" "$work/vst3/"
find "$work/vst" "$work/vst3" -exec touch -h -d '-1 minute' {} +
export LXVST_PATH=$work/vst VST3_PATH=$work/vst3 LV2_PATH=$lv2_path
scan() {
  LD_LIBRARY_PATH=$lib timeout 60 "$lib/ardour-vst-scanner" -f "$work/vst/OmbrelDemo.so" &&
    LD_LIBRARY_PATH=$lib timeout 60 "$lib/ardour-vst3-scanner" "$work/vst3/OmbrelDemo.vst3"
}
host_step "Ardour 6's scanners" "$work/scan.log" scan || true
# Ardour 6 keeps a VST 2 plug-in's description as lines (name, maker,
# unique ID, category, inputs, outputs, MIDI ins, MIDI outs, ..., parameter
# names), a VST 3 one as XML.
v2=$(compgen -G "$HOME/.cache/ardour6/vst/*.fsi64") ||
  fail "Ardour's VST scanner did not load the module: $(tr '\n' ' ' <"$work/scan.log")"
v3=$(compgen -G "$HOME/.cache/ardour6/vst/*.v3i") ||
  fail "Ardour's VST 3 scanner did not load the bundle: $(tr '\n' ' ' <"$work/scan.log")"
expect "VST 2 scan" "$(sed -n '1,3p;5,6p' "$v2" | paste -sd'|')" "Ombrel Demo|Ombrel Audio, www.ombrel.example|1332568684|2|2"
expect "VST 2 parameter" "$(sed -n 11p "$v2")" Gain
grep -q 'uid="B0A19B357A336083E2B031C342C65DE6" name="Ombrel Demo" vendor="Ombrel Audio" category="Fx"' "$v3" ||
  fail "the VST 3 scanner's cache holds another description: $(cat "$v3")"
echo "$name saw in its VST 3 scan: $(grep -o '<VST3Info [^>]*' "$v3" | cut -c11-)"

"$tools/ombrel_test_signal" "$rate" "$frames" "$work/input.wav" "$work/left.wav" "$work/right.wav" >/dev/null
"$build/ombrel" render "$work/input.wav" "$work/direct.wav" --plugin "$module" --param Gain="$gain" --block 256 --quiet

# plugin KIND: the plug-in's element on the track (KIND lxvst, vst3, lv2),
# its gain set in the form each kind keeps it.
plugin() {
  local id state
  case $1 in
    lxvst) id=1332568684 state="<lxvst><parameters param-0=\"$gain\"/></lxvst>" ;;
    vst3) id=B0A19B357A336083E2B031C342C65DE6 state="<vst3><Port id=\"0\" value=\"$gain\"/></vst3>" ;;
    lv2) id=$lv2_uri state="<lv2><Port symbol=\"gain\" value=\"$gain\"/></lv2>" ;;
  esac
  cat <<END
      <Processor id="1020" name="Ombrel Demo" active="1" user-latency="0" use-user-latency="0" type="$1" unique-id="$id" count="1" custom="0">
        <ConfiguredInput><Channels type="audio" count="2"/></ConfiguredInput>
        <CustomSinks><Channels type="audio" count="2"/></CustomSinks>
        <ConfiguredOutput><Channels type="audio" count="2"/></ConfiguredOutput>
        <PresetOutput/>
        <InputMap-0><Channelmap type="audio" from="0" to="0"/><Channelmap type="audio" from="1" to="1"/></InputMap-0>
        <OutputMap-0><Channelmap type="audio" from="0" to="0"/><Channelmap type="audio" from="1" to="1"/></OutputMap-0>
        <ThruMap/>
        $state
      </Processor>
END
}

# make_session DIR [KIND]: a session with the take on a stereo track, the
# plug-in of KIND on it if given.
make_session() {
  local dir=$1 audio
  rm -rf "$dir"
  timeout 60 ardour6-new_session "$dir" take >"$work/new_session.log" 2>&1 ||
    fail "ardour6-new_session failed: $(tail -1 "$work/new_session.log")"
  audio=$(compgen -G "$dir/interchange/*/audiofiles") || fail "ardour6-new_session made no audio folder"
  cp "$work/left.wav" "$audio/take%L.wav"
  cp "$work/right.wav" "$audio/take%R.wav"
  local region="muted=\"0\" opaque=\"1\" locked=\"0\" automatic=\"0\" hidden=\"0\" position-locked=\"0\" start=\"0\" length=\"$frames\" position=\"0\" sync-position=\"0\" layer=\"0\" ancestral-start=\"0\" ancestral-length=\"$frames\" stretch=\"1\" shift=\"1\" scale-amplitude=\"1\" envelope-active=\"0\" default-fade-in=\"0\" default-fade-out=\"0\" fade-in-active=\"0\" fade-out-active=\"0\" type=\"audio\" first-edit=\"nothing\" source-0=\"1001\" source-1=\"1002\" master-source-0=\"1001\" master-source-1=\"1002\" channels=\"2\""
  {
    echo "  <Sources>"
    echo "    <Source name=\"take%L.wav\" type=\"audio\" flags=\"\" id=\"1001\" captured-for=\"Take\" channel=\"0\" origin=\"\" gain=\"1\"/>"
    echo "    <Source name=\"take%R.wav\" type=\"audio\" flags=\"\" id=\"1002\" captured-for=\"Take\" channel=\"0\" origin=\"\" gain=\"1\"/>"
    echo "  </Sources>"
  } >"$work/sources.xml"
  echo "  <Regions><Region name=\"take\" whole-file=\"1\" id=\"1003\" $region/></Regions>" >"$work/regions.xml"
  echo "  <Locations><Location id=\"1004\" name=\"session\" start=\"0\" end=\"$frames\" flags=\"IsSessionRange\" locked=\"0\" timestamp=\"0\" cd=\"0\"/></Locations>" >"$work/locations.xml"
  {
    echo "  <Playlists>"
    echo "    <Playlist id=\"1005\" name=\"Take\" type=\"audio\" orig-track-id=\"1010\" shared-with-ids=\"\" frozen=\"0\" combine-ops=\"0\">"
    echo "      <Region name=\"take.1\" whole-file=\"0\" id=\"1006\" $region/>"
    echo "    </Playlist>"
    echo "  </Playlists>"
  } >"$work/playlists.xml"
  {
    cat <<END
    <Route version="6000" id="1010" name="Take" default-type="audio" strict-io="1" active="1" denormal-protection="0" meter-point="MeterPostFader" disk-io-point="DiskIOPreFader" meter-type="MeterPeak" audio-playlist="1005" saved-meter-point="MeterPostFader" alignment-choice="Automatic" mode="Normal">
      <PresentationInfo order="1" flags="AudioTrack,OrderSet" color="0"/>
      <IO name="Take" id="1011" direction="Input" default-type="audio">
        <Port type="audio" name="Take/audio_in 1"/>
        <Port type="audio" name="Take/audio_in 2"/>
      </IO>
      <IO name="Take" id="1012" direction="Output" default-type="audio">
        <Port type="audio" name="Take/audio_out 1"><Connection other="Master/audio_in 1"/></Port>
        <Port type="audio" name="Take/audio_out 2"><Connection other="Master/audio_in 2"/></Port>
      </IO>
      <MuteMaster mute-point="PostFader,Listen,Main" muted="0"/>
      <Processor id="1013" name="meter-Take" active="1" user-latency="0" use-user-latency="0" type="meter"/>
      <Processor id="1014" name="recorder:Take" active="1" user-latency="0" use-user-latency="0" type="diskwriter" record-safe="0"/>
      <Processor id="1015" name="player:Take" active="1" user-latency="0" use-user-latency="0" type="diskreader"/>
      <Processor id="1016" name="Polarity" active="1" user-latency="0" use-user-latency="0" type="polarity"/>
      <Processor id="1017" name="Trim" active="1" user-latency="0" use-user-latency="0" type="trim"/>
END
    [[ -z ${2:-} ]] || plugin "$2"
    cat <<END
      <Processor id="1018" name="Amp" active="1" user-latency="0" use-user-latency="0" type="amp"/>
      <Processor id="1019" name="Take" active="1" user-latency="0" use-user-latency="0" own-input="1" own-output="0" output="Take" type="main-outs" role="Main">
        <PannerShell bypassed="0" user-panner="" linked-to-route="1"/>
      </Processor>
    </Route>
END
  } >"$work/route.xml"
  # The region fades off, the ids above Ardour's own, and the parts put in.
  sed -i -e 's|<Option name="use-region-fades" value="1"/>|<Option name="use-region-fades" value="0"/>|' \
    -e 's| id-counter="[0-9]*"| id-counter="2000"|' \
    -e "/^  <Sources\/>$/{r $work/sources.xml
d}" -e "/^  <Regions\/>$/{r $work/regions.xml
d}" -e "/^  <Locations\/>$/{r $work/locations.xml
d}" -e "/^  <Playlists\/>$/{r $work/playlists.xml
d}" -e "/^  <\/Routes>$/e cat $work/route.xml" "$dir/take.ardour"
}

# export_session DIR FILE: the session's mix as 32-bit float WAV.
export_session() {
  rm -f "$2"
  host_step "ardour6-export of ${2##*/}" "$work/export.log" timeout 120 ardour6-export -b float -o "$2" "$1" take ||
    fail "ardour6-export failed: $(tail -1 "$work/export.log")"
  [[ -s $2 ]] || fail "ardour6-export wrote no $2"
}

echo "$name: export without the plug-in must equal the input"
make_session "$work/dry"
export_session "$work/dry" "$work/dry.wav"
"$tools/ombrel_compare_wav" "$work/input.wav" "$work/dry.wav" ||
  fail "Ardour's export without the plug-in differs from its input"

for kind in lxvst vst3 lv2; do
  echo "$name: export through the plug-in ($kind) at Gain $gain must equal the module driven directly"
  make_session "$work/$kind" "$kind"
  export_session "$work/$kind" "$work/$kind.wav"
  "$tools/ombrel_compare_wav" --allow-flush "$work/direct.wav" "$work/$kind.wav" ||
    fail "Ardour's export through the plug-in ($kind) differs from the module driven directly"
done
passed
