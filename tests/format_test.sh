#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every C and C++ source the repository tracks is written as clang-format
# writes it with the committed .clang-format, so that a change shows only
# what it changes.  Prints the files that differ and how to mend them.
#   format_test.sh SOURCE_DIR [CLANG_FORMAT]
set -euo pipefail
cd "$1"
clang_format=${2:-clang-format}
version=$("$clang_format" --version)
if [[ ! $version =~ version\ 14\. ]]; then
  echo "$clang_format is not clang-format 14, which the house style is written for: $version"
  echo "tools/install-test-deps installs it"
  exit 1
fi
# The files git tracks; in a tree that is not a checkout (an unpacked
# source archive), every source outside the build folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.c' '*.h' '*.cpp' '*.hpp')
else
  mapfile -t files < <(find . -path ./build -prune -o -path './build-*' -prune -o -type f \
    \( -name '*.c' -o -name '*.h' -o -name '*.cpp' -o -name '*.hpp' \) -print | sort)
fi
bad=()
for f in "${files[@]}"; do
  [[ -f $f ]] || continue
  "$clang_format" --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if ((${#bad[@]})); then
  printf 'not in the house style: %s\n' "${bad[@]}"
  echo "mend with: $clang_format -i ${bad[*]}"
  exit 1
fi
echo "${#files[@]} sources in the house style"
