#!/usr/bin/env bash
# Makes the Debian packages from the build tree into a fresh folder, as a
# packager would: one cpack run, two packages.
#   make-packages.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1 out=$2
command -v dpkg-deb >/dev/null || { echo "not a Debian system: no packages to make"; exit 77; }
rm -rf "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out"
shopt -s nullglob
debs=("$out"/*.deb)
((${#debs[@]} == 2)) || { echo "expected two packages, got: ${debs[*]}"; exit 1; }
