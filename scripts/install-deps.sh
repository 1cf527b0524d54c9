#!/usr/bin/env bash
# Installs the Debian packages the build needs, and any more packages named
# on the command line. With --package also what scripts/package.sh needs (the
# cross compilers, Debian's arm64 libraries, qemu, the Debian packaging
# tools); with --tests all that and what the test suite needs (Google
# Benchmark, other makers' modules the tool is tested with, Wine, valgrind,
# the sanitizer runtimes).
set -euo pipefail

packages=(
  cmake ninja-build g++ clang
  libgtest-dev libgmock-dev
  # the ombrel host: audio files, FFT, JSON, its manual page
  pkg-config libsndfile1-dev libfftw3-dev nlohmann-json3-dev scdoc
  # the reading of decimal numbers in the modules (header-only)
  libfast-float-dev
  # the LV2 edition's headers; lilv, with which a test reads its bundle as hosts do
  lv2-dev liblilv-dev
)
foreign=()
case ${1:-} in
  --tests | --package)
    if [[ $1 == --tests ]]; then
      packages+=(
        libbenchmark-dev dpf-plugins-vst lsp-plugins-vst
        libclang-rt-14-dev llvm-14 valgrind man-db bash-completion
        wine wine64
        # setpriv, with which the tool's tests run it as a user who is not root
        util-linux
      )
    fi
    shift
    packages+=(
      g++-aarch64-linux-gnu qemu-user g++-mingw-w64-x86-64-posix
      dpkg-dev lintian file unzip
      # the Debian 11 roots the release `ombrel` tool is linked against
      debootstrap
    )
    # The aarch64 build links the `ombrel` host, and the test that reads the
    # LV2 bundle with lilv, against Debian's arm64 libraries, installed
    # beside the native ones.
    foreign=(libsndfile1-dev:arm64 libfftw3-dev:arm64 liblilv-dev:arm64)
    ;;
esac
packages+=("$@")

sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
# missing PACKAGE...: prints those of the packages that are not installed.
missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
mapfile -t native < <(missing "${packages[@]}")
mapfile -t cross < <(missing "${foreign[@]}")
if ((${#cross[@]})) && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $sudo dpkg --add-architecture arm64
fi
if ((${#native[@]} + ${#cross[@]})); then
  $sudo apt-get update -qq
fi
if ((${#native[@]})); then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${native[@]}"
fi
# Without recommends: they would bring arm64 pkg-config in place of the native one.
if ((${#cross[@]})); then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${cross[@]}"
fi
