#!/usr/bin/env bash
# check-completion-loads.sh [DATA_DIRS]
# What a user's bash does with bash-completion loaded (Debian's ~/.bashrc
# sources it): `ombrel` has no completion until the first Tab after it. That
# Tab runs bash-completion's default completion, which sources the file named
# `ombrel` in a bash-completion/completions folder of the data folders
# (DATA_DIRS, else XDG_DATA_DIRS, else /usr/local/share:/usr/share) and
# answers 124, on which bash looks for the command's completion again and
# uses it. Checks each of these steps, down to `ombrel re` completing to
# `render`.
set -uo pipefail
loader=/usr/share/bash-completion/bash_completion
[[ -f $loader ]] || { echo "no $loader: install the Debian package bash-completion"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No user folder of completions, and the data folders asked for.
export HOME=$work BASH_COMPLETION_USER_DIR=$work/none
[[ -z ${1:-} ]] || export XDG_DATA_DIRS=$1

said=$(bash --norc --noprofile -c '
  source '"$loader"'
  if complete -p ombrel >/dev/null 2>&1; then
    echo "ombrel has a completion before the first Tab"; exit 1
  fi
  [[ $(complete -p -D 2>/dev/null) =~ -F\ ([^ ]+)\ -D$ ]] || { echo "bash-completion set no default completion"; exit 1; }
  default=${BASH_REMATCH[1]}
  # The first Tab after "ombrel re".
  COMP_WORDS=(ombrel re) COMP_CWORD=1 COMP_LINE="ombrel re" COMP_POINT=9 COMPREPLY=()
  "$default" ombrel re ombrel
  status=$?
  # bash-completion falls back on its minimal completion (file names).
  registered=$(complete -p ombrel 2>/dev/null)
  if ((status != 124)) || [[ $registered != "complete -F _ombrel ombrel" ]]; then
    echo "the first Tab loaded no completion file for ombrel from ${XDG_DATA_DIRS:-the default data folders}: status $status, \"$registered\""; exit 1
  fi
  _ombrel ombrel re ombrel
  [[ ${COMPREPLY[*]} == render ]] || { echo "ombrel re completes to \"${COMPREPLY[*]}\", not render"; exit 1; }
  echo "bash completion: loaded on the first Tab ($registered), ombrel re completes to render"
' 2>&1)
status=$?
echo "$said"
exit $status
