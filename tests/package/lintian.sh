#!/usr/bin/env bash
# lintian on both packages: no error and no warning (informational tags are
# shown, not counted).  lintian comes with tools/install-test-deps.
#   lintian.sh PACKAGE_DIR
set -euo pipefail
command -v dpkg-deb >/dev/null || { echo "not a Debian system: no packages to check"; exit 77; }
command -v lintian >/dev/null || { echo "lintian is missing: run tools/install-test-deps"; exit 1; }
shopt -s nullglob
debs=("$1"/*.deb)
((${#debs[@]} == 2)) || { echo "no packages in $1"; exit 1; }
report=$(lintian --info --tag-display-limit 0 "${debs[@]}" 2>&1 | grep -v 'running with root privileges' || true)
echo "$report"
if grep -E '^[EW]: ' <<<"$report" >/dev/null; then
  echo "lintian: errors or warnings above"; exit 1
fi
