#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and any more
# packages named on the command line.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang
  libgtest-dev libgmock-dev libbenchmark-dev
  libclang-rt-14-dev llvm-14 valgrind
  g++-aarch64-linux-gnu qemu-user
  g++-mingw-w64-x86-64-posix wine wine64
  # the ombrel host: audio files, FFT, JSON; third-party modules it is tested with
  pkg-config libsndfile1-dev libfftw3-dev nlohmann-json3-dev
  dpf-plugins-vst lsp-plugins-vst
)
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
