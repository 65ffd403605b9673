#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Only the names the header declares leave the library: any other global
# name without C++ mangling (an extern "C" helper, a global variable outside
# a namespace) would clash with a tool that defines the same name.  Reads
# the symbol table of the static library (first argument) and the header
# (second argument) with its comments taken out, and prints every global
# name the library defines that the header does not declare.  The
# compiler's own names (DW.ref.*, the reserved __*) are left aside.
set -euo pipefail
lib=$1
header=$2

[[ -f $lib ]] || { echo "not built yet: $lib (build the project before running this test)" >&2; exit 1; }

declarations=$(${CC:-cc} -fpreprocessed -dD -E -P -x c "$header")
declared() {
  # A function, an array or a variable: the name followed by '(' '[' or ';'.
  grep -Eq "(^|[^A-Za-z0-9_])$1[[:space:]]*[[(;]" <<<"$declarations"
}

found=0 count=0
while read -r name; do
  count=$((count + 1))
  if ! declared "$name"; then
    echo "not declared by $(basename "$header"): $name"
    found=1
  fi
done < <(nm -g --defined-only "$lib" | awk 'NF == 3 && $3 !~ /^(_Z|DW\.ref\.|__)/ { print $3 }' | sort -u)

if ((count == 0)); then
  echo "no symbols read from $lib" >&2
  exit 1
fi
if ((found)); then exit 1; fi
echo "the $count unmangled names of $(basename "$lib") are all declared by $(basename "$header")"
