#!/usr/bin/env bash
# The `user` preset installs everything into the user's own folders. As
# root, the check makes a throw-away user, who can write nowhere but in its
# home, and builds and installs as that user; as any other user, it does the
# same with a scratch HOME. The install must succeed and put every file under
# HOME: `ombrel` in ~/.local/bin, its man page and completion under
# ~/.local/share, the modules in ~/.vst, ~/.vst3, ~/.clap and ~/.lv2. The
# installed tool must find the installed module, and the target uninstall
# must remove every file the install made.
#
#   check-user-install.sh
set -uo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
chmod 755 "$work"
home=$work/home
user=""
cleanup() {
  [[ -z $user ]] || userdel -r "$user" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
if [[ $(id -u) -eq 0 ]]; then
  user=ombrel-check-$$
  useradd --create-home --home-dir "$home" --shell /bin/bash "$user" || exit 1
  as_user() { runuser -u "$user" -- env HOME="$home" "$@"; }
else
  mkdir "$home"
  as_user() { env HOME="$home" "$@"; }
fi

failures=0
fail() { echo "check-user-install: $*" >&2; failures=$((failures + 1)); }

# The user's own copy of the tree, without its builds.
as_user mkdir "$home/src"
(cd "$source" && git ls-files -z --cached --others --exclude-standard | xargs -0 tar -c) |
  as_user tar -x -C "$home/src"
if ! as_user bash -c 'cd ~/src && cmake --preset user && cmake --build --preset user -j6 && cmake --install build/user' \
     >"$work/install.log" 2>&1; then
  tail -n 20 "$work/install.log" >&2
  fail "the build or the install as ${user:-$(id -un)} failed"
  exit 1
fi
manifest=$work/manifest
cp "$home/src/build/user/install_manifest.txt" "$manifest"
outside=$(grep -v "^$home/" "$manifest")
[[ -z $outside ]] || fail "installed outside the user's home: $outside"
for file in .local/bin/ombrel .local/share/man/man1/ombrel.1.gz .local/share/bash-completion/completions/ombrel \
            .vst/OmbrelDemo.so .vst3/OmbrelDemo.vst3/Contents/"$(uname -m)"-linux/OmbrelDemo.so \
            .clap/OmbrelDemo.clap .lv2/ombrel-demo.lv2/manifest.ttl; do
  [[ -e $home/$file ]] || fail "no ~/$file"
done
version=$(as_user "$home/.local/bin/ombrel" --version 2>&1)
[[ $version == *"($home/.vst/OmbrelDemo.so)"* ]] || fail "the installed ombrel did not load ~/.vst/OmbrelDemo.so: $version"
grep -q "CLAP_PATH" "$work/install.log" && fail "the install asks for CLAP_PATH, though ~/.clap is where hosts look"

as_user bash -c 'cd ~/src && cmake --build build/user --target uninstall' >/dev/null 2>&1 || fail "uninstall failed"
while read -r file; do
  [[ ! -e $file ]] || fail "uninstall left $file"
done <"$manifest"

((failures == 0)) || exit 1
echo "user install: every file under the user's home, found, and removed again"
