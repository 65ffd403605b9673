// SPDX-License-Identifier: MIT
// The shell operations on Windows (declared in shell.hpp): each hands one
// command of the table below to the command shell, which system() runs.
// The toolkit writes its own texts in whatever code page the console has
// (see latin1_windows.hpp); code page 1252 is the one where they, and the
// Latin-1 texts a tool prints itself, go as they are stored.  The code page
// commands' confirmation goes to NUL, so that it neither shows on the
// console nor leaves a file behind.  The queries write into a private
// scratch file in the user's temporary folder, which is read back and then
// removed.  A file at a fixed place (the current folder, the root of drive
// C) may not be writable for an ordinary user (the command then fails and
// the result is lost), would be shared by two tools running at the same
// time, and would overwrite a user's own file of that name.

#include "detail/shell/shell.hpp"

#include "detail/shell/shell_queries.hpp"

#include "detail/platform/win_api.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace toolkit::detail {

namespace {

// Creates an empty file of a unique name in the user's temporary folder and
// returns its path, or the empty text when none can be made.
std::string create_scratch_file() {
    std::array<char, MAX_PATH + 1> folder{};
    const DWORD length = GetTempPathA(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0 || length >= folder.size()) return {};
    // Creates the file under a name no other process holds.
    std::array<char, MAX_PATH> path{};
    if (GetTempFileNameA(folder.data(), "tks", 0, path.data()) == 0) return {};
    return path.data();
}

enum shell_command : std::size_t { code_page_latin1, code_page_oem, profile_folder, system_folder };

// The commands, indexed by shell_command.  Each writes what is wanted on its
// standard output; where that output goes is appended to the command.
// - chcp 1252: the code page whose accented letters sit at their Latin-1
//   byte values, so that the toolkit's texts show as stored; chcp 437: the
//   console's usual code page.
// - The profile folder: cd /d changes the drive too (a plain cd to a folder
//   of another drive leaves the shell where it was, and the second cd would
//   print the wrong folder); the quotes keep a folder name with blanks in
//   one piece; the second cd prints the full path of where the shell is.
// - The system folder: echo prints its path (a change of folder would print
//   nothing at all).
constexpr std::array<std::string_view, 4> commands{
    "chcp 1252",
    "chcp 437",
    "cd /d \"%userprofile%\" && cd",
    "echo %systemroot%",
};

void run_discarding_output(shell_command command) {
    const std::string line = std::string{commands[command]} + " > NUL";
    (void)std::system(line.c_str());
}

// Runs a query with its output in a fresh scratch file, lets read fill buf
// from it (read takes the file's path) and removes it.  buf is the empty
// text when no scratch file can be made or the command wrote nothing.
template <class Read>
char *run_query(shell_command command, Read read, char *buf) {
    buf[0] = '\0';
    const std::string scratch = create_scratch_file();
    if (scratch.empty()) return buf;
    const std::string line = std::string{commands[command]} + " > \"" + scratch + "\"";
    (void)std::system(line.c_str());
    read(scratch.c_str());
    std::remove(scratch.c_str());
    return buf;
}

}  // namespace

void set_code_page_latin1() { run_discarding_output(code_page_latin1); }
void set_code_page_oem() { run_discarding_output(code_page_oem); }

char *user_folder_name(char *buf, std::span<char> work) {
    return run_query(
        profile_folder, [&](const char *path) { user_name_from(path, buf, work); }, buf);
}

char *system_drive(char *buf) {
    return run_query(
        system_folder, [&](const char *path) { system_drive_from(path, buf); }, buf);
}

}  // namespace toolkit::detail
