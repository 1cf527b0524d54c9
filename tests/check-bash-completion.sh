#!/usr/bin/env bash
# check-bash-completion.sh COMPLETION OMBREL
# Loads the completion into a bare bash, drives its function as bash does
# (COMP_WORDS, COMP_CWORD) on a table of command lines in a folder of known
# files, then holds it to the tool: every option `ombrel help` names is
# offered for some command, and every option offered is one the command takes.
set -uo pipefail
completion=$(realpath "$1")
ombrel=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir sub
touch in.wav out.flac mod.so notes.txt

source "$completion"
registered=$(complete -p ombrel 2>/dev/null)
[[ $registered =~ -F\ ([^ ]+)\ ombrel$ ]] || { echo "no completion function for ombrel: '$registered'"; exit 1; }
function=${BASH_REMATCH[1]}

failures=0
# The words of a command line, the last being the one under the cursor.
offered() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$function" ombrel "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//'
}
expect() {
    local want=$1 got
    shift
    got=$(offered "$@")
    if [[ $got != "$want" ]]; then
        echo "for '$*' expected '$want', got '$got'"
        failures=$((failures + 1))
    fi
}

expect "--help --version analyze compare demo help info render version" ombrel ""
expect "render" ombrel re
expect "--block --format --param --plugin --quiet --tail --verbose" ombrel render --
expect "--json --param --plugin --verbose" ombrel info ""
expect "--csv" ombrel analyze --c
expect "--quiet" ombrel compare --
expect "" ombrel help ""
expect "float pcm16 pcm24" ombrel render in.wav o.wav --format ""
expect "pcm16 pcm24" ombrel render --format = p
expect "float pcm16 pcm24" ombrel render --format =
expect "in.wav" ombrel render i
expect "in.wav mod.so notes.txt out.flac sub" ombrel render in.wav ""
expect "mod.so sub" ombrel info --plugin ""
expect "mod.so" ombrel render in.wav out.flac --plugin m
expect "notes.txt" ombrel analyze --csv n
expect "sub" ombrel demo ""
expect "" ombrel render in.wav out.flac --block ""
# After `--` only operands: no options, and a word like --format is one.
expect "" ombrel info -- --
expect "in.wav" ombrel render -- --format i
expect "sub" ombrel demo -- --plugin ""

commands="demo render info analyze compare version"
all_offered=""
for command in $commands; do
    options=$(offered ombrel "$command" --)
    all_offered+=" $options"
    for option in $options; do
        # Surplus operands stop any command after its options are read.
        said=$("$ombrel" "$command" "$option=x" a b c 2>&1)
        if [[ $said == *"unknown option"* ]]; then
            echo "the completion offers $option for $command, which does not take it"
            failures=$((failures + 1))
        fi
    done
done
for option in $("$ombrel" help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    [[ $option == --help || $option == --version ]] && continue
    if [[ " $all_offered " != *" $option "* ]]; then
        echo "ombrel help names $option, which the completion never offers"
        failures=$((failures + 1))
    fi
done

((failures == 0)) && echo "bash completion: every case as expected"
exit $((failures > 0))
