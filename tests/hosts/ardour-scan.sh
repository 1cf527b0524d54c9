# Sourced by ardour-session.sh and ardour6-session.sh, which set
# $ardour_lib and $ardour_cache: Ardour's scanners on a copy of the VST 2
# module or of the VST 3 bundle.

# ardour_scan vst|vst3 SUFFIX: copies the VST 2 module (vst) or the VST 3
# bundle (vst3) into $work/vst or $work/vst3, points Ardour there
# (LXVST_PATH, VST3_PATH), runs the scanner on the copy and sets $cache to
# the file it wrote, the one ending in SUFFIX. Ardour's sessions and exports
# do not scan: they read that cache, and ignore an entry that is not newer
# than its module (to the second), so the copy is dated back.
ardour_scan() {
  local format=$1 suffix=$2 scanner args
  if [[ $format == vst ]]; then
    scanner=$ardour_lib/ardour-vst-scanner
    mkdir "$work/vst"
    cp "$module" "$work/vst/OmbrelDemo.so"
    args=(-f "$work/vst/OmbrelDemo.so")
    export LXVST_PATH=$work/vst
  else
    scanner=$ardour_lib/ardour-vst3-scanner
    [[ -f $build/OmbrelDemo.vst3/Contents/$(uname -m)-linux/OmbrelDemo.so ]] ||
      fail "no VST 3 bundle at $build/OmbrelDemo.vst3; build first"
    mkdir "$work/vst3"
    cp -r "$build/OmbrelDemo.vst3" "$work/vst3/"
    args=("$work/vst3/OmbrelDemo.vst3")
    export VST3_PATH=$work/vst3
  fi
  need "$scanner"
  find "$work/$format" -exec touch -h -d '-1 minute' {} +
  host_step "${scanner##*/}" "$work/scan.log" ardour_scanner "$scanner" "${args[@]}" || true
  cache=$(compgen -G "$ardour_cache/vst/*.$suffix") ||
    fail "Ardour's ${scanner##*/} did not load ${args[-1]}: $(tr '\n' ' ' <"$work/scan.log")"
}

# ardour_scanner SCANNER ARGS...: one scan from an empty cache.
ardour_scanner() {
  rm -rf "$ardour_cache"
  LD_LIBRARY_PATH=$ardour_lib timeout 60 "$@"
}
