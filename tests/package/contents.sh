#!/usr/bin/env bash
# What the release files in dist/ hold (after scripts/package.sh): each Debian
# package exactly the files a user gets, its programs code for its own
# architecture, and the arm64 `ombrel` shows under qemu-aarch64 what the amd64
# one shows; the Windows zip each plug-in module, exporting only its entries,
# and its three texts at the top. The plug-in modules, their other files and
# their exports are those the formats registered, as each package's build
# tree lists them (BUILD/package-<arch>/plugin-modules.txt, written by
# ombrel_add_plugin_module). Every problem is reported before the script
# fails.
#
#   bash tests/package/contents.sh [DIST [BUILD]]      (default: dist build)
set -euo pipefail
dist=${1:-dist}
build=${2:-build}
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

# find_one VARIABLE PATTERN: sets VARIABLE to the one file in dist matching
# PATTERN, or reports that there is none and fails. (Not in a $(...): a
# problem counted in a subshell would be lost.)
find_one() {
  local -n found=$1
  found=$(compgen -G "$dist/$2") || { problem "no $2 in $dist"; return 1; }
}

# modules ARCH KIND: the paths of the registered modules ("module") or of
# their other files ("file") in that package, relative to its prefix.
modules() {
  awk -v kind="$2" '$1 == kind { print $3 }' "$build/package-$1/plugin-modules.txt" 2>/dev/null || true
}
for arch in amd64 arm64 windows; do
  [[ -s $build/package-$arch/plugin-modules.txt ]] ||
    problem "no $build/package-$arch/plugin-modules.txt: its package's modules are unknown (run scripts/package.sh)"
done

# exports ARCH PATH: the names the module at PATH exports, sorted.
exports() {
  awk -v path="$2" '$1 == "module" && $3 == path { for (i = 4; i <= NF; i++) print $i }' \
    "$build/package-$1/plugin-modules.txt" | sort | paste -sd' '
}

deb_files="\
usr/bin/ombrel
usr/share/man/man1/ombrel.1.gz
usr/share/bash-completion/completions/ombrel
usr/share/doc/ombrel-demo/README.md
usr/share/doc/ombrel-demo/copyright
usr/share/doc/ombrel-demo/changelog.gz"
declare -A machine=([amd64]="x86-64" [arm64]="ARM aarch64")

for arch in amd64 arm64; do
  find_one deb "ombrel-demo_*_$arch.deb" || continue
  programs=$(modules $arch module | sed 's|^|usr/|')
  own_files="$deb_files"$'\n'"$programs"$'\n'"$(modules $arch file | sed 's|^|usr/|')"
  echo "$deb: $(du -k "$deb" | cut -f1) KiB, Depends: $(dpkg-deb -f "$deb" Depends)"
  root=$work/$arch
  dpkg-deb -x "$deb" "$root"
  same_files "$deb" "$(cd "$root" && find . -type f -o -type l | sed 's|^\./||')" "$own_files"
  readme=$root/usr/share/doc/ombrel-demo/README.md
  [[ ! -e $readme ]] || cmp -s "$readme" "$here/../../README.md" || problem "$deb: its README.md is not the tree's"
  for program in usr/bin/ombrel $programs; do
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

if find_one zip "ombrel-demo-*-windows-x86_64.zip"; then
  echo "$zip: $(du -k "$zip" | cut -f1) KiB"
  dlls=$(modules windows module)
  same_files "$zip" "$(unzip -Z1 "$zip" | grep -v '/$')" \
    "$dlls"$'\n'"$(modules windows file)"$'\nREADME.txt\nLICENSE.txt\nVERSION.txt'
  unzip -q "$zip" -d "$work/windows"
  version=${zip##*/ombrel-demo-}
  version=${version%-windows-x86_64.zip}
  [[ $(tr -d '\r' <"$work/windows/VERSION.txt" 2>/dev/null) == "$version" ]] ||
    problem "$zip: VERSION.txt does not hold $version"
  # The names in each DLL's export table, against the entries it should
  # export and nothing else.
  for dll in $dlls; do
    entries=$(exports windows "$dll")
    exported=$(x86_64-w64-mingw32-objdump -p "$work/windows/$dll" 2>/dev/null |
      sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[\s*[0-9]*\] //p' | sort | paste -sd' ')
    if [[ -n $entries && $exported == "$entries" ]]; then
      echo "$zip: ${dll##*/} exports $entries alone"
    else
      problem "$zip: ${dll##*/} exports '$exported', not only '$entries'"
    fi
  done
fi

problems_end
