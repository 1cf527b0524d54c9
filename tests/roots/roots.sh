#!/usr/bin/env bash
# The release packages on the oldest and the newest Debian release the
# archive serves: a Debian 11 (bullseye) and a Debian 13 (trixie) root, made
# with debootstrap and kept between runs, each with its own compiler and its
# own hosts. The freshly built .debs in DIST are installed in each with
# apt-get, and tests/roots/in-root.sh runs there: the host-side tests built
# with the root's compiler, the installed-package test
# (tests/package/installed.sh) and, while the package is installed,
# `ombrel demo`, the host-side tests on the installed modules and the
# release's real hosts (with-package.sh). In the Debian 11 root, the
# host-side tests are also built for arm64 with its cross compiler and run
# under qemu-aarch64 on the arm64 package's modules (arm64-in-root.sh).
# Then the arm64 package's tool runs under qemu-aarch64 against Debian 11's
# arm64 C library (arm64.sh). Nothing of this machine's own packages is
# touched.
#
#   bash tests/roots/roots.sh [DIST] [RELEASE...]
#
# The roots live in $OMBREL_ROOTS (default
# ${XDG_CACHE_HOME:-$HOME/.cache}/ombrel/roots), one folder per release; a
# root is remade when its package list below changes. /proc, /dev, /dev/shm
# and /sys are mounted in a mount namespace of this step's own, so nothing
# stays mounted when it ends or dies; a second run waits for the first in
# each root. The roots come from the archive
# debootstrap uses by default, or $OMBREL_DEBIAN_MIRROR. Exits 77, saying
# so, when a root must be made or updated and the archive cannot be reached.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
repo=$(realpath "$here/../..")
dist=$(realpath "${1:-dist}")
shift || true
releases=("$@")
((${#releases[@]})) || releases=(bullseye trixie)
cache=${OMBREL_ROOTS:-${XDG_CACHE_HOME:-$HOME/.cache}/ombrel/roots}

[[ $(id -u) -eq 0 ]] || { echo "roots: FAILED: debootstrap and chroot need root" >&2; exit 1; }
deb=$(compgen -G "$dist/ombrel-demo_*_amd64.deb") || { echo "roots: FAILED: no amd64 package in $dist" >&2; exit 1; }
arm64_deb=$(compgen -G "$dist/ombrel-demo_*_arm64.deb") || { echo "roots: FAILED: no arm64 package in $dist" >&2; exit 1; }
bash "$repo/scripts/install-deps.sh" debootstrap qemu-user
# The archive debootstrap uses by default, or $OMBREL_DEBIAN_MIRROR.
mirror=${OMBREL_DEBIAN_MIRROR:-$(sed -n 's/^DEF_MIRROR="\(.*\)"$/\1/p' "$(command -v debootstrap)")}

# What each root holds beyond debootstrap's minimal base: the compiler and
# libraries the tree builds with (Debian 11 has no fast_float package: see
# give_fast_float), and the release's real hosts and the programs
# tests/package/installed.sh runs (Debian 13's jack_lsp and jack_transport
# are in jack-example-tools; Audacity runs under Xvfb).
build_packages="g++ cmake ninja-build pkg-config libgtest-dev libsndfile1-dev libfftw3-dev
  nlohmann-json3-dev lv2-dev liblilv-dev scdoc libjack-jackd2-dev
  file man-db bash-completion lilv-utils sordi"
declare -A host_packages=(
  [bullseye]="ardour qtractor muse"
  [trixie]="libfast-float-dev ardour qtractor muse jackd2 jack-example-tools xvfb xauth audacity"
)
# Debian 11 also builds the host-side tests for arm64 with its own cross
# g++ 10 and runs them under its own qemu-aarch64 (arm64-in-root.sh),
# against its arm64 C library and C++ runtime, installed beside the native
# ones with lilv, with which a test reads the bundle.
declare -A arm64_packages=(
  [bullseye]="g++-aarch64-linux-gnu qemu-user libstdc++6:arm64 liblilv-dev:arm64"
)

# in_root ROOT COMMAND...: runs COMMAND in the root, in a mount namespace
# of its own holding the root's /proc, /dev, /dev/shm and /sys, the tree
# read-only at /ombrel and DIST at /dist. COMMAND does not hold the root's
# lock (fd 9), so a process it leaves behind cannot keep the next run out.
in_root() {
  local root=$1
  shift
  unshare --mount --propagation private -- bash -euc '
    root=$1 repo=$2 dist=$3
    shift 3
    mount -t proc proc "$root/proc"
    mount --bind /dev "$root/dev"
    mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
    mount -t sysfs sys "$root/sys"
    mkdir -p "$root/ombrel" "$root/dist"
    mount --bind "$repo" "$root/ombrel"
    mount -o remount,bind,ro "$root/ombrel"
    mount --bind "$dist" "$root/dist"
    mount -o remount,bind,ro "$root/dist"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    exec chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
  ' in_root "$root" "$repo" "$dist" "$@" 9>&-
}

# reachable RELEASE: whether the archive serves RELEASE.
reachable() {
  wget -q -T 20 -t 2 -O /dev/null "$mirror/dists/$1/InRelease"
}

# make_root RELEASE: makes or updates the root of RELEASE. Its stamp holds
# the package list it was made with.
make_root() {
  local release=$1 root=$cache/$1 wanted stamp
  wanted=$(tr -s ' \n' '\n' <<<"$build_packages ${host_packages[$release]} ${arm64_packages[$release]:-}" |
    grep . | sort -u)
  stamp=$root/.ombrel-root
  [[ -f $stamp && $(cat "$stamp") == "$wanted" ]] && return 0
  if ! reachable "$release"; then
    echo "roots: SKIPPED: the Debian archive ($mirror) cannot be reached, and the $release root in $root is not made"
    exit 77
  fi
  if [[ ! -f $root/.ombrel-base ]]; then
    echo "roots: making the $release root in $root with debootstrap"
    rm -rf "$root"
    mkdir -p "$cache"
    debootstrap --variant=minbase "$release" "$root" "$mirror" >"$cache/$release.log" 2>&1 ||
      { tail -5 "$cache/$release.log" >&2; echo "roots: FAILED: debootstrap $release" >&2; exit 1; }
    touch "$root/.ombrel-base"
  fi
  # Packages of another processor need their architecture added first.
  if grep -q ':arm64$' <<<"$wanted"; then
    in_root "$root" dpkg --add-architecture arm64
  fi
  echo "roots: installing into the $release root: $(paste -sd' ' <<<"$wanted")"
  in_root "$root" sh -c 'apt-get update -qq && apt-get install -y -qq --no-install-recommends "$@"' sh $wanted \
    >"$cache/$release.log" 2>&1 ||
    { tail -5 "$cache/$release.log" >&2; echo "roots: FAILED: apt-get install in the $release root" >&2; exit 1; }
  in_root "$root" apt-get clean
  echo "$wanted" >"$stamp"
}

# give_fast_float ROOT: where the root's release has no fast_float package
# (Debian 11), the build machine's headers (header-only, as the cross builds
# take them) go to the root's /usr/local/include, fresh on each run.
give_fast_float() {
  local root=$1
  [[ -f $root/usr/include/fast_float/fast_float.h ]] && return 0
  rm -rf "$root/usr/local/include/fast_float"
  cp -r /usr/include/fast_float "$root/usr/local/include/"
}

# The name of this tree's build in the roots.
tree=$(sha1sum <<<"$repo" | cut -c1-12)
status=0
for release in "${releases[@]}"; do
  SECONDS=0
  # One run at a time in a root: each installs and purges the package there.
  mkdir -p "$cache"
  exec 9>"$cache/$release.lock"
  flock -n 9 || { echo "roots: waiting for another run in the $release root"; flock 9; }
  make_root "$release"
  give_fast_float "$cache/$release"
  echo "roots: the $release root is ready (${SECONDS}s)"
  in_root "$cache/$release" bash /ombrel/tests/roots/in-root.sh "/dist/${deb##*/}" "$tree" ||
    status=1
  echo "roots: $release took ${SECONDS}s"
  # The host-side tests on the arm64 package's modules, under qemu-aarch64.
  if [[ -n ${arm64_packages[$release]:-} ]]; then
    SECONDS=0
    in_root "$cache/$release" bash /ombrel/tests/roots/arm64-in-root.sh "/dist/${arm64_deb##*/}" "$tree" ||
      status=1
    echo "roots: the arm64 host-side tests took ${SECONDS}s"
  fi
  exec 9>&-
done
# The arm64 package's tool and loads against Debian 11's arm64 C library,
# under qemu-aarch64.
bash "$here/arm64.sh" "$arm64_deb" "$deb" || status=1
((status == 0)) && echo "roots: passed" || { echo "roots: FAILED" >&2; exit 1; }
