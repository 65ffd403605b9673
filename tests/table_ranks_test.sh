#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The table library's ranks, each a folder of table/, lowest first: a file
# includes and calls only its own rank and the ranks below it, never one
# above; and no file (a header with its source) needs, directly or through
# others, one that needs it: neither by its includes nor, for the library's
# objects, by its calls.  The ranks and their order are the list below; the
# README says what each one holds.
#   table_ranks_test.sh LIBRARY TABLE_SOURCE_DIR
# Reads the #include lines of every source of the folder, and the symbol
# tables of the static library (each object's needs are the strong
# definitions of the other objects it refers to).  Prints every upward
# include or call and every cycle, with one symbol for each link.
set -euo pipefail
ranks=(socle base fichiers regles ecran outils)
lib=$1 src=$2

[[ -f $lib ]] || { echo "not built yet: $lib (build the project before running this test)" >&2; exit 1; }

declare -A rank_of  # folder -> its place in the list
for i in "${!ranks[@]}"; do rank_of[${ranks[$i]}]=$i; done
declare -A object_rank  # "file.cpp.o" -> folder
declare -A includes     # "rank/file" (a header with its source) -> the ones it includes, blank-separated
found=0

# Every source sits in a rank's folder; object names (file names) are
# unique, since the library's archive knows objects by file name alone.
while IFS= read -r file; do
  rel=${file#"$src"/}
  folder=${rel%%/*}
  if [[ $rel != */* || -z ${rank_of[$folder]+x} ]]; then
    echo "outside any rank: table/$rel (ranks: ${ranks[*]})"
    found=1
    continue
  fi
  if [[ $file == *.cpp ]]; then
    object=$(basename "$file").o
    [[ -z ${object_rank[$object]:-} ]] || { echo "two sources named $(basename "$file")"; found=1; }
    object_rank[$object]=$folder
  fi
  while IFS= read -r included; do
    to=${included%%/*}
    if [[ -z ${rank_of[$to]+x} ]]; then
      echo "includes a header outside the ranks: table/$rel -> table/$included"
      found=1
    elif ((rank_of[$to] > rank_of[$folder])); then
      echo "includes up: table/$rel ($folder) -> table/$included ($to)"
      found=1
    fi
    [[ ${included%.*} == "${rel%.*}" ]] || includes[${rel%.*}]+=" ${included%.*}"
  done < <(sed -n 's|^#include "table/\([^"]*\)".*|\1|p' "$file")
done < <(find "$src" -name '*.cpp' -o -name '*.hpp' | sort)

((${#object_rank[@]} > 0)) || { echo "no sources found in $src" >&2; exit 1; }

declare -A owner       # symbol -> object that defines it
declare -A edge_symbol # "from to" -> one symbol from needs of to
declare -A needs       # object -> objects it needs, blank-separated
while IFS=$'\t' read -r object symbol; do
  owner[$symbol]=$object
done < <(nm -A --defined-only "$lib" | awk '$2 ~ /^[TDBR]$/ { n = split($1, p, ":"); print p[n - 1] "\t" $3 }')
((${#owner[@]} > 0)) || { echo "no symbols read from $lib" >&2; exit 1; }
while IFS=$'\t' read -r object symbol; do
  to=${owner[$symbol]:-}
  [[ -n $to && $to != "$object" ]] || continue
  if [[ -z ${edge_symbol["$object $to"]:-} ]]; then
    edge_symbol["$object $to"]=$symbol
    needs[$object]="${needs[$object]:-} $to"
  fi
done < <(nm -A -u "$lib" | awk '{ n = split($1, p, ":"); print p[n - 1] "\t" $3 }')

for edge in "${!edge_symbol[@]}"; do
  from=${edge% *} to=${edge#* }
  rf=${object_rank[$from]:-} rt=${object_rank[$to]:-}
  [[ -n $rf && -n $rt ]] || { echo "object of no rank: $from -> $to"; found=1; continue; }
  if ((rank_of[$rt] > rank_of[$rf])); then
    echo "calls up: $from ($rf) -(${edge_symbol[$edge]})-> $to ($rt)" | c++filt
    found=1
  fi
done

# Depth-first search from each node of a graph (an associative array of
# node -> nodes it needs); a path that comes back to a node on it is a
# cycle.  The link's symbol is shown when the graph has one.
declare -A state  # node -> "on-path" or "done"
path=()
visit() {
  local -n graph=$1
  local node=$2 next
  state[$node]=on-path
  path+=("$node")
  for next in ${graph[$node]:-}; do
    if [[ ${state[$next]:-} == on-path ]]; then
      local chain="" k start=0
      for k in "${!path[@]}"; do [[ ${path[$k]} == "$next" ]] && start=$k; done
      for ((k = start; k < ${#path[@]}; k++)); do
        local to=${path[$((k + 1))]:-$next}
        chain+="${path[$k]} -(${edge_symbol["${path[$k]} $to"]:-#include})-> "
      done
      echo "cycle: $chain$next" | c++filt
      found=1
    elif [[ -z ${state[$next]:-} ]]; then
      visit "$1" "$next"
    fi
  done
  unset 'path[${#path[@]}-1]'
  state[$node]=done
}
for graph in includes needs; do
  state=()
  declare -n g=$graph
  for node in "${!g[@]}"; do
    [[ -n ${state[$node]:-} ]] || visit "$graph" "$node"
  done
  unset -n g
done

if ((found)); then exit 1; fi
echo "table/ in ranks (${ranks[*]}): includes and calls go down or stay in their rank, no cycle"
