#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Reproducible packages: the packaging build packed a second time, a while
# after the first, with another umask and time zone, gives .deb files
# identical to the first byte for byte.  When they differ, diffoscope
# (if installed) or a listing of both says where.
#   repack-test.sh PACKAGE_DIR PACKAGE_BUILD_DIR
set -euo pipefail
first=$1 build=$2
command -v dpkg-deb >/dev/null || { echo "not a Debian system: no packages to make"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The first packing is at least a second old: a time taken from the clock
# would show.
sleep 1
(umask 077 && TZ=Pacific/Kiritimati cpack --config "$build/CPackConfig.cmake" -B "$scratch" >/dev/null)
status=0
for deb in "$first"/*.deb; do
  again=$scratch/$(basename "$deb")
  [[ -f $again ]] || { echo "no $(basename "$deb") the second time"; status=1; continue; }
  if ! cmp -s "$deb" "$again"; then
    echo "$(basename "$deb") differs from one packing to the next:"
    if command -v diffoscope >/dev/null; then
      diffoscope "$deb" "$again" || true
    else
      diff <(dpkg-deb -c "$deb"; dpkg-deb -I "$deb") <(dpkg-deb -c "$again"; dpkg-deb -I "$again") || true
    fi
    status=1
  fi
done
exit $status
