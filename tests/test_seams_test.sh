#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Test seams stay out of the shipped library.  The tests replace a few
# platform calls at link time: an object of theirs (second argument: the
# seam objects, separated by ';') defines the same function as an object of
# the library (first argument), and comes first on the link line.  Prints
# and fails on:
#  - a switch that only tests call, in the library: a name of the seam
#    objects that the library defines but never calls itself, or any set_*
#    function of toolkit::detail that no object of the library calls;
#    tools would ship a way to rig their clock or their dice;
#  - a replaced call whose library object defines any other name: a program
#    needing that other name would pull the object in and clash with the
#    test's definition.
set -euo pipefail
lib=$1
IFS=';' read -r -a seam_objects <<<"$2"

for built in "$lib" "${seam_objects[@]}"; do
  [[ -f $built ]] || { echo "not built yet: $built (build the project before running this test)" >&2; exit 1; }
done

# Strong definitions only: inline code, defined weakly wherever it is used,
# neither pulls an object in nor clashes.
declare -A owner      # symbol -> library object defining it
declare -A per_object # library object -> number of names it defines
declare -A called     # symbol -> 1 when an object of the library refers to it
while IFS=$'\t' read -r object symbol; do
  owner[$symbol]=$object
  per_object[$object]=$((${per_object[$object]:-0} + 1))
done < <(nm -A -g --defined-only "$lib" | awk '$2 ~ /^[TDBR]$/ { n = split($1, p, ":"); print p[n - 1] "\t" $3 }')
while read -r symbol; do
  called[$symbol]=1
done < <(nm -A -u "$lib" | awk '{ print $NF }')
if ((${#owner[@]} == 0)); then
  echo "no symbols read from $lib" >&2
  exit 1
fi

found=0 replaced=0
for symbol in "${!owner[@]}"; do
  if [[ $(c++filt "$symbol") == toolkit::detail::set_* && -z ${called[$symbol]:-} ]]; then
    echo "test hook in the library (no object of it calls it): $(c++filt "$symbol") in ${owner[$symbol]}"
    found=1
  fi
done
for object in "${seam_objects[@]}"; do
  while read -r symbol; do
    from=${owner[$symbol]:-}
    if [[ -z $from ]]; then continue; fi  # a switch, rightly absent
    if [[ -z ${called[$symbol]:-} ]]; then
      echo "test switch in the library (no object of it calls it): $(c++filt "$symbol") in $from"
      found=1
    elif ((${per_object[$from]} != 1)); then
      echo "replaced call not alone in its object: $(c++filt "$symbol") in $from, beside $((${per_object[$from]} - 1)) other names"
      found=1
    else
      replaced=$((replaced + 1))
    fi
  done < <(nm -g --defined-only "$object" | awk '$2 ~ /^[TDBR]$/ { print $3 }')
done

if ((replaced == 0)); then
  echo "the seam objects replace no call of $(basename "$lib")" >&2
  exit 1
fi
if ((found)); then exit 1; fi
echo "$replaced platform calls replaced at link time, each alone in its object; no test switch or hook in $(basename "$lib")"
