#!/usr/bin/env bash
# Builds the release packages from clean build trees into dist/:
#
#   ombrel-demo_VERSION_amd64.deb
#   ombrel-demo_VERSION_arm64.deb            (cross-built)
#   ombrel-demo-VERSION-windows-x86_64.zip
#
# and checks what a release needs: lintian finds no error and no warning in
# either package, both packages depend on the same libraries, Debian's
# hardening flags are in and the floating-point contract still stands, and
# the modules as packaged give the shared test vector's bits. Every problem
# is reported before the script fails. tests/package/ checks the contents and
# an installed package.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --package

fail() {
  echo "package.sh: FAILED: $*" >&2
  exit 1
}
checks=package.sh
source scripts/problems.sh

rm -rf build/package-amd64 build/package-arm64 build/package-windows dist
mkdir dist
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for arch in amd64 arm64; do
  echo "== $arch package"
  # The build takes Debian's hardening flags itself, and links the tool
  # against a Debian 11 root, so that the package installs there and on every
  # later release (cmake/DebianPackageBuild.cmake).
  CXXFLAGS= LDFLAGS= cmake --preset package-$arch -DOMBREL_WERROR=ON
  cmake --build --preset package-$arch -j6
  cpack --preset package-$arch
  cp build/package-$arch/*.deb dist/
done
echo "== Windows zip"
CXXFLAGS= LDFLAGS= cmake --preset package-windows -DOMBREL_WERROR=ON
cmake --build --preset package-windows -j6
cpack --preset package-windows
cp build/package-windows/*.zip dist/

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/package-amd64/CMakeCache.txt)
amd64=dist/ombrel-demo_${version}_amd64.deb
arm64=dist/ombrel-demo_${version}_arm64.deb
zip=dist/ombrel-demo-${version}-windows-x86_64.zip
for file in "$amd64" "$arm64" "$zip"; do
  [[ -s $file ]] || fail "CPack wrote no $file"
done

# lintian leaves files in TMPDIR behind.
for deb in "$amd64" "$arm64"; do
  echo "== lintian $deb"
  TMPDIR=$work lintian --fail-on error,warning --display-info "$deb" ||
    problem "lintian reports errors or warnings on $deb"
done

echo "== dependencies"
# The list is written out (packaging/CMakeLists.txt). It must name the
# packages whose libraries the files need, as dpkg-shlibdeps finds them in
# the amd64 package, and Debian 11 must have each version it asks for.
native=$(dpkg-deb -f "$amd64" Depends)
cross=$(dpkg-deb -f "$arm64" Depends)
echo "Depends: $native"
[[ $native == "$cross" ]] || problem "the arm64 package depends on '$cross', the amd64 one on '$native'"
mkdir -p "$work/shlibdeps/debian"
printf 'Source: ombrel-demo\n\nPackage: ombrel-demo\nArchitecture: any\n' >"$work/shlibdeps/debian/control"
dpkg-deb -x "$amd64" "$work/shlibdeps/files"
computed=$(cd "$work/shlibdeps" && find files -type f \( -name '*.so' -o -name '*.clap' -o -path '*/bin/*' \) |
  xargs dpkg-shlibdeps -O 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
names() { tr ',' '\n' | sed -E 's/^ *([^ (]+).*/\1/' | sort | tr '\n' ' '; }
[[ $(names <<<"$computed") == $(names <<<"$native") ]] ||
  problem "the packages depend on '$native', the files on '$computed': update packaging/CMakeLists.txt"
for arch in amd64 arm64; do
  root=$(bash scripts/link-root.sh $arch)
  IFS=, read -ra wanted <<<"$native"
  for want in "${wanted[@]}"; do
    [[ $want =~ ^\ *([^ ]+)\ \(\>=\ ([^\)]+)\) ]] || continue
    name=${BASH_REMATCH[1]} least=${BASH_REMATCH[2]}
    deb=$(compgen -G "$root/var/cache/apt/archives/${name}_*.deb" | head -n 1) ||
      { problem "$arch: Debian 11 has no $name"; continue; }
    has=$(dpkg-deb -f "$deb" Version)
    dpkg --compare-versions "$has" ge "$least" ||
      problem "$arch: Debian 11 has $name $has, the package asks for $least or later"
  done
done

echo "== build flags"
# Every compile command carries the hardening flags, and the last word on
# floating point is still the build's own: contraction off, no fast-math.
for arch in amd64 arm64; do
  ninja -C build/package-$arch -t commands all | awk -v arch=$arch '
    / -c / && / -o [^ ]*\.o / {
      compiles++
      contract = ""; fast = 0
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^-ffp-contract=/) contract = $i
        if ($i == "-ffast-math" || $i == "-Ofast") fast = 1
        if ($i == "-fno-fast-math") fast = 0
      }
      if (contract != "-ffp-contract=off" || fast || !/-D_FORTIFY_SOURCE=/ || !/-fstack-protector-strong/) {
        print arch ": " $0 > "/dev/stderr"; bad++
      }
    }
    END { if (!compiles) { print arch ": no compile commands" > "/dev/stderr"; exit 1 } exit bad > 0 }
  ' || problem "$arch: a compile command lacks a flag above"
done

echo "== every binary in the packages read-only after relocation, bound at load"
# Every ELF file a package holds, whichever format's module or program it is:
# a GNU_RELRO segment (-z relro) and BIND_NOW (-z now).
for arch in amd64 arm64; do
  dpkg-deb -x "dist/ombrel-demo_${version}_$arch.deb" "$work/$arch"
  binaries=0
  while IFS= read -r -d '' file; do
    [[ $(file -b "$file") == ELF* ]] || continue
    binaries=$((binaries + 1))
    readelf -lW "$file" | grep -q GNU_RELRO || problem "$arch: ${file#"$work/$arch/"} is not linked with -z relro"
    readelf -dW "$file" | grep -Eq 'BIND_NOW|FLAGS_1.* NOW' ||
      problem "$arch: ${file#"$work/$arch/"} is not linked with -z now"
  done < <(find "$work/$arch" -type f -print0)
  echo "$arch: $binaries binaries"
  ((binaries > 0)) || problem "$arch: no binaries in the package"
done

echo "== the packaged modules give the shared vector's bits"
# run ARCH COMMAND...: runs a program of that architecture.
run() {
  if [[ $1 == arm64 ]]; then qemu-aarch64 "${@:2}"; else "${@:2}"; fi
}
for arch in amd64 arm64; do
  OMBREL_MODULE=$work/$arch/usr/lib/vst/OmbrelDemo.so \
    run $arch build/package-$arch/tests/ombrel_shared_vector_tests --gtest_brief=1 ||
    problem "$arch: the packaged module does not give the shared vector's bits"
done

echo "== the packaged tool loads with Debian 11's libraries"
# Started by the link root's own loader on the root's libraries alone; it
# binds every symbol at load (-z now), so one that Debian 11 lacks fails here.
for arch in amd64 arm64; do
  root=$(bash scripts/link-root.sh $arch)
  if [[ $arch == arm64 ]]; then
    loader=$root/lib/ld-linux-aarch64.so.1 triplet=aarch64-linux-gnu
  else
    loader=$root/lib64/ld-linux-x86-64.so.2 triplet=x86_64-linux-gnu
  fi
  run $arch "$loader" --library-path "$root/lib/$triplet:$root/usr/lib/$triplet" \
    "$work/$arch/usr/bin/ombrel" help >/dev/null ||
    problem "$arch: the packaged ombrel does not run on Debian 11's libraries"
done

echo "== dist"
ls -l dist
problems_end
