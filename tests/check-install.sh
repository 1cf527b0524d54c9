#!/usr/bin/env bash
# check-install.sh BUILD_DIR
# Installs the build into a scratch prefix, moves the prefix, and runs the
# installed `ombrel` from there: it must find the installed module beside
# it (../lib/vst), its manual page must be in place, and bash-completion
# must load its completion on the first Tab. Then installs again beside
# other makers' plug-ins, and the target `uninstall` must remove every file
# the install made, and the bundle folder, and nothing else, also under
# DESTDIR. The build's own install_manifest.txt, the record of a real
# install, is kept as it was.
set -uo pipefail
build=$1
here=$(dirname "$(realpath "$0")")
manifest=$build/install_manifest.txt
work=$(mktemp -d)
if [[ -f $manifest ]]; then
  cp -p "$manifest" "$work/manifest"
  trap 'cp -p "$work/manifest" "$manifest"; rm -rf "$work"' EXIT
else
  trap 'rm -f "$manifest"; rm -rf "$work"' EXIT
fi
cmake --install "$build" --prefix "$work/first" >/dev/null || { echo "cmake --install failed"; exit 1; }
mv "$work/first" "$work/moved"
prefix=$work/moved

failures=0
fail() { echo "$*"; failures=$((failures + 1)); }
version=$("$prefix/bin/ombrel" --version 2>&1)
[[ $version == *"($prefix/bin/../lib/vst/OmbrelDemo.so)" ]] ||
    fail "the installed ombrel did not load the installed module: $version"
page=$(MANPATH="$prefix/share/man" man -w ombrel 2>&1)
[[ $page == "$prefix/share/man/man1/ombrel.1.gz" ]] || fail "man -w ombrel found '$page'"
registered=$(bash --norc -c "source '$prefix/share/bash-completion/completions/ombrel' && complete -p ombrel" 2>&1)
[[ $registered == "complete -F _ombrel ombrel" ]] || fail "the installed completion registers '$registered'"
# As from /usr/local/share, one of bash-completion's default data folders.
loads=$(bash "$here/check-completion-loads.sh" "$prefix/share") || fail "$loads"

# Uninstalling leaves what others put beside the plug-in, and the folders.
root=$work/root
cmake --install "$build" --prefix "$root" >/dev/null || { echo "cmake --install failed"; exit 1; }
mapfile -t installed <"$manifest"
others=("$root/lib/vst/Other.so" "$root/lib/lv2/other.lv2/manifest.ttl" "$root/bin/other")
for file in "${others[@]}"; do
  mkdir -p "${file%/*}" && touch "$file"
done
said=$(cmake --build "$build" --target uninstall 2>&1) || fail "the target uninstall failed: $said"
for file in "${installed[@]}"; do
  [[ ! -e $file && ! -L $file ]] || fail "uninstall left $file"
done
for file in "${others[@]}"; do
  [[ -e $file ]] || fail "uninstall removed $file, which the install did not make"
done
bundles=$(find "$root" -name 'ombrel-demo.*')
[[ -z $bundles ]] || fail "uninstall left $bundles"
for folder in bin lib/vst share/man/man1 share/bash-completion/completions; do
  [[ -d $root/$folder ]] || fail "uninstall removed the folder $folder, which may hold others' files"
done

# Under DESTDIR, as a package build stages an install, the manifest lists the
# files without it. The prefix is made up, so that an uninstall that left
# DESTDIR out would find nothing to remove.
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix "$work/nowhere" >/dev/null ||
    fail "cmake --install under DESTDIR failed"
mapfile -t staged <"$manifest"
said=$(DESTDIR=$stage cmake --build "$build" --target uninstall 2>&1) ||
    fail "the target uninstall failed under DESTDIR: $said"
for file in "${staged[@]}"; do
  [[ ! -e $stage$file && ! -L $stage$file ]] || fail "uninstall under DESTDIR left $stage$file"
done
[[ -z $(find "$stage" -name 'ombrel-demo.*') ]] || fail "uninstall under DESTDIR left the LV2 bundle"
[[ $said == *"Removed ${#staged[@]} of the ${#staged[@]} files in "*" under DESTDIR $stage"* ]] ||
    fail "uninstall under DESTDIR said: $said"

rm "$manifest"
said=$(cmake --build "$build" --target uninstall 2>&1) && fail "uninstall without install_manifest.txt succeeded"
[[ $(tr -s ' \n' '  ' <<<"$said") == *"nothing was installed from this build folder"* ]] || fail "uninstall without install_manifest.txt said: $said"

((failures == 0)) && echo "installed: ombrel finds its module and its page; ${loads#bash completion: }; uninstall removed its ${#installed[@]} files"
exit $((failures > 0))
