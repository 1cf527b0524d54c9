#!/usr/bin/env bash
# What the release files in dist/ hold (after scripts/package.sh): each Debian
# package exactly the files a user gets, its programs code for its own
# architecture, and the arm64 `ombrel` shows under qemu-aarch64 what the amd64
# one shows; the Windows zip its DLL, exporting only `main`, the VST 3
# bundle, its module exporting only the factory and its entry and exit,
# OmbrelDemo.clap, exporting only `clap_entry`, and its three texts at the
# top. Every problem is reported before the script fails.
#
#   bash tests/package/contents.sh [DIST]
set -euo pipefail
dist=${1:-dist}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

checks="package contents"
here=$(dirname "$(realpath "$0")")
source "$here/../../scripts/problems.sh"

# same_files WHAT ACTUAL EXPECTED: two newline-separated lists of paths.
same_files() {
  local missing extra
  missing=$(comm -13 <(sort <<<"$2") <(sort <<<"$3") | paste -sd' ')
  extra=$(comm -23 <(sort <<<"$2") <(sort <<<"$3") | paste -sd' ')
  [[ -z $missing ]] || problem "$1 lacks $missing"
  [[ -z $extra ]] || problem "$1 holds files it should not: $extra"
}

# find_one PATTERN: the one file in dist matching PATTERN.
find_one() {
  compgen -G "$dist/$1" || { problem "no $1 in $dist"; return 1; }
}

deb_files="\
usr/bin/ombrel
usr/lib/vst/OmbrelDemo.so
usr/lib/lv2/ombrel-demo.lv2/manifest.ttl
usr/lib/lv2/ombrel-demo.lv2/ombrel-demo.ttl
usr/lib/lv2/ombrel-demo.lv2/ombrel-demo.so
usr/lib/clap/OmbrelDemo.clap
usr/share/man/man1/ombrel.1.gz
usr/share/bash-completion/completions/ombrel
usr/share/doc/ombrel-demo/README.md
usr/share/doc/ombrel-demo/copyright
usr/share/doc/ombrel-demo/changelog.gz"
declare -A machine=([amd64]="x86-64" [arm64]="ARM aarch64")
# The VST 3 bundle's module, in the folder of its machine.
declare -A vst3_module=(
  [amd64]=usr/lib/vst3/OmbrelDemo.vst3/Contents/x86_64-linux/OmbrelDemo.so
  [arm64]=usr/lib/vst3/OmbrelDemo.vst3/Contents/aarch64-linux/OmbrelDemo.so)

declare -A own_files=(
  [amd64]="$deb_files"$'\n'"${vst3_module[amd64]}"
  [arm64]="$deb_files"$'\n'"${vst3_module[arm64]}")

for arch in amd64 arm64; do
  deb=$(find_one "ombrel-demo_*_$arch.deb") || continue
  echo "$deb: $(du -k "$deb" | cut -f1) KiB, Depends: $(dpkg-deb -f "$deb" Depends)"
  root=$work/$arch
  dpkg-deb -x "$deb" "$root"
  same_files "$deb" "$(cd "$root" && find . -type f -o -type l | sed 's|^\./||')" "${own_files[$arch]}"
  readme=$root/usr/share/doc/ombrel-demo/README.md
  [[ ! -e $readme ]] || cmp -s "$readme" "$here/../../README.md" || problem "$deb: its README.md is not the tree's"
  for program in usr/bin/ombrel usr/lib/vst/OmbrelDemo.so usr/lib/lv2/ombrel-demo.lv2/ombrel-demo.so \
                 usr/lib/clap/OmbrelDemo.clap "${vst3_module[$arch]}"; do
    [[ -e $root/$program ]] || continue
    kind=$(file -b "$root/$program")
    [[ $kind == *"ELF 64-bit LSB"*", ${machine[$arch]},"* ]] ||
      problem "$deb: $program is not ${machine[$arch]} code: $kind"
  done
done

# The packaged tool finds the packaged module from its own place.
if [[ -x $work/amd64/usr/bin/ombrel && -x $work/arm64/usr/bin/ombrel ]]; then
  native=$("$work/amd64/usr/bin/ombrel" info 2>&1) || problem "amd64 ombrel info: $native"
  cross=$(qemu-aarch64 "$work/arm64/usr/bin/ombrel" info 2>&1) || problem "arm64 ombrel info: $cross"
  [[ $cross == "module             $work/arm64/usr/bin/../lib/vst/OmbrelDemo.so"$'\n'* ]] ||
    problem "arm64 ombrel info did not use the packaged module: $cross"
  if [[ ${native#*$'\n'} == "${cross#*$'\n'}" ]]; then
    echo "arm64 ombrel info under qemu-aarch64 shows what the amd64 one shows:"
    sed 's/^/  /' <<<"$cross"
  else
    problem "arm64 ombrel info differs from amd64:"$'\n'"$cross"$'\n'"$native"
  fi
fi

if zip=$(find_one "ombrel-demo-*-windows-x86_64.zip"); then
  echo "$zip: $(du -k "$zip" | cut -f1) KiB"
  same_files "$zip" "$(unzip -Z1 "$zip" | grep -v '/$')" \
    $'OmbrelDemo.dll\nOmbrelDemo.vst3/Contents/x86_64-win/OmbrelDemo.vst3\nOmbrelDemo.clap\nREADME.txt\nLICENSE.txt\nVERSION.txt'
  unzip -q "$zip" -d "$work/windows"
  version=${zip##*/ombrel-demo-}
  version=${version%-windows-x86_64.zip}
  [[ $(tr -d '\r' <"$work/windows/VERSION.txt" 2>/dev/null) == "$version" ]] ||
    problem "$zip: VERSION.txt does not hold $version"
  # The names in each DLL's export table, against the entries it should
  # export and nothing else.
  for dll in "OmbrelDemo.dll:main" "OmbrelDemo.clap:clap_entry" \
             "OmbrelDemo.vst3/Contents/x86_64-win/OmbrelDemo.vst3:ExitDll GetPluginFactory InitDll"; do
    entries=${dll#*:}
    dll=${dll%%:*}
    exports=$(x86_64-w64-mingw32-objdump -p "$work/windows/$dll" 2>/dev/null |
      sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[\s*[0-9]*\] //p' | paste -sd' ')
    if [[ $exports == "$entries" ]]; then
      echo "$zip: ${dll##*/} exports $entries alone"
    else
      problem "$zip: ${dll##*/} exports '$exports', not only $entries"
    fi
  done
fi

problems_end
