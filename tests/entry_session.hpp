// SPDX-License-Identifier: MIT
// Entry tests: what the entry driver reports, the screen that an echo
// leaves, and the editing keys in the forms that terminals send.
#pragma once

#include "process.hpp"

#include <termios.h>

#include <cstdio>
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

// The terminal's settings that a program can change, compared field by field.
inline bool same_settings(const termios &a, const termios &b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

inline std::string describe_settings(const termios &t) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "iflag=%#x oflag=%#x cflag=%#x lflag=%#x vmin=%d vtime=%d", t.c_iflag, t.c_oflag,
                  t.c_cflag, t.c_lflag, t.c_cc[VMIN], t.c_cc[VTIME]);
    return buf;
}

// The driver's report: per entry "<" ECHO NEWLINE ">" RESULT "|" NEWLINE,
// where NEWLINE is "\r\n" on a terminal (which turns the newline into CR
// LF) and "\n" through a pipe.  An entry that ended the program (the quit
// key) has its echo but no result; it is not listed.
inline std::vector<entry_seen> parse_entries(std::string_view out, std::string_view newline = "\r\n") {
    const std::string open = std::string{newline} + ">";
    const std::string close = "|" + std::string{newline};
    std::vector<entry_seen> seen;
    std::size_t pos = 0;
    for (;;) {
        const auto start = out.find('<', pos);
        if (start == std::string_view::npos) break;
        const auto echo_end = out.find(open, start);
        if (echo_end == std::string_view::npos) break;
        const auto result_end = out.find(close, echo_end);
        if (result_end == std::string_view::npos) break;
        const auto result_start = echo_end + open.size();
        seen.push_back({std::string{out.substr(start + 1, echo_end - start - 1)},
                        std::string{out.substr(result_start, result_end - result_start)}});
        pos = result_end + close.size();
    }
    return seen;
}

// What a line of the screen shows after `echo`: the characters written, BS
// moving one cell left.  Trailing blanks are dropped; `cursor` is the column
// the terminal's cursor ends on.  A BS in the first column would move into
// whatever stood before the entry (a prompt): `left_of_start` tells.
struct screen_row {
    std::string text;
    std::size_t cursor = 0;
    bool left_of_start = false;
};

inline screen_row render(std::string_view echo) {
    screen_row r;
    for (const char c : echo) {
        if (c == '\b') {
            if (r.cursor == 0)
                r.left_of_start = true;
            else
                --r.cursor;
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

// The editing keys in the forms that terminals send them, and a small scene
// per key that shows whether it acted: keys typed before and after it, the
// lines in the history beforehand, and the line and echo that result in any
// mode that accepts digits.
// none: a key that is no editing key (a function key, Insert), which must act
// as nothing at all.
enum class edit_key { home, end, left, right, up, down, del, page_up, page_down, none };

struct key_form {
    const char *name;
    edit_key key;
    std::string_view bytes;
    // How tmux is made to send it: the key's name for send-keys, in the
    // application cursor mode or not; null when tmux itself never sends this
    // form and the bytes go through it as they are.
    const char *tmux_name;
    bool application_mode;
};

inline constexpr key_form key_forms[] = {
    {"Home, xterm", edit_key::home, "\x1b[H", nullptr, false},
    {"End, xterm", edit_key::end, "\x1b[F", nullptr, false},
    {"Home, tmux, screen and the Linux console", edit_key::home, "\x1b[1~", "Home", false},
    {"End, tmux, screen and the Linux console", edit_key::end, "\x1b[4~", "End", false},
    {"Home, rxvt", edit_key::home, "\x1b[7~", nullptr, false},
    {"End, rxvt", edit_key::end, "\x1b[8~", nullptr, false},
    {"Home, application mode", edit_key::home, "\x1bOH", nullptr, false},
    {"End, application mode", edit_key::end, "\x1bOF", nullptr, false},
    {"Up", edit_key::up, "\x1b[A", "Up", false},
    {"Down", edit_key::down, "\x1b[B", "Down", false},
    {"Left", edit_key::left, "\x1b[D", "Left", false},
    {"Right", edit_key::right, "\x1b[C", "Right", false},
    {"Up, application mode", edit_key::up, "\x1bOA", "Up", true},
    {"Down, application mode", edit_key::down, "\x1bOB", "Down", true},
    {"Left, application mode", edit_key::left, "\x1bOD", "Left", true},
    {"Right, application mode", edit_key::right, "\x1bOC", "Right", true},
    {"Delete", edit_key::del, "\x1b[3~", "DC", false},
    {"Page Up", edit_key::page_up, "\x1b[5~", "PPage", false},
    {"Page Down", edit_key::page_down, "\x1b[6~", "NPage", false},
    {"Left with Ctrl", edit_key::left, "\x1b[1;5D", "C-Left", false},
    {"Up with Shift", edit_key::up, "\x1b[1;2A", "S-Up", false},
    {"End with Shift", edit_key::end, "\x1b[1;2F", "S-End", false},
    {"Delete with Ctrl", edit_key::del, "\x1b[3;5~", "C-DC", false},
    {"Page Up with Ctrl", edit_key::page_up, "\x1b[5;5~", "C-PPage", false},
    {"Home with Ctrl, rxvt", edit_key::home, "\x1b[7^", nullptr, false},
    {"Delete with Shift, rxvt", edit_key::del, "\x1b[3$", nullptr, false},
    {"Insert", edit_key::none, "\x1b[2~", "IC", false},
    {"F1", edit_key::none, "\x1bOP", "F1", false},
    {"F2, whose Q would quit", edit_key::none, "\x1bOQ", "F2", false},
    {"F5", edit_key::none, "\x1b[15~", "F5", false},
    {"F12", edit_key::none, "\x1b[24~", "F12", false},
    {"F1 of the Linux console", edit_key::none, "\x1b[[A", nullptr, false},
    {"Ctrl-Up, rxvt", edit_key::none, "\x1bOa", nullptr, false},
};

struct key_scene {
    std::vector<std::string> history;  // entries made before, oldest first
    std::string before;                // typed before the key (xterm's forms)
    std::string after;                 // typed after it; Enter follows
    std::string line;
    std::string echo;
};

inline key_scene key_scene_for(edit_key k) {
    const std::string home = "\x1b[H", up = "\x1b[A", wipe1 = "\b \b";
    const std::vector<std::string> h{"7", "8", "9"};
    switch (k) {
    case edit_key::home:
        return {{},
                "12",
                "3",
                "312",
                "12\b\b"
                "112\b\b\b"
                "3"};
    case edit_key::end:
        return {{},
                "12" + home,
                "3",
                "123",
                "12\b\b"
                "12"
                "3"};
    case edit_key::left:
        return {{},
                "12",
                "3",
                "132",
                "12\b"
                "22\b\b"
                "3"};
    case edit_key::right:
        return {{},
                "12" + home,
                "3",
                "132",
                "12\b\b"
                "1"
                "22\b\b"
                "3"};
    case edit_key::up: return {h, up + up, "", "7", "9" + wipe1 + "8" + wipe1 + "7"};
    case edit_key::down: return {h, up + up, "", "9", "9" + wipe1 + "8" + wipe1 + "9"};
    case edit_key::del:
        return {{},
                "12" + home,
                "",
                "2",
                "12\b\b"
                "2 \b\b"};
    case edit_key::page_up: return {h, "", "", "7", "7"};
    case edit_key::page_down: return {h, up + up, "", "9", "9" + wipe1 + "8" + wipe1 + "9"};
    case edit_key::none: return {{}, "12", "3", "123", "123"};
    }
    return {};
}

}  // namespace entry_test
