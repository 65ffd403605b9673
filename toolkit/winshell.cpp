// SPDX-License-Identifier: MIT
// Windows shell helpers: the console's code page, and two facts of the
// machine (the user's folder name, the drive of the system folder).  Thin
// adapters over the platform's shell piece (detail/shell/shell.hpp): on Windows
// it asks the command shell, elsewhere the system itself, where the code
// page operations do nothing, Local_user gives the last component of the
// home folder and Disk_system the empty text.

#include "toolkit.h"
#include "detail/shell/shell.hpp"

extern "C" void accent_redir_dos(void) { toolkit::detail::set_code_page_latin1(); }

extern "C" void annul_accent_redir_dos(void) { toolkit::detail::set_code_page_oem(); }

extern "C" char *Local_user(char *buf) { return toolkit::detail::user_folder_name(buf, chfunc); }

extern "C" char *Disk_system(char *buf) { return toolkit::detail::system_drive(buf); }
