#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Embedding: a project that adds the toolkit's source tree with
# add_subdirectory builds the toolkit alone, links its tools to it, keeps
# its own cache free of our options, and its install step installs nothing
# of ours.  Three such projects: a C++ tool (embed/), a C-only one with a
# target named toolkit, a plug-in and a library linked PUBLIC whose export
# set it installs (consumer-c/), and a C++17 one (consumer-cxx17/).
#   embed-test.sh SOURCE_DIR CONSUMERS_DIR [EXTRA_FLAGS]
set -euo pipefail
source_dir=$1 src=$2 extra=${3:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

expect() {  # expect WHAT EXPECTED COMMAND...
  local what=$1 expected=$2 out
  shift 2
  out=$("$@")
  [[ $out == "$expected" ]] || { echo "$what printed [$out], not [$expected]" >&2; exit 1; }
}
embed() {  # embed PROJECT BUILD
  cmake -S "$1" -B "$2" -G Ninja --no-warn-unused-cli -DTIRANDELLE_SOURCE_DIR="$source_dir" \
        -DCMAKE_C_FLAGS="$extra" -DCMAKE_CXX_FLAGS="$extra" -DCMAKE_EXE_LINKER_FLAGS="$extra" \
        -DCMAKE_MODULE_LINKER_FLAGS="$extra" >/dev/null
  cmake --build "$2"
  # Only the toolkit was built: no program of ours sits in the build tree.
  for prog in tirandelle calculette lancer; do
    [[ ! -e $2/tirandelle/$prog ]] || { echo "the embedded build made $prog" >&2; exit 1; }
  done
  # Nothing of ours in the parent's cache.
  local cached
  cached=$(grep -E '^(TIRANDELLE|TOOLKIT)_[A-Z_]*:' "$2/CMakeCache.txt" | grep -v '^TIRANDELLE_SOURCE_DIR:' || true)
  cached+=$(grep -E '^CMAKE_INSTALL_(LIB|INCLUDE|DATA)DIR:' "$2/CMakeCache.txt" || true)
  [[ -z $cached ]] || { echo "the embedded toolkit cached in its parent: $cached" >&2; exit 1; }
}
installs_nothing_of_ours() {  # installs_nothing_of_ours BUILD [ALLOWED_REGEX]
  cmake --install "$1" --prefix "$scratch/prefix-$(basename "$1")" >/dev/null
  local ours
  ours=$(cd "$scratch/prefix-$(basename "$1")" 2>/dev/null && find . -type f | grep -Ev "${2:-^$}" || true)
  [[ -z $ours ]] || { echo "installing the embedding project installed files of ours:"$'\n'"$ours" >&2; exit 1; }
}

embed "$src/embed" "$scratch/cxx"
expect "embedding C++ tool" $'d\xc3\xa9 1' "$scratch/cxx/consumer"
installs_nothing_of_ours "$scratch/cxx"

embed "$src/consumer-c" "$scratch/c"
expect "embedding C tool" $'\xc3\xa9t\xc3\xa9 14 roll local' "$scratch/c/consumer_c"
expect "embedding plug-in host" "plugin roll" "$scratch/c/plugin_host" "$scratch/c/libdes_plugin.so"
# Its own library and export set, which names our target; none of our files.
installs_nothing_of_ours "$scratch/c" '^\./lib/(libpartage\.a|cmake/partage/partage-targets(-[a-z]+)?\.cmake)$'
grep -q 'INTERFACE_LINK_LIBRARIES "tirandelle::toolkit' "$scratch/prefix-c/lib/cmake/partage/partage-targets.cmake" ||
  { echo "the C project's export set does not name tirandelle::toolkit" >&2; exit 1; }

# Asked for (TIRANDELLE_INSTALL), the project installs our development
# files beside its own, and a further tool finds them there.
cmake -S "$src/consumer-c" -B "$scratch/c" -DTIRANDELLE_INSTALL=ON >/dev/null
cmake --install "$scratch/c" --prefix "$scratch/with-ours" >/dev/null
for file in include/tirandelle/toolkit.h lib/libtirandelle-toolkit.a lib/cmake/tirandelle-toolkit/tirandelle-toolkit-config.cmake \
            lib/libpartage.a; do
  [[ -f $scratch/with-ours/$file ]] || { echo "TIRANDELLE_INSTALL=ON did not install $file" >&2; exit 1; }
done
cmake -S "$src/consumer-cxx17" -B "$scratch/finds-ours" -G Ninja --no-warn-unused-cli -DCMAKE_PREFIX_PATH="$scratch/with-ours" \
      -DCMAKE_CXX_FLAGS="$extra" -DCMAKE_EXE_LINKER_FLAGS="$extra" >/dev/null
cmake --build "$scratch/finds-ours" >/dev/null
expect "C++17 tool on the toolkit an embedding project installed" "c++17 roll" "$scratch/finds-ours/consumer_cxx17"

embed "$src/consumer-cxx17" "$scratch/cxx17"
expect "embedding C++17 tool" "c++17 roll" "$scratch/cxx17/consumer_cxx17"
echo "embedded with add_subdirectory: the toolkit alone, in C, C++17 and C++ projects"
