// SPDX-License-Identifier: MIT
// Windows shell helpers, on Linux: the reading and cutting of scratch files
// of the form the Windows command shell writes, and the Linux behaviour of
// the four operations (no command, no file, the home folder's name, no
// drive letter).

#include "toolkit.h"
#include "capture.hpp"
#include "temp_dir.hpp"
#include "detail/platform/path_component.hpp"
#include "detail/shell/shell_queries.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using toolkit::detail::system_drive_from;
using toolkit::detail::user_name_from;

using temp_folder = testsupport::temp_dir;

// Writes a scratch file holding exactly these bytes and returns its path.
std::string scratch_file(const temp_folder &folder, std::string_view bytes) {
    // Every call reuses the same name and truncates the file, so a case never sees the bytes of
    // the one before.
    const fs::path path = folder.path() / "scratch.tmp";
    std::ofstream out{path, std::ios::binary | std::ios::trunc};
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

// A caller buffer full of garbage, so that a result left unset shows.
std::array<char, TOOLKIT_LIGNE_SIZE> garbage_buffer() {
    // A result left unset then shows as '#' bytes with no terminator, instead of passing by luck
    // on zeroed memory.
    std::array<char, TOOLKIT_LIGNE_SIZE> buf;
    buf.fill('#');
    return buf;
}

// expected is the text the caller's buffer must hold afterwards, the empty text where no name or
// letter is found.
struct scratch_case {
    const char *name;
    std::string_view bytes;
    const char *expected;
};

TEST(winshell_reading, user_name_is_the_last_component_of_the_first_line) {
    static constexpr scratch_case cases[] = {
        {"cd output, CR LF", "C:\\Users\\joueur\r\n", "joueur"},
        {"blank inside the name stays", "C:\\Users\\table ronde\r\n", "table ronde"},
        {"LF only", "C:\\Users\\joueur\n", "joueur"},
        {"no line break: no letter lost", "C:\\Users\\joueur", "joueur"},
        {"first line only", "C:\\Users\\joueur\r\nD:\\Autre\\nom\r\n", "joueur"},
        {"deep path", "D:\\Profils\\Jeux\\Anne-Sophie\r\n", "Anne-Sophie"},
        {"accented name (Latin-1)", "C:\\Users\\h\xe9l\xe8ne\r\n", "h\xe9l\xe8ne"},
        {"a drive root has no name", "C:\\\r\n", ""},
        {"no separator at all", "joueur\r\n", "joueur"},
        {"empty file", "", ""},
        {"empty first line", "\r\nC:\\Users\\joueur\r\n", ""},
    };
    const temp_folder folder;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch_file(folder, c.bytes);
        auto buf = garbage_buffer();
        // The result must be the very buffer passed in, and its text is checked separately on the
        // next line.
        EXPECT_EQ(user_name_from(path.c_str(), buf.data(), chfunc), buf.data());
        EXPECT_STREQ(buf.data(), c.expected);
    }
}

TEST(winshell_reading, last_component_of_paths_with_either_separator) {
    struct path_case {
        const char *path;
        const char *separator;
        const char *expected;
    };
    static constexpr path_case cases[] = {
        // clang-format off
        {"/usr/bin/xterm",        "/",  "xterm"},
        {"/home/joueur/",         "/",  "joueur"},
        {"/home/joueur//",        "/",  "joueur"},
        {"/",                     "/",  ""},
        {"a/",                    "/",  ""},
        {"joueur",                "/",  "joueur"},
        {"",                      "/",  ""},
        {"C:\\Users\\joueur",     "\\", "joueur"},
        {"C:\\",                  "\\", ""},
        {"C:\\Users\\joueur",     "",   "C:\\Users\\joueur"},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        // Each case runs through two forms: a function returning the component, then an in-place
        // cut of the caller's text.
        EXPECT_EQ(toolkit::detail::last_component(c.path, c.separator), c.expected);
        // In place, the scratch text left holding the name when a cut was made.
        std::array<char, 64> path{};
        std::strcpy(path.data(), c.path);
        std::array<char, 64> work{};
        // The work buffer starts full of '#', so the check below can tell whether the cut touched
        // it.
        work.fill('#');
        toolkit::detail::keep_last_component(path.data(), c.separator, work);
        EXPECT_STREQ(path.data(), c.expected);
        // A cut was made exactly when the name is shorter than the path: for "/usr/bin/xterm" (14)
        // against "xterm" (5), work must hold "xterm", while "joueur" alone, or an empty
        // separator, leaves work[0] as '#'.
        const bool cut = std::strlen(c.expected) != std::strlen(c.path);
        if (cut) {
            EXPECT_STREQ(work.data(), c.expected);
        } else {
            EXPECT_EQ(work[0], '#');
        }
    }
}

TEST(winshell_reading, system_drive_is_the_letter_that_begins_the_first_line) {
    static constexpr scratch_case cases[] = {
        // clang-format off
        {"folder path", "C:\\WINDOWS\r\n", "C"},
        {"echo's trailing blank", "C:\\windows \r\n", "C"},
        {"another drive, lower case", "d:\\Windows\n", "d"},
        {"empty file (a change of folder writes nothing)", "", ""},
        {"variable left unexpanded", "%systemroot% \r\n", ""},
        {"network path", "\\\\serveur\\partage\r\n", ""},
        {"error text", "Le chemin d'acc\xe8s sp\xe9" "cifi\xe9 est introuvable.\r\n", ""},
        // clang-format on
    };
    const temp_folder folder;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch_file(folder, c.bytes);
        auto buf = garbage_buffer();
        // As with the user name, the caller's buffer comes back, holding one letter or the empty
        // text.
        EXPECT_EQ(system_drive_from(path.c_str(), buf.data()), buf.data());
        EXPECT_STREQ(buf.data(), c.expected);
    }
}

