#!/usr/bin/env bash
# Installs the Debian packages the build needs; with --tests also those the
# test suite needs (cross compilers, Wine, qemu, sanitizer runtimes), and any
# more packages named on the command line.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang
  libgtest-dev libgmock-dev libbenchmark-dev
  # the ombrel host: audio files, FFT, JSON, its manual page; third-party modules it is tested with
  pkg-config libsndfile1-dev libfftw3-dev nlohmann-json3-dev scdoc
  dpf-plugins-vst lsp-plugins-vst
  # the LV2 edition's headers; lilv, with which a test reads its bundle as hosts do
  lv2-dev liblilv-dev
)
if [[ ${1:-} == --tests ]]; then
  shift
  packages+=(
    libclang-rt-14-dev llvm-14 valgrind man-db
    g++-aarch64-linux-gnu qemu-user
    g++-mingw-w64-x86-64-posix wine wine64
  )
fi
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
