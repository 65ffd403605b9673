#!/usr/bin/env bash
# A tool author's view of the development package: unpacked alone into a
# scratch root, it serves a small tool built through CMake's find_package
# and through pkg-config, from C++ and from C, and the example tools it
# installs build against it and run.
#   consumer-test.sh PACKAGE_DIR CONSUMER_SRC [EXTRA_FLAGS]
set -euo pipefail
packages=$1 src=$2 extra=${3:-}
command -v dpkg-deb >/dev/null || { echo "not a Debian system: no package to try"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

dev=$(ls "$packages"/libtirandelle-toolkit-dev_*.deb)
dpkg-deb -x "$dev" "$scratch/root"
prefix=$scratch/root/usr

# CMake: find_package + one imported target.
cmake -S "$src" -B "$scratch/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_CXX_FLAGS="$extra" -DCMAKE_EXE_LINKER_FLAGS="$extra" >/dev/null
cmake --build "$scratch/cmake"
out=$("$scratch/cmake/consumer")
[[ $out == $'d\xc3\xa9 1' ]] || { echo "cmake consumer printed [$out]" >&2; exit 1; }
# A C-only project: the C driver links it, the toolkit brings its runtime.
cmake -S "$src/../consumer-c" -B "$scratch/cmake-c" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_C_FLAGS="$extra" -DCMAKE_EXE_LINKER_FLAGS="$extra" >/dev/null
cmake --build "$scratch/cmake-c"
out=$("$scratch/cmake-c/consumer_c")
[[ $out == $'\xc3\xa9t\xc3\xa9 14' ]] || { echo "C consumer printed [$out]" >&2; exit 1; }

# The example tools, from where the package puts them.
examples=$prefix/share/doc/libtirandelle-toolkit-dev/examples
cmake -S "$examples" -B "$scratch/examples" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_C_FLAGS="$extra" -DCMAKE_CXX_FLAGS="$extra" -DCMAKE_EXE_LINKER_FLAGS="$extra" >/dev/null
cmake --build "$scratch/examples"
ctest --test-dir "$scratch/examples" --output-on-failure </dev/null

# pkg-config, with the root moved elsewhere: the .pc file is relocatable.
mv "$scratch/root" "$scratch/moved"
pcdir=$(dirname "$(find "$scratch/moved" -name tirandelle-toolkit.pc)")
export PKG_CONFIG_PATH=$pcdir
# shellcheck disable=SC2046,SC2086
c++ -std=c++20 $extra -o "$scratch/pc_consumer" "$src/consumer.cpp" $(pkg-config --cflags --libs tirandelle-toolkit)
out=$("$scratch/pc_consumer")
[[ $out == $'d\xc3\xa9 1' ]] || { echo "pkg-config consumer printed [$out]" >&2; exit 1; }
# shellcheck disable=SC2046,SC2086
cc $extra -o "$scratch/pc_consumer_c" "$src/../consumer-c/consumer.c" $(pkg-config --cflags --libs tirandelle-toolkit)
out=$("$scratch/pc_consumer_c")
[[ $out == $'\xc3\xa9t\xc3\xa9 14' ]] || { echo "pkg-config C consumer printed [$out]" >&2; exit 1; }
echo "consumer builds from the development package: cmake and pkg-config, C++ and C, examples: ok"
