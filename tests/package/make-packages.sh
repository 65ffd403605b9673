#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the Debian packages into a fresh folder, as a packager would
# (tools/make-debs: a build of their own with Debian's flags, one cpack
# run, two packages), with the compilers of the build under test.
#   make-packages.sh SOURCE_DIR OUT_DIR PACKAGE_BUILD_DIR [CMAKE_OPTION...]
set -euo pipefail
src=$1 out=$2 build=$3
shift 3
command -v dpkg-deb >/dev/null || { echo "not a Debian system: no packages to make"; exit 77; }
"$src/tools/make-debs" "$out" "$build" "$@"
shopt -s nullglob
debs=("$out"/*.deb)
((${#debs[@]} == 2)) || { echo "expected two packages, got: ${debs[*]}"; exit 1; }
