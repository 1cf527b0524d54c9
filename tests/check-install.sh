#!/usr/bin/env bash
# check-install.sh BUILD_DIR
# Installs the build into a scratch prefix, moves the prefix, and runs the
# installed `ombrel` from there: it must find the installed module beside
# it (../lib/vst), and its manual page and bash completion must be in place.
set -uo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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

((failures == 0)) && echo "installed: ombrel finds its module, its page and its completion"
exit $((failures > 0))
