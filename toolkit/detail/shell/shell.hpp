// SPDX-License-Identifier: MIT
// The four shell operations behind the winshell unit, one piece per
// platform: shell_windows.cpp asks the Windows command shell,
// shell_posix.cpp answers from the system itself.  Not part of the
// installed interface.
#pragma once

#include <span>

namespace toolkit::detail {

// The console's code page: the one where the toolkit's Latin-1 texts show
// as stored, and back to the console's usual one.
void set_code_page_latin1();
void set_code_page_oem();

// The user's folder name into buf (255 bytes); work is overwritten (the
// adapter hands the scratch text chfunc).
char *user_folder_name(char *buf, std::span<char> work);

// The drive letter of the system folder into buf (2 bytes), or the empty
// text.
char *system_drive(char *buf);

}  // namespace toolkit::detail
