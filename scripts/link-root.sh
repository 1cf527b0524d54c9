#!/usr/bin/env bash
# Makes (once) and prints the folder of a Debian 11 link root for ARCH
# (amd64 or arm64): the C library, the C++ runtime of g++ 10, libsndfile and
# FFTW of Debian 11, unpacked and never run. The release build links the
# `ombrel` tool against it, so that the tool asks of those libraries only
# what Debian 11 has (docs/building.md). The roots are kept in
# $OMBREL_ROOT_CACHE (default ~/.cache/ombrel-roots) between runs.
#
#   link-root.sh ARCH
set -euo pipefail
arch=$1
cache=${OMBREL_ROOT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ombrel-roots}
root=$cache/bullseye-link-$arch
packages=libc6-dev,libstdc++-10-dev,libsndfile1-dev,libfftw3-dev

if [[ ! -e $root/.complete ]]; then
  rm -rf "$root"
  mkdir -p "$cache"
  # Only the packages' files are needed, so the first stage does for any
  # processor; the packages it leaves packed are unpacked here.
  debootstrap --foreign --arch="$arch" --variant=minbase --include=$packages \
    bullseye "$root" >&2 ||
    { echo "link-root.sh: debootstrap could not make a Debian 11 root for $arch" >&2; exit 1; }
  for deb in "$root"/var/cache/apt/archives/*.deb; do
    dpkg-deb -x "$deb" "$root"
  done
  # The linker reads the root's symbolic links from outside it: each
  # absolute one is made relative.
  find "$root/lib" "$root/lib64" "$root/usr/lib" "$root/usr/lib64" -type l -lname '/*' 2>/dev/null |
    while read -r link; do
      ln -sfnr "$root$(readlink "$link")" "$link"
    done || true
  touch "$root/.complete"
fi
echo "$root"
