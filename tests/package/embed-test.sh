#!/usr/bin/env bash
# Embedding: a project that adds the toolkit's source tree with
# add_subdirectory builds the toolkit alone, links a tool to it, and its
# install step installs nothing of ours.
#   embed-test.sh SOURCE_DIR EMBED_SRC [EXTRA_FLAGS]
set -euo pipefail
source_dir=$1 src=$2 extra=${3:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake -S "$src" -B "$scratch/build" -G Ninja -DTIRANDELLE_SOURCE_DIR="$source_dir" \
      -DCMAKE_CXX_FLAGS="$extra" -DCMAKE_EXE_LINKER_FLAGS="$extra" >/dev/null
cmake --build "$scratch/build"
out=$("$scratch/build/consumer")
[[ $out == $'d\xc3\xa9 1' ]] || { echo "embedding tool printed [$out]" >&2; exit 1; }
# Only the toolkit was built: no program of ours sits in the build tree.
for prog in tirandelle calculette lancer; do
  [[ ! -e $scratch/build/tirandelle/$prog ]] || { echo "the embedded build made $prog" >&2; exit 1; }
done
cmake --install "$scratch/build" --prefix "$scratch/prefix" >/dev/null
if [[ -d $scratch/prefix ]] && [[ -n $(find "$scratch/prefix" -type f) ]]; then
  echo "installing the embedding tool installed files of ours:" >&2
  find "$scratch/prefix" -type f >&2
  exit 1
fi
echo "embedded with add_subdirectory: the toolkit alone"
