// SPDX-License-Identifier: MIT
// The reading side of the Windows shell queries: what Local_user and
// Disk_system make of the scratch file that the command shell wrote.  Plain
// text handling, built on every platform so that it is tested everywhere.
// Not part of the installed interface.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace toolkit::detail {

// Reads the first line of the file at path into line (at most
// line.size() - 1 bytes) and removes the line feed and carriage return that
// end it, only when they are there.  An unreadable or empty file gives the
// empty text.  line always ends terminated; it must hold at least one byte.
void read_first_line(const char *path, std::span<char> line) noexcept;

// Cuts path, in place, to its last component: trailing separators go, then
// everything up to the last separator.  Blanks inside the component stay.
// Overwrites chfunc.  path holds at most 4095 bytes and is not chfunc.
void keep_last_component(char *path, const char *separator) noexcept;

// Local_user's reading: buf (at least 255 bytes) receives the last
// component of the folder path that the file's first line holds.
char *user_name_from(const char *scratch_path, char *buf) noexcept;

// Disk_system's reading: buf (at least 2 bytes) receives the drive letter
// that begins the file's first line ("C:\windows" gives "C"), or the empty
// text when the line does not begin with a drive ("X:").
char *system_drive_from(const char *scratch_path, char *buf) noexcept;

#if defined(_WIN32)
// Creates an empty file of a unique name in the user's temporary folder and
// returns its path, or the empty text when none can be made.
std::string create_scratch_file();
#endif

}  // namespace toolkit::detail
