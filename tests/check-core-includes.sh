#!/usr/bin/env bash
# The core (the folder given, core/ by default) includes nothing from outside
# itself: its quoted includes name only its own files under dsp/ or effect/
# (or the Version.h that CMake writes there), and its system includes only
# the C++ standard library, the compiler's x86 intrinsics and fast_float (the
# header-only reader of decimal numbers, in place of the C++ runtime's, which
# would bring a newer C library into the modules). So it cannot name any
# plug-in format's header, nor a host's, nor another library's.
set -euo pipefail
core=${1:-"$(dirname "$0")/../core"}
# The headers of the C++20 standard library.
standard="algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat
charconv chrono cinttypes climits clocale cmath codecvt compare complex concepts
condition_variable coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring
ctime cuchar cwchar cwctype deque exception execution filesystem format forward_list fstream
functional future initializer_list iomanip ios iosfwd iostream istream iterator latch limits
list locale map memory memory_resource mutex new numbers numeric optional ostream queue random
ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span sstream
stack stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector version"
standard=${standard//$'\n'/ }
standard+=" fast_float/fast_float.h"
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
    if [[ ! " $standard " == *" $header "* && ! $header =~ ^[a-z0-9]*intrin\.h$ ]]; then
      echo "$file includes <$header>, which is neither the C++ standard library's nor an intrinsics header" >&2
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
echo "the core in $core includes nothing from outside itself"
