#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# lintian on both packages, pedantic and informational tags shown (-I): not
# a single tag, except those the package overrides with its reason
# (share/lintian/overrides).  lintian comes with tools/install-test-deps.
#   lintian.sh PACKAGE_DIR
set -euo pipefail
command -v dpkg-deb >/dev/null || { echo "not a Debian system: no packages to check"; exit 77; }
command -v lintian >/dev/null || { echo "lintian is missing: run tools/install-test-deps"; exit 1; }
shopt -s nullglob
debs=("$1"/*.deb)
((${#debs[@]} == 2)) || { echo "no packages in $1"; exit 1; }
report=$(lintian --pedantic -I --info --tag-display-limit 0 "${debs[@]}" 2>&1 | grep -v 'running with root privileges' || true)
echo "$report"
if grep -E '^[EWIPX]: ' <<<"$report" >/dev/null; then
  echo "lintian: tags above (mend them, or override one in share/lintian/overrides with its reason)"; exit 1
fi
