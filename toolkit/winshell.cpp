// SPDX-License-Identifier: MIT
// Windows shell helpers: the console's code page, and two facts of the
// machine asked of the Windows command shell (the user's folder name, the
// drive of the system folder).
//
// On Windows each operation hands one command of the table below to the
// command shell, which system() runs there.  The toolkit writes its own
// texts in whatever code page the console has (see detail/latin1.hpp);
// code page 1252 is the one where they, and the Latin-1 texts a tool prints
// itself, go as they are stored.  The code page commands'
// confirmation goes to NUL, so that it neither shows on the console nor
// leaves a file behind.  The queries write into a private scratch file in
// the user's temporary folder, which is read back and then removed.  A file
// at a fixed place (the current folder, the root of drive C) may not be
// writable for an ordinary user (the command then fails and the result is
// lost), would be shared by two tools running at the same time, and would
// overwrite a user's own file of that name.
//
// On other platforms (Linux) there is no such shell: no command runs and no
// file is made.  The code page operations do nothing, since the terminal is
// UTF-8 and the toolkit converts its Latin-1 texts when it writes them;
// Local_user gives the last component of the home folder ($HOME, else the
// user database's entry); Disk_system gives the empty text, there being no
// drive letters.

#include "toolkit.h"
#include "detail/latin1.hpp"
#include "detail/platform.hpp"
#include "detail/win_queries.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

struct file_closer {
    void operator()(std::FILE *f) const noexcept { std::fclose(f); }
};

constexpr bool is_ascii_letter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

namespace toolkit::detail {

void read_first_line(const char *path, std::span<char> line) noexcept {
    line[0] = '\0';
    const std::unique_ptr<std::FILE, file_closer> file{std::fopen(path, "r")};
    if (!file) return;
    const int bound = static_cast<int>(std::min<std::size_t>(line.size(), INT_MAX));
    if (std::fgets(line.data(), bound, file.get()) == nullptr) {
        line[0] = '\0';  // fgets leaves the buffer unspecified on a read error
        return;
    }
    // Only a line break that is really there goes: a line that filled the
    // buffer, or a last line without one, keeps all its characters.  The
    // command shell ends its lines with CR LF, which text mode reading turns
    // into LF on Windows only.
    std::size_t n = std::strlen(line.data());
    if (n > 0 && line[n - 1] == '\n') line[--n] = '\0';
    if (n > 0 && line[n - 1] == '\r') line[--n] = '\0';
}

void keep_last_component(char *path, const char *separator) noexcept {
    const std::string_view sep{separator};
    if (sep.empty()) return;
    // A trailing separator goes when the path has another one before it:
    // /home/joueur/ names joueur, but a root such as C:\ or / has no name.
    std::string_view text{path};
    while (text.size() > sep.size() && text.ends_with(sep) &&
           text.substr(0, text.size() - sep.size()).find(sep) != std::string_view::npos) {
        text.remove_suffix(sep.size());
    }
    path[text.size()] = '\0';
    // Each cut drops the first separator and everything before it.
    // chfunc is the work area, as Efface_char's.
    while (std::strstr(path, separator) != nullptr)
        toolkit::detail::erase_first(path, separator, chfunc, sizeof chfunc);
}

char *user_name_from(const char *scratch_path, char *buf) noexcept {
    read_first_line(scratch_path, std::span<char>{buf, TOOLKIT_LIGNE_SIZE});
    keep_last_component(buf, "\\");
    return buf;
}

char *system_drive_from(const char *scratch_path, char *buf) noexcept {
    std::array<char, TOOLKIT_LIGNE_SIZE> line{};
    read_first_line(scratch_path, line);
    // A path that does not begin with a drive (an unexpanded %systemroot%,
    // a network path, an error text) gives no letter rather than a wrong one.
    const bool drive = is_ascii_letter(line[0]) && line[1] == ':';
    buf[0] = drive ? line[0] : '\0';
    buf[1] = '\0';
    return buf;
}

}  // namespace toolkit::detail

namespace {

using namespace toolkit::detail;

#if defined(_WIN32)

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
// from it and removes it.  buf is the empty text when no scratch file can
// be made or the command wrote nothing.
char *run_query(shell_command command, char *(*read)(const char *, char *) noexcept, char *buf) {
    buf[0] = '\0';
    const std::string scratch = create_scratch_file();
    if (scratch.empty()) return buf;
    const std::string line = std::string{commands[command]} + " > \"" + scratch + "\"";
    (void)std::system(line.c_str());
    read(scratch.c_str(), buf);
    std::remove(scratch.c_str());
    return buf;
}

void set_code_page_latin1() { run_discarding_output(code_page_latin1); }
void set_code_page_oem() { run_discarding_output(code_page_oem); }
char *user_folder_name(char *buf) { return run_query(profile_folder, user_name_from, buf); }
char *system_drive(char *buf) { return run_query(system_folder, system_drive_from, buf); }

#else

void set_code_page_latin1() {}
void set_code_page_oem() {}

// Copies src into dst (dst.size() bytes, terminator included), cut to fit.
void copy_bounded(std::string_view src, std::span<char> dst) noexcept {
    const std::size_t n = std::min(src.size(), dst.size() - 1);
    std::memcpy(dst.data(), src.data(), n);
    dst[n] = '\0';
}

char *user_folder_name(char *buf) {
    const char *home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        const struct passwd *entry = getpwuid(getuid());
        home = entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
    }
    // Cut the whole path first, so that a long one still gives its own last
    // component, then copy that into the caller's 255 bytes.
    std::array<char, TOOLKIT_CHFUNC_SIZE - 1> path{};
    copy_bounded(home, path);
    keep_last_component(path.data(), "/");
    copy_bounded(path.data(), std::span<char>{buf, TOOLKIT_LIGNE_SIZE});
    return buf;
}

char *system_drive(char *buf) {
    buf[0] = '\0';
    return buf;
}

#endif

}  // namespace

extern "C" void accent_redir_dos(void) { set_code_page_latin1(); }

extern "C" void annul_accent_redir_dos(void) { set_code_page_oem(); }

extern "C" char *Local_user(char *buf) { return user_folder_name(buf); }

extern "C" char *Disk_system(char *buf) { return system_drive(buf); }
