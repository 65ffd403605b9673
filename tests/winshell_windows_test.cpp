// SPDX-License-Identifier: MIT
// Windows shell helpers against the real command shell (Windows build, run
// under Wine by ctest): the user's folder name from %userprofile%, the
// system drive from %systemroot%, the code page commands' silence, and the
// scratch file that must leave no trace.

#include "toolkit.h"
#include "detail/shell/shell_queries.hpp"

#include <gtest/gtest.h>

#include "detail/platform/win_api.hpp"
#include <io.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

std::optional<std::string> env(const char *name) {
    const char *value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>{value} : std::nullopt;
}

void set_env(const char *name, const std::optional<std::string> &value) {
    // _putenv changes the process environment that the command shell
    // inherits, not only the C runtime's copy; "NAME=" removes the name.
    const std::string entry = std::string{name} + "=" + value.value_or("");
    _putenv(entry.c_str());
}

std::array<char, TOOLKIT_LIGNE_SIZE> garbage_buffer() {
    std::array<char, TOOLKIT_LIGNE_SIZE> buf;
    buf.fill('#');
    return buf;
}

// Each test gets fresh, empty folders: a temporary folder (TMP and TEMP
// point there, so the scratch files land in it), a current folder inside
// the build tree, and a place for profile folders.  Environment and current
// folder are put back afterwards.
class winshell_windows : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *name : {"USERPROFILE", "TMP", "TEMP"}) saved_.emplace_back(name, env(name));
        start_ = fs::current_path();
        const std::string unique = std::string{::testing::UnitTest::GetInstance()->current_test_info()->name()} + "." +
                                   std::to_string(GetCurrentProcessId());
        // The current folder stays where ctest put the test (the build tree),
        // the temporary folder and the profiles go to the system's temporary
        // folder: under Wine they are on different drives.
        cwd_ = start_ / ("winshell_cwd." + unique);
        base_ = fs::temp_directory_path() / ("winshell_test." + unique);
        fs::create_directories(cwd_);
        fs::create_directories(base_ / "tmp");
        fs::create_directories(base_ / "profiles");
        set_env("TMP", (base_ / "tmp").string());
        set_env("TEMP", (base_ / "tmp").string());
        fs::current_path(cwd_);
    }
    void TearDown() override {
        fs::current_path(start_);
        for (const auto &[name, value] : saved_) set_env(name.c_str(), value);
        std::error_code ignored;
        fs::remove_all(cwd_, ignored);
        fs::remove_all(base_, ignored);
    }

    fs::path profile(const std::string &name) {
        const fs::path p = base_ / "profiles" / name;
        fs::create_directories(p);
        return p;
    }

    // Runs f with descriptors 1 and 2, and so the standard handles that the
    // command shell inherits, sent to a file; returns what they got.
    template <typename F>
    std::string captured(F f) {
        const fs::path sink_path = base_ / "output.txt";
        std::fflush(nullptr);
        std::FILE *sink = std::fopen(sink_path.string().c_str(), "w+b");
        if (sink == nullptr) return "(no capture file)";
        const int out = _dup(1);
        const int err = _dup(2);
        _dup2(_fileno(sink), 1);
        _dup2(_fileno(sink), 2);
        f();
        std::fflush(nullptr);
        _dup2(out, 1);
        _dup2(err, 2);
        _close(out);
        _close(err);
        std::string text;
        std::rewind(sink);
        for (int c; (c = std::fgetc(sink)) != EOF;) text.push_back(static_cast<char>(c));
        std::fclose(sink);
        return text;
    }

    bool empty(const fs::path &folder) const { return fs::is_empty(folder); }

    fs::path start_, cwd_, base_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(winshell_windows, local_user_gives_the_profile_folder_name) {
    for (const char *name : {"joueur", "table ronde", "Anne-Sophie"}) {
        SCOPED_TRACE(name);
        set_env("USERPROFILE", profile(name).string());
        auto buf = garbage_buffer();
        EXPECT_EQ(Local_user(buf.data()), buf.data());
        EXPECT_STREQ(buf.data(), name);
    }
}

TEST_F(winshell_windows, local_user_finds_a_profile_on_another_drive_than_the_current_folder) {
    // A plain cd to another drive leaves the shell on its own drive, and
    // the path printed next would be the current folder's.
    const fs::path p = profile("joueur");
    if (p.root_name() == fs::current_path().root_name()) GTEST_SKIP() << "profile and current folder share a drive";
    set_env("USERPROFILE", p.string());
    auto buf = garbage_buffer();
    EXPECT_STREQ(Local_user(buf.data()), "joueur");
    EXPECT_NE(std::string(buf.data()), fs::current_path().filename().string());
}

TEST_F(winshell_windows, disk_system_gives_the_system_drive_letter) {
    std::array<char, MAX_PATH + 1> windows{};
    ASSERT_GT(GetWindowsDirectoryA(windows.data(), static_cast<UINT>(windows.size())), 2u);
    auto buf = garbage_buffer();
    EXPECT_EQ(Disk_system(buf.data()), buf.data());
    EXPECT_EQ(std::string(buf.data()), std::string(1, windows[0]));
}

TEST_F(winshell_windows, code_page_operations_leave_nothing_on_the_console_or_on_disk) {
    const std::string output = captured([] {
        accent_redir_dos();
        annul_accent_redir_dos();
    });
    EXPECT_EQ(output, "");
    EXPECT_TRUE(empty(cwd_)) << "a file appeared in the current folder";
    EXPECT_TRUE(empty(base_ / "tmp")) << "a file was left in the temporary folder";
}

TEST_F(winshell_windows, queries_print_nothing_and_remove_their_scratch_file) {
    set_env("USERPROFILE", profile("joueur").string());
    std::array<char, TOOLKIT_LIGNE_SIZE> user{};
    std::array<char, TOOLKIT_LIGNE_SIZE> drive{};
    const std::string output = captured([&] {
        Local_user(user.data());
        Disk_system(drive.data());
    });
    EXPECT_EQ(output, "");
    EXPECT_STREQ(user.data(), "joueur");
    EXPECT_TRUE(empty(cwd_)) << "a file appeared in the current folder";
    EXPECT_TRUE(empty(base_ / "tmp")) << "the scratch file was left in the temporary folder";
}

TEST_F(winshell_windows, no_usable_temporary_folder_gives_empty_texts) {
    // TMP and TEMP name a folder that does not exist: no scratch file can be
    // made, so no command runs and the results are empty, not garbage.
    set_env("TMP", (base_ / "absent").string());
    set_env("TEMP", (base_ / "absent").string());
    set_env("USERPROFILE", profile("joueur").string());
    auto user = garbage_buffer();
    auto drive = garbage_buffer();
    const std::string output = captured([&] {
        Local_user(user.data());
        Disk_system(drive.data());
    });
    EXPECT_EQ(output, "");
    EXPECT_STREQ(user.data(), "");
    EXPECT_STREQ(drive.data(), "");
    EXPECT_TRUE(empty(cwd_));
}

TEST_F(winshell_windows, scratch_file_read_in_text_mode_loses_its_line_break) {
    // The command shell ends its lines with CR LF.
    const fs::path path = base_ / "scratch.tmp";
    std::ofstream{path, std::ios::binary} << "C:\\Users\\table ronde\r\n";
    auto buf = garbage_buffer();
    EXPECT_STREQ(toolkit::detail::user_name_from(path.string().c_str(), buf.data(), chfunc), "table ronde");
}

}  // namespace
