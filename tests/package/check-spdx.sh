#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every source file of the project states its licence in its first lines,
# as an SPDX line, so that a file copied out of the tree still says it:
# C and C++ sources and headers, CMake files and templates, scripts (any
# file that starts with #!).  Data (man pages, launchers, pictures, test
# inputs and expected outputs, JSON) is covered by the copyright file.
#   check-spdx.sh SOURCE_DIR
set -euo pipefail
cd "$1"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files --cached --others --exclude-standard)
else
  files=$(find . -path ./build -prune -o -type f -print | sed 's|^\./||')
fi
status=0
count=0
while IFS= read -r file; do
  [[ -f $file ]] || continue
  case $file in
    examples/expected/* | fuzz/corpus/* | share/*) continue ;;  # inputs, outputs, data
  esac
  case $file in
    *.c | *.h | *.cpp | *.hpp | *.cmake | */CMakeLists.txt | CMakeLists.txt | *.sh | *.in | *.py) ;;
    *) head -c 2 "$file" | grep -q '^#!' || continue ;;
  esac
  count=$((count + 1))
  if ! head -n 3 "$file" | grep -q 'SPDX-License-Identifier: MIT'; then
    echo "$file: no licence line; put this in its first lines, in the file's comment syntax:"
    echo "  SPDX-License-Identifier: MIT"
    status=1
  fi
done <<<"$files"
# A listing that found nothing would pass for the wrong reason.
((count >= 100)) || { echo "only $count source files found in $1"; exit 1; }
exit $status
