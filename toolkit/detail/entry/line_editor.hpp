// SPDX-License-Identifier: MIT
// The AZERTY line editor as a piece of its own: it reads key bytes from a
// key source, writes its echo to an echo sink and recalls and records lines
// in a history record.  The entry unit gives it the keyboard (getch), the
// standard output and the global history, and owns the terminal around it;
// tests and the fuzz target give it a byte string, a buffer and a record of
// their own.  The editor itself never touches the terminal's settings.
//
// Bytes the editor decodes.  It reads one byte per call, because a terminal
// (or a pty) may split a key's sequence across reads; escape sequences are
// decoded in one function, byte by byte.
//   CR (13)                   ends the entry, only as the first byte of a key
//   DEL (127)                 Backspace
//   0xC3 X                    X handled as the key (é è ç à É È Ç À in UTF-8)
//   0xC2 X                    X handled as the key; 0xC2 0xA7 (§) becomes 0xA6,
//                             so that it is not taken for ç (0xC3 0xA7)
//   ESC [ A      ESC [ B      Up, Down: recall from the history, steps -1, +1
//   ESC [ 5 ~    ESC [ 6 ~    Page Up, Page Down: steps -9, +9 (the byte after
//                             the digit is dropped, whatever it is, unless it
//                             is a parameter byte)
//   ESC [ D      ESC [ C      Left, Right
//   ESC [ H      ESC [ F      Home, End as xterm sends them
//   ESC [ 1 ~    ESC [ 4 ~    Home, End as tmux, screen and the Linux console
//                             send them
//   ESC [ 7 ~    ESC [ 8 ~    Home, End as rxvt sends them
//   ESC [ 3 ~                 Delete
//   ESC O A B C D H F         the arrows, Home and End from a terminal in
//                             application cursor mode
//   ESC [ 1 ; M X             the same keys with Shift, Alt or Ctrl (M is the
//   ESC [ N ; M ~             modifier), and rxvt's ESC [ N ^, $ and @: they
//                             act as the key alone
//   ESC X (X not "[" or "O")  X decides as the byte after "[" would: ESC A
//                             recalls, ESC CR swallows the CR
//   ESC [ X (X none of these, and no parameter byte) does nothing; X is
//                             taken, a CR too
// Every other sequence is read to its end and does nothing: Insert, the
// function keys (ESC O P to S, ESC [ 1 5 ~ and the like, the Linux console's
// ESC [ [ A to E), keypad keys in application mode.  No byte of a sequence
// reaches the line: no "~", no letter, no digit of a parameter (F2 sends
// ESC O Q, and a Q let through would be the quit key).  A byte read to see
// whether a sequence goes on and found neither to go on nor to end it (a
// CR, ESC, DEL, a prefix, after a parameter byte or after "ESC O") is
// handled as the first byte of the next key, a CR included.
//
// Bytes the editor sends: the line's own characters (which is also how the
// cursor moves right), BS (8) to move left, a blank to clear a cell, a
// recalled line in one write, and in the formula mode alone BEL (7) for a
// key that mode refuses, which moves nothing.  Nothing else: no control
// sequence, since it
// does not know at which column it starts (the caller may have written a
// prompt) and every move is relative; and no newline, which is the caller's
// to write once the terminal has its ordinary settings back (the raw
// settings would not return the carriage).
#pragma once

#include "detail/entry/entry_line.hpp"
#include "toolkit.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace toolkit::detail {

// Where the editor's key bytes come from.
class key_source {
public:
    // The next byte, 0 to 255, or -1 once the input has ended (or failed):
    // the source keeps returning -1 from then on.
    virtual int next_byte() = 0;

protected:
    ~key_source() = default;
};

// Keys from a byte string, for the editor run without a terminal (the
// tests, the fuzz target): each byte once, then the end of input.
class byte_keys final : public key_source {
public:
    explicit byte_keys(std::string_view keys) : rest_(keys) {}
    int next_byte() override {
        if (rest_.empty()) return -1;
        const auto c = static_cast<unsigned char>(rest_.front());
        rest_.remove_prefix(1);
        return c;
    }
    // What the editor has not read.
    std::string_view rest() const { return rest_; }

private:
    std::string_view rest_;
};

// Where the editor's echo goes.
class echo_sink {
public:
    virtual void show(std::string_view bytes) = 0;

protected:
    ~echo_sink() = default;
};

enum class entry_end {
    enter,         // a CR as the first byte of a key
    end_of_input,  // the source ran dry, possibly in the middle of a key
};

struct entry_outcome {
    entry_end how = entry_end::enter;
    std::size_t length = 0;  // of the line, 0 to 254
};

// One entry in `mode` (1 to 7, formula_mode or fight_mode; any other is mode 1): reads keys until
// Enter or the end of input, leaves the line, terminated, in `line`, and
// records it in `history` unless it is empty.  Nothing is written for the
// Enter key itself.
entry_outcome edit_line(int mode, key_source &keys, echo_sink &echo, historique_saisie &history,
                        std::span<char, line_size> line);

}  // namespace toolkit::detail
