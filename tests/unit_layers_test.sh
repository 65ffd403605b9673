#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The toolkit's units and internal pieces call one another one way only.
# Units (the files right in the toolkit folder, given as second argument)
# are the adapters behind the header: no unit needs another unit, and no
# internal piece needs a unit; only the shared state the header declares
# (globals.cpp) is read and written by several units.  And no object of the
# library needs, directly or through others, an object that needs it.
# Reads the symbol tables of the static library given as first argument;
# each object's needs are the strong definitions (code, data) of the other
# objects that it refers to.  Prints every sideways or upward call and every
# cycle found, as the chain of objects and, for each link, one symbol it
# goes through.
set -euo pipefail
lib=$1
units_dir=${2:-}
shared_state=globals.cpp.o

[[ -f $lib ]] || { echo "not built yet: $lib (build the project before running this test)" >&2; exit 1; }

declare -A owner       # symbol -> object that defines it
declare -A edge_symbol # "from to" -> one symbol from needs of to
declare -A needs       # object -> objects it needs, blank-separated

# "lib.a:object.o:address T symbol" and "lib.a:object.o: U symbol"; inline
# and template code is defined weakly in every object that uses it and ties
# no object to another.
while IFS=$'\t' read -r object symbol; do
  owner[$symbol]=$object
done < <(nm -A --defined-only "$lib" | awk '$2 ~ /^[TDBR]$/ { n = split($1, p, ":"); print p[n - 1] "\t" $3 }')

while IFS=$'\t' read -r object symbol; do
  to=${owner[$symbol]:-}
  [[ -n $to && $to != "$object" ]] || continue
  if [[ -z ${edge_symbol["$object $to"]:-} ]]; then
    edge_symbol["$object $to"]=$symbol
    needs[$object]="${needs[$object]:-} $to"
  fi
done < <(nm -A -u "$lib" | awk '{ n = split($1, p, ":"); print p[n - 1] "\t" $3 }')

if ((${#owner[@]} == 0)); then
  echo "no symbols read from $lib" >&2
  exit 1
fi

declare -A is_unit  # object -> 1 for the adapters behind the header
if [[ -n $units_dir ]]; then
  for source in "$units_dir"/*.cpp; do is_unit[$(basename "$source").o]=1; done
fi
found=0
for edge in "${!edge_symbol[@]}"; do
  from=${edge% *} to=${edge#* }
  [[ -n ${is_unit[$to]:-} ]] || continue
  if [[ $to == "$shared_state" && -n ${is_unit[$from]:-} ]]; then continue; fi
  if [[ -n ${is_unit[$from]:-} ]]; then what="unit calls unit"; else what="piece calls up into"; fi
  echo "$what: $from -(${edge_symbol[$edge]})-> $to" | c++filt
  found=1
done

# Depth-first search from each object; a path that comes back to an object
# on it is a cycle.
declare -A state  # object -> "on-path" or "done"
path=()
visit() {
  local object=$1 next
  state[$object]=on-path
  path+=("$object")
  for next in ${needs[$object]:-}; do
    if [[ ${state[$next]:-} == on-path ]]; then
      local chain="" k start=0
      for k in "${!path[@]}"; do [[ ${path[$k]} == "$next" ]] && start=$k; done
      for ((k = start; k < ${#path[@]}; k++)); do
        local to=${path[$((k + 1))]:-$next}
        chain+="${path[$k]} -(${edge_symbol["${path[$k]} $to"]})-> "
      done
      echo "cycle: $chain$next" | c++filt
      found=1
    elif [[ -z ${state[$next]:-} ]]; then
      visit "$next"
    fi
  done
  unset 'path[${#path[@]}-1]'
  state[$object]=done
}
for object in "${!needs[@]}"; do
  [[ -n ${state[$object]:-} ]] || visit "$object"
done

if ((found)); then exit 1; fi
echo "no object of $(basename "$lib") needs one that needs it, nor a unit beside or above it"
