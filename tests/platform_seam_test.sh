#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whatever differs between the systems the toolkit is built for lives in
# files that CMake chooses by platform, never in a branch of a shared file.
# Only these files may ask which system they are compiled for:
#   *_posix.*  *_windows.*   one piece per platform (relaunch_posix.cpp)
#   win_*                    the Windows platform layer (win_platform.cpp)
#   detail/posix/ detail/win_posix/   the folders CMake puts on the include
#                            path, one per platform
# Every other C or C++ source of the toolkit folder given as argument fails
# the test on any preprocessor condition naming a system, a family of
# systems or a system's compiler: Windows (_WIN32, WIN32, _WIN64, _MSC_VER,
# __MINGW32__, __MINGW64__, __CYGWIN__), Linux (__linux__, __linux,
# __gnu_linux__), Apple's (__APPLE__, __MACH__), the BSDs and other Unixes
# (__unix__, __unix, __FreeBSD__, __NetBSD__, __OpenBSD__, __DragonFly__,
# __sun, _AIX, __HAIKU__).  Each such line is printed.  The rule is first tried on a planted file, so that a scan that
# can no longer see a condition fails too.
set -euo pipefail
toolkit=${1%/}

names='(_WIN32|WIN32|_WIN64|_MSC_VER|__MINGW32__|__MINGW64__|__CYGWIN__|__linux__|__linux|__gnu_linux__|__APPLE__|__MACH__|__unix__|__unix|__FreeBSD__|__NetBSD__|__OpenBSD__|__DragonFly__|__sun|_AIX|__HAIKU__)'
condition="^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif|elifdef|elifndef)([^A-Za-z0-9_].*)?[^A-Za-z0-9_]$names([^A-Za-z0-9_]|\$)"

# Prints "file:line: text" for each condition outside the per-platform
# files under the folder $1.
scan() {
  local root=$1 file relative
  while IFS= read -r -d '' file; do
    relative=${file#"$root"/}
    case /$relative in
      */*_posix.* | */*_windows.* | */win_* | */detail/posix/* | */detail/win_posix/*) continue ;;
    esac
    grep -HnE "$condition" "$file" | sed "s|^$root/||" || true
  done < <(find "$root" -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.c' \) -print0 | sort -z)
}

# The rule on a planted tree: the shared files are reported, the
# per-platform ones are not.
planted=$(mktemp -d)
trap 'rm -rf "$planted"' EXIT
mkdir -p "$planted/detail/win_posix" "$planted/detail/posix" "$planted/detail/dice"
printf '#if defined(_WIN32)\n#endif\n' >"$planted/shared.cpp"
printf '#if defined(__linux__)\n#endif\n' >"$planted/detail/dice/roll.cpp"
printf '#ifdef __APPLE__\n#endif\n' >"$planted/detail/dice/law.hpp"
printf '#  ifdef _MSC_VER\n#endif\n' >"$planted/detail/shared.hpp"
printf '#if 1\n#elif !defined(__MINGW32__)\n#endif\n' >"$planted/detail/other.h"
for allowed in a_posix.cpp a_windows.hpp win_a.hpp detail/win_posix/a.h detail/posix/a.hpp; do
  printf '#if defined(_WIN32)\n#endif\n#if defined(__linux__) || defined(__APPLE__)\n#endif\n' >"$planted/$allowed"
done
printf '// _WIN32 in a comment\nconst int WIN32_not_a_condition = 0;\n#if defined(_WIN320)\n#endif\n#ifndef WIN32_LEAN_AND_MEAN\n#endif\n' >"$planted/quiet.cpp"
expected='detail/dice/law.hpp:1:#ifdef __APPLE__
detail/dice/roll.cpp:1:#if defined(__linux__)
detail/other.h:2:#elif !defined(__MINGW32__)
detail/shared.hpp:1:#  ifdef _MSC_VER
shared.cpp:1:#if defined(_WIN32)'
got=$(scan "$planted" | sort)
if [[ $got != "$expected" ]]; then
  echo "the scan no longer tells shared files from per-platform ones; it reported:" >&2
  scan "$planted" >&2
  exit 1
fi

found=$(scan "$toolkit")
if [[ -n $found ]]; then
  echo "platform conditions outside the per-platform files:"
  echo "$found"
  exit 1
fi
echo "no source of $(basename "$toolkit") outside the per-platform files asks which system it is built for"
