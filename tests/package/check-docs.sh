#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The man pages render without a single warning and name themselves; every
# operation and global that the toolkit's header declares has its page
# (man 3tirandelle NAME), which documents it; section 3 pages bear the
# suffix 3tirandelle, and their NAME lines fit in 80 bytes; no page would
# take a file that an installed Debian package owns; the desktop launchers
# pass the freedesktop validator and show the suite's icon, the icon is
# there at every size it claims, and the changelog's newest entry takes
# the project's version.
#   check-docs.sh SOURCE_DIR VERSION
set -euo pipefail
shopt -s nullglob
src=$1 version=$2
man_dir=$src/share/man
status=0
fail() { echo "$*"; status=1; }

# The page a page points to: itself, or the target of its symbolic link or
# of its single ".so manN/OTHER" line.  Empty when it points nowhere.
resolve() {
  local page=$1
  if [[ -L $page ]]; then
    [[ -e $page ]] && readlink -f "$page"
    return 0
  fi
  if [[ $(wc -l <"$page") -le 1 ]] && grep -qE '^\.so man[1-9]/' "$page"; then
    local target
    target=$(sed -n 's|^\.so man[1-9]/\([^ ]*\).*|\1|p' "$page")
    [[ -f $man_dir/$target ]] && echo "$man_dir/$target"
    return 0
  fi
  echo "$page"
}

# The lines of a page's NAME section.
name_section() {
  sed -n '/^\.SH NAME/,/^\.SH/{/^\.SH/!p}' "$1"
}
# The names of a page's NAME section, one a line, "\-" read as "-": the
# section may run over several lines, the names before " \- ".
names_of() {
  name_section "$1" | tr '\n' ' ' | sed 's/ *\\- .*//; s/\\-/-/g' | tr ',' '\n' | tr -d ' ' | grep -v '^$'
}

