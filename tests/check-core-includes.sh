#!/usr/bin/env bash
# The core (the folder given, core/ by default) must not include a header of
# any plug-in format: its quoted includes name only its own files under
# dsp/ or effect/ (or the Version.h that CMake writes there), and no
# system include names a format's headers (lv2, vst).
set -euo pipefail
core=${1:-"$(dirname "$0")/../core"}
bad=0
while IFS= read -r line; do
  file=${line%%:*}
  rest=${line#*:}; rest=${rest#*:}
  if [[ $rest =~ \#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
    header=${BASH_REMATCH[1]}
    if [[ ! $header =~ ^(dsp|effect)/ || $header == *..* ||
          ( ! -f "$core/$header" && ! -f "$core/$header.in" ) ]]; then
      echo "$file includes \"$header\", which is not a header of the core" >&2
      bad=1
    fi
  elif [[ $rest =~ \#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
    header=${BASH_REMATCH[1]}
    if [[ ${header,,} =~ (^|/)(lv2|vst|aeffect|pluginterfaces) ]]; then
      echo "$file includes <$header>, a plug-in format's header" >&2
      bad=1
    fi
  elif [[ $rest =~ \#[[:space:]]*include ]]; then
    echo "$file has an include the check cannot read: $rest" >&2
    bad=1
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' "$core")
if ((bad)); then
  exit 1
fi
echo "the core in $core includes no format header"
