// SPDX-License-Identifier: MIT
#include "detail/entry/line_editor.hpp"

#include "detail/entry/entry_history.hpp"
#include "detail/entry/entry_keys.hpp"

#include <array>
#include <cstdio>
#include <cstring>

namespace toolkit::detail {

namespace {

constexpr int key_cr = 13;
constexpr int key_esc = 0x1B;
constexpr int key_del = 0x7F;
constexpr int prefix_c2 = 0xC2;
constexpr int prefix_c3 = 0xC3;
constexpr int no_byte = -2;  // nothing put back
constexpr char backspace = '\b';

// The editing keys that an escape sequence can stand for.
enum class edit_key { none, up, down, page_up, page_down, home, end, left, right, del };

// What the byte that ends a sequence stands for, whichever form carried it.
constexpr edit_key key_of(int c) {
    switch (c) {
    case 'A': return edit_key::up;
    case 'B': return edit_key::down;
    case '5': return edit_key::page_up;
    case '6': return edit_key::page_down;
    case 'H': return edit_key::home;
    case 'F': return edit_key::end;
    case 'D': return edit_key::left;
    case 'C': return edit_key::right;
    case '3': return edit_key::del;
    default: return edit_key::none;
    }
}

class line_editor {
public:
    line_editor(int mode, key_source &keys, echo_sink &echo, historique_saisie &history,
                std::span<char, line_size> line)
        : mode_(mode), keys_(keys), echo_(echo), history_(history), line_(line) {
        std::memset(line_.data(), 0, line_.size());
    }

    entry_end run() {
        for (;;) {
            const int c = read_byte();
            if (c == EOF) return entry_end::end_of_input;
            if (c == key_cr) return entry_end::enter;
            if (!handle_key(c)) return entry_end::end_of_input;
        }
    }

    std::size_t length() const { return length_; }

private:
    int read_byte() {
        if (pending_ != no_byte) {
            const int c = pending_;
            pending_ = no_byte;
            return c;
        }
        return keys_.next_byte();
    }

    // A byte read to see whether it continues a sequence and found not to:
    // it is handled as the first byte of the next key.
    void put_back(int c) { pending_ = c; }

    // One key from its first byte.  False when the input ended inside it.
    bool handle_key(int c) {
        // The Latin-1 character the key stands for, for a label.
        int latin1 = c;
        if (c == prefix_c3 || c == prefix_c2) {
            // The rule applies once: the byte it yields is a key, even when
            // it is itself 0xC2 or 0xC3.
            const int next = read_byte();
            if (next == EOF) return false;
            latin1 = c == prefix_c3 ? next + 0x40 : next;
            c = (c == prefix_c2 && next == 0xA7) ? 0xA6 : next;
        }
        if (c == key_esc) {
            edit_key k = edit_key::none;
            if (!decode_escape(k)) return false;
            apply(k);
            return true;
        }
        if (c == key_del) {
            erase_before_cursor();
            return true;
        }
        if ((mode_ == formula_mode || mode_ == fight_mode) && in_label()) {
            // A label is text: taken as typed (a Latin-1 letter for a UTF-8
            // one), control characters refused.
            if (latin1 >= 0x20 && latin1 != 0x7f && latin1 <= 0xff)
                insert(static_cast<char>(latin1));
            else
                put('\a');
            return true;
        }
        const key_entry k = lookup_key(static_cast<unsigned char>(c), mode_);
        if (k.out != 0 && (!k.at_start || cursor_ == 0)) insert(k.out);
        // The formula and fight modes say when they take nothing: a formula
        // or a command silently changed by a dropped key would be played as
        // something else.
        else if (mode_ == formula_mode || mode_ == fight_mode)
            put('\a');
        return true;
    }

    // The cursor stands after a '#': in the label of a formula.
    bool in_label() const { return std::memchr(line_.data(), '#', cursor_) != nullptr; }

