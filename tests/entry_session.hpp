// Entry tests: run entry_driver under a real pseudo-terminal, type a burst of
// keys, and take apart what came back on the screen.
#pragma once

#include "process.hpp"

#include <gtest/gtest.h>

#include <termios.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace entry_test {

using namespace testsupport;

// One entry as the driver reports it: what the editor wrote while the user
// typed (its echo) and the result of the operation.
struct entry_seen {
    std::string echo;
    std::string result;
};

struct session {
    std::vector<entry_seen> entries;
    exit_info exit;
    std::string output;
    bool settings_kept = false;  // the terminal's settings at the end are those found at the start
};

// The terminal's settings that a program can change, compared field by field.
inline bool same_settings(const termios &a, const termios &b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

inline std::string describe_settings(const termios &t) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "iflag=%#x oflag=%#x cflag=%#x lflag=%#x vmin=%d vtime=%d",
                  t.c_iflag, t.c_oflag, t.c_cflag, t.c_lflag, t.c_cc[VMIN], t.c_cc[VTIME]);
    return buf;
}

// The driver's report: per entry "<" ECHO "\r\n>" RESULT "|\r\n" (the pty
// turns the editor's newline into CR LF).  An entry that ended the program
// (the quit key) has its echo but no result; it is not listed.
inline std::vector<entry_seen> parse_entries(std::string_view out) {
    std::vector<entry_seen> seen;
    std::size_t pos = 0;
    for (;;) {
        const auto start = out.find('<', pos);
        if (start == std::string_view::npos) break;
        const auto echo_end = out.find("\r\n>", start);
        if (echo_end == std::string_view::npos) break;
        const auto result_end = out.find("|\r\n", echo_end);
        if (result_end == std::string_view::npos) break;
        seen.push_back({std::string{out.substr(start + 1, echo_end - start - 1)},
                        std::string{out.substr(echo_end + 3, result_end - echo_end - 3)}});
        pos = result_end + 3;
    }
    return seen;
}

// Starts the driver with `ops`, waits until its key reader waits, types
// `keys` in one burst and lets it run to its end.
inline session run_session(const std::vector<std::string> &ops, std::string_view keys,
                           millis timeout = 5s) {
    std::vector<std::string> argv{bin_path("entry_driver")};
    argv.insert(argv.end(), ops.begin(), ops.end());
    pty_process p(argv);
    const termios before = p.settings();
    session s;
    EXPECT_TRUE(p.wait_raw(timeout)) << "the key reader never waited";
    p.write(keys);
    s.exit = p.finish(timeout);
    s.output = p.output();
    s.entries = parse_entries(s.output);
    const termios after = p.settings();
    s.settings_kept = same_settings(before, after);
    if (!s.settings_kept)
        ADD_FAILURE() << "terminal settings changed: before " << describe_settings(before)
                      << ", after " << describe_settings(after);
    return s;
}

// What a line of the screen shows after `echo`: the characters written, BS
// moving one cell left.  Trailing blanks are dropped; `cursor` is the column
// the terminal's cursor ends on.
struct screen_row {
    std::string text;
    std::size_t cursor = 0;
};

inline screen_row render(std::string_view echo) {
    screen_row r;
    for (const char c : echo) {
        if (c == '\b') {
            if (r.cursor > 0) --r.cursor;
            continue;
        }
        if (r.cursor >= r.text.size()) r.text.resize(r.cursor + 1, ' ');
        r.text[r.cursor++] = c;
    }
    const auto last = r.text.find_last_not_of(' ');
    r.text.resize(last == std::string::npos ? 0 : last + 1);
    return r;
}

// The bytes of s as they are, except those outside printable ASCII and
// those in `also`, which become \xHH.
inline std::string hex_escaped(std::string_view s, std::string_view also = {}) {
    std::string v;
    for (const unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F && also.find(static_cast<char>(c)) == std::string_view::npos) {
            v += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            v += buf;
        }
    }
    return v;
}

// The bytes as \xHH where they are not printable, for failure messages.
inline std::string visible(std::string_view s) { return hex_escaped(s); }

// The driver writes a result's bytes outside printable ASCII, and its own
// escape and field separator, as \xHH.
inline std::string escaped(std::string_view s) { return hex_escaped(s, "\\|"); }

}  // namespace entry_test
