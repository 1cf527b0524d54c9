#!/usr/bin/env bash
# The LV2 bundle in the tools of the LV2 reference library: lv2_validate
# checks its Turtle against the LV2 vocabulary, lv2info shows what a host
# reads of it, and lv2apply (which runs the plug-in one frame per run())
# renders a file through it that must equal, bit for bit, the VST module's
# render by `ombrel`.
#
#   bash tests/hosts/lilv.sh [BUILD_DIR]
set -euo pipefail
name=lilv
package=lilv-utils
here=$(dirname "$(realpath "$0")")
source "$here/common.sh"
need lv2info
need lv2apply
need lv2_validate
command -v sord_validate >/dev/null || fail "sord_validate not found; install the Debian package sordi"
need_lv2_bundle
tools=$build/tests/hosts
[[ -x $build/ombrel && -x $tools/ombrel_test_signal && -x $tools/ombrel_compare_wav ]] ||
  fail "no ombrel or host test tools in $build; build first"
gain=0.5

# lv2_validate always skips one file of the LV2 core bundle it cannot
# read; that is not an error of the bundle's.
host_step lv2_validate "$work/validate.log" lv2_validate "$lv2_bundle"/*.ttl || true
summary=$(grep -m1 '^Found [0-9]* errors' "$work/validate.log") ||
  fail "lv2_validate gave no summary: $(tail -3 "$work/validate.log")"
[[ $summary == "Found 0 errors "* ]] || fail "lv2_validate: $(grep -v '^Skipping' "$work/validate.log")"
echo "$name saw lv2_validate: $summary"

# lilv reports each entry of the build folder that is not a bundle on
# standard error; only the report on standard output counts.
export LV2_PATH=$lv2_path
info() { LC_ALL=C lv2info "$lv2_uri" >"$work/info.txt"; }
host_step lv2info "$work/info.log" info ||
  fail "lv2info did not find $lv2_uri: $(grep -v manifest.ttl "$work/info.log" | tail -1)"
field() { sed -n "s/^[[:space:]]*$1:[[:space:]]*//p" "$work/info.txt" | head -1; }
expect name "$(field Name)" "Ombrel Demo"
# The class's label is the system's LV2 vocabulary's: "Allpass Plugin" up
# to Debian 12, "Allpass Filter Plugin" in Debian 13's LV2 1.18.10.
class=$(sed -n '/^lv2:AllpassPlugin$/,/\.$/s/^[[:space:]]*rdfs:label "\(.*\)" ;$/\1/p' /usr/lib/lv2/core.lv2/lv2core.ttl)
expect class "$(field Class)" "$class"
expect author "$(field Author)" "Ombrel Audio"
expect "author homepage" "$(field 'Author Homepage')" "https://www.ombrel.example/"
expect latency "$(field 'Has latency')" "no"
expect "optional features" "$(field 'Optional Features')" "http://lv2plug.in/ns/lv2core#hardRTCapable"
required=$(field 'Required Features')
[[ -z $required ]] || fail "the plug-in requires features: $required"
echo "$name saw required features: none"
# port_types: the ports' listing with each port's types on one line,
# sorted: lilv lists them in the order it keeps them, which Debian 13's
# lilv 0.24.26 changed.
port_types() {
  local line types=()
  while IFS= read -r line; do
    if [[ $line == "Type: "* ]]; then
      types=("${line#Type: }")
    elif ((${#types[@]})) && [[ $line == http* ]]; then
      types+=("$line")
    else
      ((${#types[@]} == 0)) || echo "Type: $(printf '%s\n' "${types[@]}" | sort | paste -sd' ')"
      types=()
      echo "$line"
    fi
  done
  ((${#types[@]} == 0)) || echo "Type: $(printf '%s\n' "${types[@]}" | sort | paste -sd' ')"
}
# The ports as lv2info lists them, each run of blanks made one space.
ports=$(sed -n '/^[[:space:]]*Port 0:/,$p' "$work/info.txt" | tr -s ' \t' ' ' | sed 's/^ //' | grep -v '^$' | port_types)
expected=$(port_types <<'END'
Port 0:
Type: http://lv2plug.in/ns/lv2core#InputPort
http://lv2plug.in/ns/lv2core#ControlPort
Symbol: gain
Name: Gain
Minimum: 0.000000
Maximum: 1.000000
Default: 1.000000
Port 1:
Type: http://lv2plug.in/ns/lv2core#AudioPort
http://lv2plug.in/ns/lv2core#InputPort
Symbol: in_1
Name: Input 1
Port 2:
Type: http://lv2plug.in/ns/lv2core#AudioPort
http://lv2plug.in/ns/lv2core#InputPort
Symbol: in_2
Name: Input 2
Port 3:
Type: http://lv2plug.in/ns/lv2core#AudioPort
http://lv2plug.in/ns/lv2core#OutputPort
Symbol: out_1
Name: Output 1
Port 4:
Type: http://lv2plug.in/ns/lv2core#AudioPort
http://lv2plug.in/ns/lv2core#OutputPort
Symbol: out_2
Name: Output 2
END
)
[[ $ports == "$expected" ]] || fail "lv2info shows other ports: $(diff <(echo "$expected") <(echo "$ports") | tr '\n' ' ')"
echo "$name saw ports: $(grep -c '^Port' <<<"$ports"), gain from $(sed -n 's/^Minimum: //p' <<<"$ports") to $(sed -n 's/^Maximum: //p' <<<"$ports"), default $(sed -n 's/^Default: //p' <<<"$ports")"

echo "$name: lv2apply at Gain $gain must equal the VST module rendered by ombrel"
"$tools/ombrel_test_signal" 48000 120000 "$work/input.wav" >/dev/null
host_step lv2apply "$work/apply.log" lv2apply -i "$work/input.wav" -o "$work/lv2apply.wav" -c gain "$gain" "$lv2_uri" ||
  fail "lv2apply failed: $(grep -v manifest.ttl "$work/apply.log" | tail -1)"
"$build/ombrel" render "$work/input.wav" "$work/direct.wav" --plugin "$module" --param Gain=$gain --quiet
# The LV2 edition writes a subnormal output as a zero of its sign, where
# the VST 2 module keeps it; nothing else may differ.
"$tools/ombrel_compare_wav" --subnormal-as-zero "$work/direct.wav" "$work/lv2apply.wav" ||
  fail "lv2apply's render differs from the VST module's"

# A folder of links to an installed package (tests/roots/) has no install.
if [[ ! -f $build/cmake_install.cmake ]]; then
  echo "$name: $build is no CMake build: the bundle cmake --install makes is not checked"
  passed
  exit 0
fi
# As a package installs it (DESTDIR keeps every path inside $work), the
# bundle is whole where it lands; lv2apply runs it at the gain's default.
echo "$name: the bundle cmake --install makes, at the default gain, must equal the VST module at Gain 1"
# The build's install_manifest.txt stays the record of a real install.
manifest=$build/install_manifest.txt
[[ ! -f $manifest ]] || cp -p "$manifest" "$work/manifest"
status=0
DESTDIR=$work/root cmake --install "$build" --prefix /usr >"$work/install.log" || status=$?
if [[ -f $work/manifest ]]; then cp -p "$work/manifest" "$manifest"; else rm -f "$manifest"; fi
((status == 0)) || fail "cmake --install failed: $(tail -1 "$work/install.log")"
installed=$(find "$work/root" -type d -name ombrel-demo.lv2)
expect "installed bundle" "$(cd "$installed" && ls | tr '\n' ' ')" "manifest.ttl ombrel-demo.so ombrel-demo.ttl "
LV2_PATH=$(dirname "$installed"):/usr/lib/lv2 host_step "lv2apply of the installed bundle" "$work/apply.log" \
  lv2apply -i "$work/input.wav" -o "$work/installed.wav" "$lv2_uri" ||
  fail "lv2apply failed on the installed bundle: $(tail -1 "$work/apply.log")"
"$build/ombrel" render "$work/input.wav" "$work/unity.wav" --plugin "$module" --quiet
"$tools/ombrel_compare_wav" --subnormal-as-zero "$work/unity.wav" "$work/installed.wav" ||
  fail "lv2apply's render with the installed bundle differs from the VST module's"
passed