    // The bytes after an ESC.  False at end of input inside a sequence.
    //   ESC X          X (not "[" or "O") decides: ESC A recalls, ESC CR
    //                  swallows the CR.
    //   ESC O X        X (0x40 to 0x7E) ends the sequence; an arrow, Home or
    //                  End acts, any other (F1 to F4, keypad keys) does
    //                  nothing.
    //   ESC [ X        X (not a parameter byte) decides, whatever it is.
    //   ESC [ [ X      a function key of the Linux console: nothing.
    //   ESC [ P... F   parameter bytes P, then the final byte F: see csi().
    //   ESC [ 5 X      ESC [ 6 X   Page Up, Page Down: X (not a parameter
    //                  byte) is dropped whatever it is, "~" or not.
    // A byte that can neither go on nor end a sequence (CR, ESC, DEL, a
    // prefix, ...) after a parameter byte or after ESC O is left for the
    // next key.
    bool decode_escape(edit_key &key) {
        key = edit_key::none;
        int c = read_byte();
        if (c == EOF) return false;
        if (c == 'O') {
            const int t = read_byte();
            if (is_final(t)) {
                if (t == 'A' || t == 'B' || t == 'C' || t == 'D' || t == 'H' || t == 'F') key = key_of(t);
            } else {
                put_back(t);  // EOF too: the entry then ends on it
            }
            return true;
        }
        if (c != '[') {
            key = key_of(c);
            return true;
        }
        c = read_byte();
        if (c == EOF) return false;
        if (c == '[') {
            const int t = read_byte();
            if (!is_final(t)) put_back(t);
            return true;
        }
        if (!is_parameter(c)) {
            key = key_of(c);
            return true;
        }
        return csi(c, key);
    }

    // A sequence of parameter bytes from `first` on, then its final byte:
    // the editing keys of every terminal, with or without a modifier, and the
    // keys that are no editing keys (Insert, function keys), whose bytes must
    // not reach the line either.  The first parameter and the final byte
    // decide:
    //   no parameter but the key's own, "~" (rxvt: "^" "$" "@" with Ctrl,
    //   Shift or both): 1 and 7 Home, 4 and 8 End, 3 Delete, 5 Page Up,
    //   6 Page Down, any other nothing;
    //   "1" or none, then a modifier (";" and digits), and A B C D H F: that
    //   key, the modifier ignored (xterm's Ctrl-Left is ESC [ 1 ; 5 D).
    bool csi(int first, edit_key &key) {
        int number = first >= '0' && first <= '9' ? first - '0' : -1;  // the first parameter so far
        bool first_done = number < 0;
        bool page_drop = first == '5' || first == '6';
        int c = EOF;
        for (;;) {
            c = read_byte();
            if (c == EOF) return false;
            if (page_drop && !is_parameter(c)) {
                // ESC [ 5 X and ESC [ 6 X: X is dropped, a CR included.
                key = key_of(first);
                return true;
            }
            page_drop = false;
            if (!is_parameter(c)) break;
            if (!first_done && c >= '0' && c <= '9') {
                if (number < 1000) number = number * 10 + (c - '0');  // past any key's number: stays past
            } else {
                first_done = true;
            }
        }
        if (c == '~' || c == '^' || c == '$' || c == '@') {
            switch (number) {
            case 1:
            case 7: key = edit_key::home; break;
            case 4:
            case 8: key = edit_key::end; break;
            case 3: key = edit_key::del; break;
            case 5: key = edit_key::page_up; break;
            case 6: key = edit_key::page_down; break;
            default: break;
            }
        } else if (is_final(c)) {
            if ((number == 1 || number < 0) && (c == 'A' || c == 'B' || c == 'C' || c == 'D' || c == 'H' || c == 'F'))
                key = key_of(c);
        } else {
            put_back(c);  // no sequence after all: nothing acts
        }
        return true;
    }

    // Bytes that carry a sequence's parameters: the digits, ";" and ":" that
    // separate them, and "<" "=" ">" "?".
    static bool is_parameter(int c) { return c >= 0x30 && c <= 0x3F; }
    // Bytes that end a sequence.
    static bool is_final(int c) { return c >= 0x40 && c <= 0x7E; }