TEST(winshell_reading, unreadable_scratch_file_gives_the_empty_text) {
    const temp_folder folder;
    const std::string missing = (folder.path() / "absent.tmp").string();
    auto user = garbage_buffer();
    // A file that cannot be opened still sets the buffer to the empty text, so no '#' garbage
    // reaches the caller.
    EXPECT_STREQ(user_name_from(missing.c_str(), user.data(), chfunc), "");
    auto drive = garbage_buffer();
    EXPECT_STREQ(system_drive_from(missing.c_str(), drive.data()), "");
}

TEST(winshell_reading, overlong_first_line_stays_within_the_buffer) {
    // 300 characters without a separator: the caller's 255 bytes take 254
    // of them and the terminator, nothing beyond.
    const temp_folder folder;
    const std::string path = scratch_file(folder, std::string(300, 'a') + "\r\n");
    // 8 spare bytes past the caller's 255-byte size show any write beyond it.
    std::array<char, TOOLKIT_LIGNE_SIZE + 8> buf;
    buf.fill('#');
    user_name_from(path.c_str(), buf.data(), chfunc);
    // The name is cut to 254 letters, leaving room for the terminator inside the 255 bytes.
    EXPECT_EQ(std::string(buf.data()), std::string(TOOLKIT_LIGNE_SIZE - 1, 'a'));
    // buf[255], the first byte past the caller's size, must still hold its '#'.
    EXPECT_EQ(buf[TOOLKIT_LIGNE_SIZE], '#');
}

// The four operations on Linux, run in a fresh current folder with their
// standard output and error captured.
class winshell_linux : public ::testing::Test {
protected:
    // HOME is saved in an optional, so TearDown can tell a HOME that was never set from an empty
    // one and restore either case.
    void SetUp() override {
        const char *home = std::getenv("HOME");
        if (home != nullptr) saved_home_ = home;
        previous_cwd_ = fs::current_path();
        // Each test runs in a fresh, empty folder, so any file an operation writes into the
        // current folder shows.
        fs::current_path(cwd_.path());
    }
    void TearDown() override {
        // Going back to the previous folder first means later tests do not run inside this test's
        // folder.
        fs::current_path(previous_cwd_);
        if (saved_home_) {
            setenv("HOME", saved_home_->c_str(), 1);
        } else {
            unsetenv("HOME");
        }
    }

    temp_folder cwd_;
    fs::path previous_cwd_;
    std::optional<std::string> saved_home_;
};

TEST_F(winshell_linux, no_command_runs_no_file_appears_nothing_is_printed) {
    std::array<char, TOOLKIT_LIGNE_SIZE> user{};
    std::array<char, TOOLKIT_LIGNE_SIZE> drive{};
    // Standard output and error are both captured, so a message from any shell that gets started
    // would appear here.
    const std::string output = testsupport::captured([&] {
        accent_redir_dos();
        Local_user(user.data());
        Disk_system(drive.data());
        annul_accent_redir_dos();
    });
    // A shell asked for chcp would complain on standard error and leave
    // temp.tmp behind.
    EXPECT_EQ(output, "");
    EXPECT_TRUE(fs::is_empty(cwd_.path())) << "a file appeared in the current folder";
}

TEST_F(winshell_linux, disk_system_gives_the_empty_text) {
    auto buf = garbage_buffer();
    // On Linux no drive letter exists: the buffer is returned holding the empty text, not left as
    // garbage.
    EXPECT_EQ(Disk_system(buf.data()), buf.data());
    EXPECT_STREQ(buf.data(), "");
}

TEST_F(winshell_linux, local_user_gives_the_home_folder_name) {
    struct home_case {
        const char *home;
        const char *expected;
    };
    static constexpr home_case cases[] = {
        {"/home/joueur", "joueur"},
        {"/home/table ronde", "table ronde"},
        {"/home/joueur/", "joueur"},
        {"/", ""},
        {"/srv/h\xe9l\xe8ne", "h\xe9l\xe8ne"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.home);
        // These cases cover a trailing separator, which is dropped, a root of "/", which gives the
        // empty text, and Latin-1 bytes, which pass unchanged.
        setenv("HOME", c.home, 1);
        auto buf = garbage_buffer();
        EXPECT_EQ(Local_user(buf.data()), buf.data());
        EXPECT_STREQ(buf.data(), c.expected);
    }
}

TEST_F(winshell_linux, local_user_keeps_the_name_of_a_long_home_path) {
    // A path longer than the caller's buffer still gives its own last
    // component, not a cut of the path.
    const std::string home = "/" + std::string(400, 'd') + "/joueur";
    setenv("HOME", home.c_str(), 1);
    auto buf = garbage_buffer();
    EXPECT_STREQ(Local_user(buf.data()), "joueur");
}

TEST_F(winshell_linux, local_user_without_home_asks_the_user_database) {
    unsetenv("HOME");
    // Without HOME the expected name comes from the same user database entry for the current user.
    const struct passwd *entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    const std::string dir = entry->pw_dir;
    // A home of "/" gives the empty text, as in the HOME cases; any other home gives its last path
    // component.
    const std::string expected = dir == "/" ? "" : fs::path(dir).filename().string();
    auto buf = garbage_buffer();
    EXPECT_STREQ(Local_user(buf.data()), expected.c_str());
}

}  // namespace
