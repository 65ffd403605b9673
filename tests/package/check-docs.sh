#!/usr/bin/env bash
# The man pages render without a single warning, the desktop launchers pass
# the freedesktop validator and show the suite's icon, the icon is there at
# every size it claims, and the changelog's latest entry is this version.
#   check-docs.sh SOURCE_DIR VERSION
set -euo pipefail
shopt -s nullglob
src=$1 version=$2
status=0
for page in "$src"/share/man/*.[0-9]; do
  # A page that only points to another (a symbolic link, or ".so manN/OTHER.N"
  # alone): its target must be there; the target is checked on its own.
  if [[ -L $page ]]; then
    [[ -e $page ]] || { echo "$page: dangling link"; status=1; }
    continue
  fi
  if [[ $(wc -l <"$page") -le 1 ]] && grep -qE '^\.so man[1-9]/' "$page"; then
    target=$(sed -n 's|^\.so man[1-9]/\([^ ]*\).*|\1|p' "$page")
    [[ -f $src/share/man/$target ]] || { echo "$page: points to $target, which share/man lacks"; status=1; }
    continue
  fi
  warnings=$( { groff -ww -man -Tutf8 -z "$page"; \
                LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >/dev/null; } 2>&1 )
  if [[ -n $warnings ]]; then
    echo "$page:"; echo "$warnings"; status=1
  fi
  # Every page names itself in its NAME section.
  name=$(basename "$page"); name=${name%.*}
  grep -q "^${name//-/\\\\-} \\\\-" "$page" || { echo "$page: NAME section does not name $name"; status=1; }
done
for launcher in "$src"/share/applications/*.desktop; do
  desktop-file-validate "$launcher" || status=1
  grep -qx 'Terminal=false' "$launcher" || { echo "$launcher: must not ask for a terminal"; status=1; }
  grep -qx 'Icon=tirandelle' "$launcher" || { echo "$launcher: must show the suite's icon (Icon=tirandelle)"; status=1; }
done
icons=$src/share/icons/hicolor
[[ -f $icons/scalable/apps/tirandelle.svg ]] || { echo "no scalable icon"; status=1; }
for size in 16 22 24 32 48 64 128 256; do
  png=$icons/${size}x${size}/apps/tirandelle.png
  file "$png" | grep -q "PNG image data, $size x $size," || { echo "$png: not a ${size}x${size} PNG"; status=1; }
done
top=$(head -n 1 "$src/share/doc/changelog")
[[ $top == "tirandelle ($version) "* ]] || { echo "changelog starts with [$top], not version $version"; status=1; }
exit $status