    void apply(edit_key k) {
        switch (k) {
        case edit_key::up: recall(-1); break;
        case edit_key::down: recall(+1); break;
        case edit_key::page_up: recall(-9); break;
        case edit_key::page_down: recall(+9); break;
        case edit_key::home:
            put_n(backspace, cursor_);
            cursor_ = 0;
            break;
        case edit_key::left:
            if (cursor_ > 0) {
                --cursor_;
                put(backspace);
            }
            break;
        case edit_key::right:
            if (cursor_ < length_) put(line_[cursor_++]);
            break;
        case edit_key::end:
            while (cursor_ < length_) put(line_[cursor_++]);
            break;
        case edit_key::del: erase_at_cursor(); break;
        case edit_key::none: break;
        }
    }

    // An accepted character goes in at the cursor.  A full line takes
    // nothing more: the key is dropped like any rejected key.
    void insert(char c) {
        if (length_ >= line_max) return;
        if (cursor_ < length_) {
            // Open a gap (terminator included), redraw from the cursor to
            // the old end, and come back.
            std::memmove(&line_[cursor_ + 1], &line_[cursor_], length_ - cursor_ + 1);
            put_text({&line_[cursor_], length_ - cursor_ + 1});
            put_n(backspace, length_ - cursor_ + 1);
        }
        put(c);
        line_[cursor_] = c;
        ++cursor_;
        ++length_;
        line_[length_] = '\0';
    }

    // Backspace.
    void erase_before_cursor() {
        if (cursor_ == 0) return;
        put(backspace);
        if (cursor_ == length_) {
            put(' ');
            put(backspace);
            line_[length_ - 1] = '\0';
        } else {
            remove_at(cursor_ - 1);
        }
        --cursor_;
        --length_;
    }

    // Delete.
    void erase_at_cursor() {
        if (cursor_ == length_) return;
        remove_at(cursor_);
        --length_;
    }

    // Removes the character at pos (the terminal's cursor stands on it),
    // redraws the tail, clears the cell the line no longer covers and comes
    // back.  The caller adjusts the length.
    void remove_at(std::size_t pos) {
        std::memmove(&line_[pos], &line_[pos + 1], length_ - pos);  // tail and terminator
        const std::size_t tail = length_ - 1 - pos;
        put_text({&line_[pos], tail});
        put(' ');
        put_n(backspace, tail + 1);
    }

    // Replaces the line by one from the history, wiping the old one from the
    // screen first, also the part after the cursor.
    void recall(int step) {
        put_n(backspace, cursor_);
        put_n(' ', length_);
        put_n(backspace, length_);
        std::memset(line_.data(), 0, line_.size());
        length_ = copy_line(line_.data(), history_browse(history_, step));
        cursor_ = length_;
        put_text({line_.data(), length_});
    }

    void put(char c) { echo_.show({&c, 1}); }

    void put_n(char c, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) put(c);
    }

    void put_text(std::string_view s) {
        if (!s.empty()) echo_.show(s);
    }

    int mode_;
    key_source &keys_;
    echo_sink &echo_;
    historique_saisie &history_;
    std::span<char, line_size> line_;  // always terminated within its 255 bytes
    std::size_t cursor_ = 0;           // insertion point, 0..length_
    std::size_t length_ = 0;           // 0..line_max
    int pending_ = no_byte;            // a byte put back, EOF included
};

}  // namespace

entry_outcome edit_line(int mode, key_source &keys, echo_sink &echo, historique_saisie &history,
                        std::span<char, line_size> line) {
    line_editor ed{mode, keys, echo, history, line};
    const entry_end how = ed.run();
    // Enter, or the end of input after some text: the line is kept.
    if (ed.length() > 0) history_record(history, line.data());
    return {how, ed.length()};
}

}  // namespace toolkit::detail
