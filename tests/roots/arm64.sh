#!/usr/bin/env bash
# The arm64 package's programs under qemu-aarch64 against Debian 11's arm64
# C library and libraries (the link root of scripts/link-root.sh: the
# packages' files unpacked, never run natively): its `ombrel demo` and a
# render at Gain 0.5 through its VST 2 module write the same samples, bit
# for bit, as the amd64 package's tool and module, and Debian 11's arm64 loader
# loads each of its four modules. Every problem is reported before the
# script fails.
#
#   bash tests/roots/arm64.sh ARM64_DEB AMD64_DEB
set -euo pipefail
here=$(dirname "$(realpath "$0")")
checks="roots: arm64"
source "$here/../../scripts/problems.sh"
root=$(bash "$here/../../scripts/link-root.sh" arm64)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$1" "$work/arm64"
dpkg-deb -x "$2" "$work/amd64"
libraries=$root/lib/aarch64-linux-gnu:$root/usr/lib/aarch64-linux-gnu
# on ARCH PROGRAM ARGS...: runs the package's program, the arm64 one with
# Debian 11's loader (qemu-aarch64 -L) and libraries alone: the root has no
# ld.so.cache, and the loader would read this machine's.
on() {
  if [[ $1 == arm64 ]]; then
    qemu-aarch64 -L "$root" -E LD_LIBRARY_PATH="$libraries" "${@:2}"
  else
    "${@:2}"
  fi
}
glibc=$(compgen -G "$root/var/cache/apt/archives/libc6_*_arm64.deb") || glibc=none
glibc=${glibc##*/libc6_}
echo "$checks: $(qemu-aarch64 --version | head -1), Debian 11's arm64 glibc ${glibc%%_*}"

for arch in amd64 arm64; do
  mkdir "$work/$arch-out"
  (cd "$work/$arch-out" && on $arch "$work/$arch/usr/bin/ombrel" demo demo) >"$work/$arch-demo.log" 2>&1 ||
    problem "$arch ombrel demo: $(tail -n 2 "$work/$arch-demo.log")"
  on $arch "$work/$arch/usr/bin/ombrel" render "$work/$arch-out/demo/mix-dry.wav" "$work/$arch-out/gain.wav" \
    --plugin "$work/$arch/usr/lib/vst/OmbrelDemo.so" --param Gain=0.5 --quiet >"$work/$arch-render.log" 2>&1 ||
    problem "$arch ombrel render: $(tail -n 2 "$work/$arch-render.log")"
done
if (cd "$work/amd64-out" && find . -type f | sort) >"$work/files" && [[ -s $work/files ]]; then
  same=0
  while read -r file; do
    if "$work/amd64/usr/bin/ombrel" compare "$work/amd64-out/$file" "$work/arm64-out/$file" --quiet >/dev/null 2>&1; then
      same=$((same + 1))
    else
      problem "arm64 ${file#./} differs from amd64's"
    fi
  done <"$work/files"
  echo "$checks: ombrel demo and a render at Gain 0.5 through the arm64 module: $same of $(grep -c . "$work/files") files with amd64's samples, bit for bit"
fi

for module in usr/lib/vst/OmbrelDemo.so usr/lib/lv2/ombrel-demo.lv2/ombrel-demo.so usr/lib/clap/OmbrelDemo.clap \
              usr/lib/vst3/OmbrelDemo.vst3/Contents/aarch64-linux/OmbrelDemo.so; do
  if loaded=$(qemu-aarch64 "$root/lib/ld-linux-aarch64.so.1" --library-path "$libraries" --list "$work/arm64/$module" 2>&1) &&
     [[ $loaded != *"not found"* ]]; then
    echo "$checks: Debian 11's loader loads $module: $(awk '{print $1}' <<<"$loaded" | paste -sd' ')"
  else
    problem "Debian 11's loader does not load $module: $loaded"
  fi
done
problems_end
