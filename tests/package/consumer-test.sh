#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A tool author's view of the development files, installed: from the
# development package unpacked alone into a scratch root (--deb), or from
# this build tree's own install (--prefix, the README's route without the
# package).  Against them build and run: a C++ tool with the older names
# (toolkit::toolkit, "toolkit.h"), a C project (dice, a target of its own
# named toolkit, a plug-in that links the static library, a library that
# links it PUBLIC and installs its export set), a C++17 tool that stays
# C++17, C and C++ tools through pkg-config, and (--deb) the example tools
# the package installs.
#   consumer-test.sh --deb PACKAGE_DIR | --prefix PREFIX  CONSUMERS_DIR [EXTRA_FLAGS]
set -euo pipefail
mode=$1 from=$2 src=$3 extra=${4:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

case $mode in
  --deb)
    command -v dpkg-deb >/dev/null || { echo "not a Debian system: no package to try"; exit 77; }
    dev=$(ls "$from"/libtirandelle-toolkit-dev_*.deb)
    dpkg-deb -x "$dev" "$scratch/root"
    prefix=$scratch/root/usr ;;
  --prefix)
    prefix=$from ;;
  *) echo "consumer-test.sh: --deb or --prefix, not $mode" >&2; exit 2 ;;
esac

expect() {  # expect WHAT EXPECTED COMMAND...
  local what=$1 expected=$2 out
  shift 2
  out=$("$@")
  [[ $out == "$expected" ]] || { echo "$what printed [$out], not [$expected]" >&2; exit 1; }
}
configure() {  # configure SOURCE BUILD: a consumer project against $prefix
  cmake -S "$1" -B "$2" -G Ninja --no-warn-unused-cli -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_C_FLAGS="$extra" -DCMAKE_CXX_FLAGS="$extra" -DCMAKE_EXE_LINKER_FLAGS="$extra" \
        -DCMAKE_MODULE_LINKER_FLAGS="$extra" >/dev/null
  cmake --build "$2"
}

# CMake: find_package + one imported target, under its older names.
configure "$src/consumer" "$scratch/cmake"
expect "C++ consumer (older names)" $'d\xc3\xa9 1' "$scratch/cmake/consumer"
# A C-only project.
configure "$src/consumer-c" "$scratch/cmake-c"
expect "C consumer" $'\xc3\xa9t\xc3\xa9 14 roll local' "$scratch/cmake-c/consumer_c"
expect "plug-in host" "plugin roll" "$scratch/cmake-c/plugin_host" "$scratch/cmake-c/libdes_plugin.so"
cmake --install "$scratch/cmake-c" --prefix "$scratch/c-installed" >/dev/null
grep -q 'INTERFACE_LINK_LIBRARIES "tirandelle::toolkit"' "$scratch/c-installed/lib/cmake/partage/partage-targets.cmake" ||
  { echo "the C project's export set does not name tirandelle::toolkit" >&2; exit 1; }
# A C++17 project.
configure "$src/consumer-cxx17" "$scratch/cmake-cxx17"
expect "C++17 consumer" "c++17 roll" "$scratch/cmake-cxx17/consumer_cxx17"

if [[ $mode == --deb ]]; then
  # The example tools, from where the package puts them.
  examples=$prefix/share/doc/libtirandelle-toolkit-dev/examples
  cmake -S "$examples" -B "$scratch/examples" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_C_FLAGS="$extra" -DCMAKE_CXX_FLAGS="$extra" -DCMAKE_EXE_LINKER_FLAGS="$extra" >/dev/null
  cmake --build "$scratch/examples"
  ctest --test-dir "$scratch/examples" --output-on-failure </dev/null
  # pkg-config, with the root moved elsewhere: the .pc file is relocatable.
  mv "$scratch/root" "$scratch/moved"
  prefix=$scratch/moved/usr
fi

pcdir=$(dirname "$(find "$prefix" -name tirandelle-toolkit.pc)")
export PKG_CONFIG_PATH=$pcdir
# shellcheck disable=SC2046,SC2086
c++ $extra -o "$scratch/pc_consumer" "$src/consumer/consumer.cpp" $(pkg-config --cflags --libs tirandelle-toolkit)
expect "pkg-config C++ consumer" $'d\xc3\xa9 1' "$scratch/pc_consumer"
# shellcheck disable=SC2046,SC2086
cc $extra -o "$scratch/pc_consumer_c" "$src/consumer-c/consumer.c" "$src/consumer-c/toolkit.c" \
   $(pkg-config --cflags --libs tirandelle-toolkit)
expect "pkg-config C consumer" $'\xc3\xa9t\xc3\xa9 14 roll local' "$scratch/pc_consumer_c"
# shellcheck disable=SC2046,SC2086
c++ -std=c++17 $extra -o "$scratch/pc_consumer_cxx17" "$src/consumer-cxx17/consumer.cpp" \
    $(pkg-config --cflags --libs tirandelle-toolkit)
expect "pkg-config C++17 consumer" "c++17 roll" "$scratch/pc_consumer_cxx17"
echo "consumers build from the installed development files: cmake (C, C++17, C++, plug-in) and pkg-config: ok"
