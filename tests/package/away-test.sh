#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The player's package on a machine that never saw its build: unpacked
# (dpkg-deb -x) into a root outside the source and build trees, the
# package's own build folder moved aside meanwhile, every program run from
# that root with nothing of ours in its environment, then all removed.
# The installed binaries name no path of the source or build trees, and
# the prefix compiled into them is the one the package installs under.
#   away-test.sh PACKAGE_DIR PACKAGE_BUILD_DIR SOURCE_DIR BUILD_DIR
set -euo pipefail
debs=$1 package_build=$2 src=$3 build=$4
command -v dpkg-deb >/dev/null || { echo "not a Debian system: no packages to check"; exit 77; }
shopt -s nullglob
games=("$debs"/tirandelle_*.deb)
((${#games[@]} == 1)) || { echo "no player's package in $debs"; exit 1; }

work=$(mktemp -d /tmp/tirandelle-away.XXXXXX)
aside="$package_build.aside-$$"
cleanup() {
  rm -rf "$work"
  if [[ -d $aside ]]; then mv "$aside" "$package_build"; fi
}
trap cleanup EXIT
if [[ -d $package_build ]]; then mv "$package_build" "$aside"; fi
root=$work/root
dpkg-deb -x "${games[0]}" "$root"

status=0
fail() { echo "$*"; status=1; }
programs=(tirandelle calculette lancer combat armes attaque)

# No build path in any installed binary.
for p in "${programs[@]}"; do
  for path in "$src" "$build" "$package_build" "$(realpath "$src")"; do
    if grep -qF -- "$path" "$root/usr/games/$p"; then fail "$p names $path"; fi
  done
  # The data's folder of the prefix the package installs under.
  case $p in combat | armes | attaque)
    grep -qaF /usr/share/tirandelle "$root/usr/games/$p" || fail "$p does not name /usr/share/tirandelle" ;;
  esac
done

# Every program at work, from the root, in a bare environment.
run() { (cd "$work" && env -i HOME="$work/home" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 TERM=dumb "$@"); }
expect() {
  local want=$1
  shift
  local got
  got=$(run "$@" 2>&1 </dev/null) || fail "$*: status $?: $got"
  [[ $got == *"$want"* ]] || fail "$*: no \"$want\" in:
$got"
}
bin=$root/usr/games
for p in "${programs[@]}"; do
  expect "$p (Tirandelle) " "$bin/$p" --version
  expect "Usage : $p [" "$bin/$p" --help
done
got=$(run "$bin/tirandelle" </dev/null 2>&1) || fail "tirandelle: status $?"
[[ $got =~ ([0-9]+\ \ ){10} ]] || fail "tirandelle rolled no line: $got"
got=$(printf '2*3\n' | run "$bin/calculette") || fail "calculette: status $?"
[[ $got == "= 6" ]] || fail "calculette: $got"
expect "3d6+2 : [5 2 6] + 2 = 15" "$bin/lancer" --graine 7 3d6+2
# A new table made from the package's own example data.
expect "Aldéric rejoint le combat (n° 1, PV 32)" "$bin/combat" --graine 7 A1 A2
expect "   3 Hache à deux mains" "$bin/armes" a15 s2 m
expect "9 dégâts en attente" "$bin/attaque" '14+5/*9'
expect '"degats_en_attente": 9' "$bin/combat" --json
[[ -f $work/home/.local/share/tirandelle/personnages.toml ]] || fail "no table made in the home folder"
# The completion, where bash-completion looks for it.
for p in "${programs[@]}"; do
  [[ -e $root/usr/share/bash-completion/completions/$p ]] || fail "no bash completion for $p"
done
exit $status
