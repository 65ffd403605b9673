// SPDX-License-Identifier: MIT
// Helpers shared by the relaunch tests: private temporary folders, small
// scripts, and the records written by console_relaunch_driver.
#pragma once

#include "temp_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace console_test {

namespace fs = std::filesystem;

using testsupport::temp_dir;

inline std::string read_file(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const fs::path &path, std::string_view text, bool executable = false) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    if (executable)
        fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
}

// The program a shell would find on the test's own search path.
inline std::optional<fs::path> find_on_path(std::string_view name) {
    const char *path = std::getenv("PATH");
    std::string_view rest = path != nullptr ? path : "";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const fs::path candidate = fs::path{rest.substr(0, colon)} / name;
        if (!rest.substr(0, colon).empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
    return std::nullopt;
}

// A desktop opener that keeps a copy of each file it is given and logs the
// path, so that the test sees the notice even after it is removed.
inline void install_recording_opener(const fs::path &bin_dir, const fs::path &log_dir) {
    write_file(bin_dir / "xdg-open",
               "#!/bin/sh\n"
               "n=0; [ -f '" +
                   (log_dir / "opened.log").string() + "' ] && n=$(/usr/bin/wc -l < '" +
                   (log_dir / "opened.log").string() +
                   "')\n"
                   "/bin/cp -- \"$1\" '" +
                   (log_dir / "notice").string() +
                   "'.$n\n"
                   "printf '%s\\n' \"$1\" >> '" +
                   (log_dir / "opened.log").string() + "'\n",
               true);
}

// One run of console_relaunch_driver.
struct run_record {
    bool tty = false;
    std::string window;  // WINDOWID, "-" outside any xterm
    std::string cwd;
    std::vector<std::string> argv;
};

inline std::vector<run_record> read_records(const fs::path &path) {
    const std::string text = read_file(path);
    std::vector<run_record> runs;
    std::size_t at = 0;
    const auto line = [&]() {
        const auto end = text.find('\n', at);
        if (end == std::string::npos) throw std::runtime_error("record cut short");
        std::string l = text.substr(at, end - at);
        at = end + 1;
        return l;
    };
    const auto sized = [&]() {
        const auto colon = text.find(':', at);
        if (colon == std::string::npos) throw std::runtime_error("record cut short");
        const std::size_t n = std::stoul(text.substr(at, colon - at));
        std::string s = text.substr(colon + 1, n);
        at = colon + 1 + n + 1;
        return s;
    };
    while (at < text.size()) {
        run_record r;
        const int argc = std::stoi(line().substr(1));
        r.tty = line() == "T1";
        r.window = line().substr(1);
        at += 1;  // 'C'
        r.cwd = sized();
        for (int i = 0; i < argc; ++i) r.argv.push_back(sized());
        runs.push_back(std::move(r));
    }
    return runs;
}

}  // namespace console_test
