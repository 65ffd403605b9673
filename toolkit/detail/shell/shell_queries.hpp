// SPDX-License-Identifier: MIT
// The reading side of the Windows shell queries: what Local_user and
// Disk_system make of the scratch file that the command shell wrote.  Plain
// text handling, built on every platform so that it is tested everywhere.
// Not part of the installed interface.
#pragma once

#include <cstddef>
#include <span>

namespace toolkit::detail {

// Reads the first line of the file at path into line (at most
// line.size() - 1 bytes) and removes the line feed and carriage return that
// end it, only when they are there.  An unreadable or empty file gives the
// empty text.  line always ends terminated; it must hold at least one byte.
void read_first_line(const char *path, std::span<char> line) noexcept;

// Cuts path, in place, to its last component: trailing separators go, then
// everything up to the last separator.  Blanks inside the component stay.
// When it cuts, work (the adapters hand the scratch text chfunc) is left
// holding the component too; when nothing is cut, work is untouched.  path
// holds at most work.size() - 1 bytes and is not work.
void keep_last_component(char *path, const char *separator, std::span<char> work) noexcept;

// Local_user's reading: buf (at least 255 bytes) receives the last
// component of the folder path that the file's first line holds; work as
// keep_last_component leaves it.
char *user_name_from(const char *scratch_path, char *buf, std::span<char> work) noexcept;

// Disk_system's reading: buf (at least 2 bytes) receives the drive letter
// that begins the file's first line ("C:\windows" gives "C"), or the empty
// text when the line does not begin with a drive ("X:").
char *system_drive_from(const char *scratch_path, char *buf) noexcept;

}  // namespace toolkit::detail
