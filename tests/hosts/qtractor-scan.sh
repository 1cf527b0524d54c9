# Sourced by the Qtractor scanner tests of the CLAP and VST 3 editions,
# which set $name, $package, $module_file and $kind (CLAP or VST3): what
# Qtractor's plug-in scanner sees of the module.
here=$(dirname "$(realpath "$0")")
source "$here/common.sh"

# One line per plug-in found:
# KIND|name|audio in:out|MIDI in:out|parameters in:out|flags|path|index|hash
# The hash of the plug-in's id is seeded afresh in every run: not checked.
scanner=$(dpkg -L qtractor 2>/dev/null | grep -m1 '/qtractor_plugin_scan$') || true
need "${scanner:-qtractor_plugin_scan}"
scan() { timeout 60 "$scanner" <<<"$kind:$module"; }
host_step qtractor_plugin_scan "$work/scan.log" scan || true
output=$(<"$work/scan.log")
line=$(grep -m1 "^$kind|" <<<"$output") || fail "the scanner did not load the module: $output"
IFS='|' read -r type effect audio midi parameters flags path index hash <<<"$line"
expect type "$type" "$kind"
expect name "$effect" "Ombrel Demo"
expect "audio in:out" "$audio" 2:2
expect "MIDI in:out" "$midi" 0:0
expect "parameters in:out" "$parameters" 1:0
echo "$name saw flags: $flags, hash: $hash"
expect path "$path" "$module"
expect index "$index" 0
passed
