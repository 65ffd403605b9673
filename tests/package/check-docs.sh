#!/usr/bin/env bash
# The man pages render without a single warning, and the desktop launchers
# pass the freedesktop validator.  Usage: check-docs.sh SOURCE_DIR
set -euo pipefail
shopt -s nullglob
src=$1
status=0
for page in "$src"/share/man/*.[0-9]; do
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
done
exit $status
