#!/usr/bin/env bash
# check-man-page.sh [--edit SED-SCRIPT] OMBREL PAGE.scd [PAGE.1.gz]
# The manual page and `ombrel help` name the same commands and options: each
# command in the usage has its line in the page's synopsis and its entry
# among the commands, and every option appears in both. With the built page,
# also that man formats it without a warning. --edit first changes the page
# by a sed script, to show that the check catches a page that has drifted.
set -uo pipefail
edit=""
if [[ $1 == --edit ]]; then
    edit=$2
    shift 2
fi
ombrel=$1
page=$2
usage=$("$ombrel" help) || { echo "ombrel help failed"; exit 1; }
if [[ -n $edit ]]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    sed -f "$edit" "$page" >"$work/page.scd"
    page=$work/page.scd
fi

words() { sort -u | tr '\n' ' ' | sed 's/ $//'; }
usage_commands=$(sed -n 's/^  \([a-z][a-z]*\) .*/\1/p' <<<"$usage" | words)
synopsis_commands=$(sed -n 's/^\*ombrel\* \*\([a-z][a-z]*\)\*.*/\1/p' "$page" | words)
entry_commands=$(sed -n 's/^\*\([a-z][a-z]*\)\*\( .*\)\{0,1\}$/\1/p' "$page" | grep -vx ombrel | words)
usage_options=$(grep -o -- '--[a-z][a-z-]*' <<<"$usage" | words)
page_options=$(grep -o -- '--[a-z][a-z-]*' "$page" | words)

failures=0
differ() {
    local what=$1 ours=$2 theirs=$3 item
    for item in $ours; do
        [[ " $theirs " == *" $item "* ]] || { echo "$what lacks $item"; failures=$((failures + 1)); }
    done
}
differ "the page's synopsis" "$usage_commands" "$synopsis_commands"
differ "the page's commands" "$usage_commands" "$entry_commands"
differ "ombrel help" "$synopsis_commands $entry_commands" "$usage_commands"
differ "the page" "$usage_options" "$page_options"
differ "ombrel help" "$page_options" "$usage_options"

if (($# > 2)); then
    warnings=$(man --warnings -E UTF-8 -l -Tutf8 -Z "$3" 2>&1 >/dev/null)
    [[ -z $warnings ]] || { echo "man warns about $3: $warnings"; failures=$((failures + 1)); }
fi

((failures == 0)) && echo "man page: the same $(wc -w <<<"$usage_commands") commands and $(wc -w <<<"$usage_options") options as ombrel help"
exit $((failures > 0))
