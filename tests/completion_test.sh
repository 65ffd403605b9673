#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bash completion of the six programs, as bash runs it: each program
# completes "--" to its own options, every one of which its --help names
# (so that the completion never offers an option the program refuses, nor
# misses one it shows); a folder after --table; combat's commands.
#   completion_test.sh COMPLETION_SCRIPT PROGRAMS_DIR
set -euo pipefail
export LC_ALL=C
script=$1
dir=$2
# shellcheck source=/dev/null
source "$script"
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _tirandelle
  ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
status=0
fail() { echo "$*"; status=1; }
for program in tirandelle calculette lancer combat armes attaque; do
  offered=$(complete_words "$program" --)
  [[ -n $offered ]] || fail "$program: no option offered"
  help=$(TIRANDELLE_TABLE=$(mktemp -d) "$dir/$program" --help)
  for option in $offered; do
    grep -q -- "$option\b" <<<"$help" || fail "$program: $option offered, but its --help does not name it"
  done
  for option in $(grep -oE -- '--[a-z]+' <<<"$help" | sort -u); do
    [[ " $offered " == *" $option "* ]] || fail "$program: its --help names $option, not offered"
  done
  [[ $(complete_words "$program" --vers) == "--version " ]] || fail "$program: --vers does not give --version"
done
[[ $(complete_words lancer -- --gr) == "" ]] || fail "lancer: after --, an option was offered"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/tablette"
[[ $(complete_words combat --table "$tmp/tab") == "$tmp/tablette " ]] || fail "combat --table: no folder offered"
[[ $(complete_words combat "") == "P p s " ]] || fail "combat: commands not offered: $(complete_words combat "")"
exit $status
