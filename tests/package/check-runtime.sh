#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The programs start as fast as a C program doing the same work: they carry
# no part of the C++ runtime that sets itself up at every start (the locale
# tables behind streams, std::filesystem and std::regex, the standard
# streams themselves), and, built for release, they need no shared library
# but the C library's.
#   check-runtime.sh [--static-runtime] PROGRAM...
set -euo pipefail
static=0
if [[ ${1:-} == --static-runtime ]]; then static=1; shift; fi
status=0
for prog in "$@"; do
  # Defined or only referenced: either way the machinery would be there.
  found=$(nm -C "$prog" | grep -E 'std::locale|std::ios_base|std::filesystem|std::(__cxx11::)?basic_regex|_GLOBAL__sub_I_.*(locale|ios)' | head -n 5 || true)
  if [[ -n $found ]]; then
    echo "$prog brings the C++ runtime's locale or stream set-up:"; echo "$found"; status=1
  fi
  if ((static)); then
    needed=$(readelf -d "$prog" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' |
             grep -Ev '^(libc|libm|ld-linux[-a-z0-9_]*)\.so\.[0-9.]+$' || true)
    if [[ -n $needed ]]; then
      echo "$prog needs more than the C library: $needed"; status=1
    fi
  fi
done
exit $status