# --- Every page ---------------------------------------------------------
pages=("$man_dir"/*.[0-9]*)
for page in "$man_dir"/*.3; do
  name=$(basename "$page" .3)
  fail "$page: section 3 pages are named NAME.3tirandelle, so that none stands in for another package's
  page of that name: git mv share/man/$name.3 share/man/$name.3tirandelle, then give its .TH line
  the section 3tirandelle, or write \".so man3/OTHER.3tirandelle\" in a page that points to another"
done
for page in "${pages[@]}"; do
  target=$(resolve "$page")
  if [[ -z $target ]]; then
    fail "$page: points to a page that share/man lacks"
    continue
  fi
  [[ $target == "$page" ]] || continue  # the target is checked on its own
  warnings=$( { groff -ww -man -Tutf8 -z "$page"; \
                LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >/dev/null; } 2>&1 )
  [[ -z $warnings ]] || fail "$page:"$'\n'"$warnings"
  # Every page names itself first in its NAME section.
  name=$(basename "$page"); name=${name%.*}
  [[ $(names_of "$page" | head -n 1) == "$name" ]] || fail "$page: NAME section does not begin with $name"
  # whatis and apropos show NAME lines as they are: longer ones wrap.
  while IFS= read -r line; do
    (($(LC_ALL=C; echo ${#line}) <= 80)) || fail "$page: NAME line of more than 80 bytes, split it: $line"
  done < <(name_section "$page")
  # Each page says which manual section it belongs to, as its name does.
  section=$(sed -n 's/^\.TH  *[^ ]*  *\([^ ]*\) .*/\1/p' "$page" | head -n 1)
  [[ ${section,,} == "${page##*.}" ]] || fail "$page: .TH gives section $section, its name ${page##*.}"
done

# --- A page for every name of the public header --------------------------
# The declarations of toolkit.h, comments and preprocessor lines taken out,
# the bodies of enums and structs too: what is left are the functions
# (NAME before its parameter list) and the globals (extern ... NAME).
declared=$(perl -0777 -ne '
  s{/\*.*?\*/}{ }gs; s{//[^\n]*}{}g;
  s{^#ifdef __cplusplus.*?^#endif[^\n]*}{}gms;
  s{^\s*#[^\n]*}{}gm;
  1 while s{\{[^{}]*\}}{ }gs;
  for my $d (split /;/) {
    if ($d =~ /([A-Za-z_]\w*)\s*\(/) { print "$1\n"; }
    elsif ($d =~ /\bextern\b.*?([A-Za-z_]\w*)\s*(\[[^\]]*\])?\s*$/s) { print "$1\n"; }
  }' "$src/toolkit/toolkit.h" | sort -u)
count=$(wc -l <<<"$declared")
# A header the parse misread would leave nothing to check.
((count >= 50)) || fail "toolkit.h: only $count declarations found: $(tr '\n' ' ' <<<"$declared")"
for name in $declared; do
  found=""
  page=$man_dir/$name.3tirandelle
  [[ -e $page || -L $page ]] && found=$page
  if [[ -z $found ]]; then
    fail "$name is declared in toolkit.h but has no page: add share/man/$name.3tirandelle (\".so man3/tirandelle-UNIT.3tirandelle\")"
    continue
  fi
  target=$(resolve "$found")
  [[ -n $target ]] || continue  # reported above
  names_of "$target" | grep -qx -- "$name" ||
    fail "$found leads to $(basename "$target"), whose NAME section does not list $name"
done

# --- No file of an installed Debian package -------------------------------
# dpkg refuses to install a package that ships a file another package
# already owns (fpurge.3 of manpages-dev, for one).  Each page is installed
# compressed in man<section>; the installed packages must own none of them,
# except ours.
if command -v dpkg-query >/dev/null; then
  paths=()
  for page in "${pages[@]}"; do
    file=$(basename "$page")
    suffix=${file##*.}
    paths+=("/usr/share/man/man${suffix:0:1}/$file.gz")
  done
  owners=$(dpkg-query -S "${paths[@]}" 2>/dev/null | grep -vE '^(tirandelle|libtirandelle-toolkit-dev)[,:]' || true)
  [[ -z $owners ]] || fail "pages that installed packages already own:"$'\n'"$owners"
fi

# --- Translations: share/man/LANG/PAGE, of an English page of the same
# name and section, rendered without a warning, its NOM naming the page.
for page in "$man_dir"/*/*.[0-9]*; do
  english=$man_dir/$(basename "$page")
  [[ -f $english ]] || fail "$page: translates no page of share/man"
  warnings=$( { groff -ww -man -Tutf8 -z "$page"; \
                LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >/dev/null; } 2>&1 )
  [[ -z $warnings ]] || fail "$page:"$'\n'"$warnings"
  name=$(basename "$page"); name=${name%.*}
  sed -n '/^\.SH NOM/{n;p;q}' "$page" | grep -q "^${name//./\\.}[ ,]" || fail "$page: NOM section does not begin with $name"
done

# --- Launchers, icons, changelog -----------------------------------------
for launcher in "$src"/share/applications/*.desktop; do
  desktop-file-validate "$launcher" || status=1
  grep -qx 'Terminal=false' "$launcher" || fail "$launcher: must not ask for a terminal"
  grep -qx 'Icon=tirandelle' "$launcher" || fail "$launcher: must show the suite's icon (Icon=tirandelle)"
done
icons=$src/share/icons/hicolor
[[ -f $icons/scalable/apps/tirandelle.svg ]] || fail "no scalable icon"
for size in 16 22 24 32 48 64 128 256; do
  png=$icons/${size}x${size}/apps/tirandelle.png
  file "$png" | grep -q "PNG image data, $size x $size," || fail "$png: not a ${size}x${size} PNG"
done
# The newest entry is filled in at configuration: its version is the
# project's and its date the release's (the older ones stay as written).
top=$(head -n 1 "$src/share/doc/changelog")
[[ $top == "tirandelle (@PROJECT_VERSION@) "* ]] || fail "changelog starts with [$top], not the project's version, @PROJECT_VERSION@"
trailer=$(grep -m 1 '^ -- ' "$src/share/doc/changelog")
[[ $trailer == ' -- @TIRANDELLE_MAINTAINER@  @TIRANDELLE_RELEASE_DATE@' ]] ||
  fail "changelog's newest entry ends with [$trailer], not the maintainer and the release date"
exit $status
