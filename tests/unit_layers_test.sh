#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The toolkit's units and internal pieces call one another one way only: no
# object of the library needs, directly or through others, an object that
# needs it.  Reads the symbol tables of the static library given as the
# only argument; each object's needs are the strong definitions (code, data)
# of the other objects that it refers to.  Prints every cycle found, as the
# chain of objects and, for each link, one symbol it goes through.
set -euo pipefail
lib=$1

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

# Depth-first search from each object; a path that comes back to an object
# on it is a cycle.
declare -A state  # object -> "on-path" or "done"
found=0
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
echo "no object of $(basename "$lib") needs one that needs it"
