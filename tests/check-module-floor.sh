#!/usr/bin/env bash
# What a Linux plug-in module may ask of the system it is loaded on, so that
# it loads on every Linux with glibc 2.17 or later (docs/building.md):
# - symbols of the C library of at most GLIBC_2.17 (x86-64's oldest
#   version is GLIBC_2.2.5, aarch64's GLIBC_2.17);
# - nothing of the system's C++ runtime or of libgcc_s (no GLIBCXX_*,
#   CXXABI_* or GCC_* version);
# - no library beyond the C library's own: libc, libm, libdl, libpthread and
#   the dynamic loader.
# Every symbol and library above that is named before the check fails.
# The build runs it after each link with --remove, which removes a module
# that fails, so that none above the floor is left to be loaded or packaged.
#
#   check-module-floor.sh [--remove] MODULE
set -euo pipefail
remove=0
if [[ $1 == --remove ]]; then
  remove=1
  shift
fi
module=$1
floor=2.17
libraries=" libc.so.6 libm.so.6 libdl.so.2 libpthread.so.0 ld-linux-x86-64.so.2 ld-linux-aarch64.so.1 "

problems=()
while read -r library; do
  [[ $libraries == *" $library "* ]] || problems+=("needs the library $library")
done < <(readelf -dW "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')

# readelf prints each symbol the module takes as NAME@VERSION (N) in the
# eighth column, with UND as its section.
while read -r symbol; do
  name=${symbol%%@*}
  version=${symbol#*@}
  if [[ $version =~ ^GLIBC_([0-9.]+)$ ]]; then
    number=${BASH_REMATCH[1]}
    if [[ $(printf '%s\n' "$number" "$floor" | sort -V | tail -n 1) != "$floor" ]]; then
      problems+=("$name needs $version, above the floor GLIBC_$floor")
    fi
  else
    problems+=("$name needs $version, which is not the C library's")
  fi
done < <(readelf --dyn-syms -W "$module" | awk '$7 == "UND" && $8 ~ /@/ { print $8 }' | sort -u)

if ((${#problems[@]})); then
  for problem in "${problems[@]}"; do echo "$module: $problem"; done | c++filt >&2
  if ((remove)); then
    rm -f "$module"
  fi
  exit 1
fi
