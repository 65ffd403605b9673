// SPDX-License-Identifier: MIT
// The line editor fed with arbitrary key streams, called directly over a
// history record of its own.  Every entry must end, keep its line
// terminated inside 255 bytes and its history indexes inside the ten slots,
// and its echo must be what a terminal can show: characters, blanks and BS
// only, never moving left of where the entry started, and leaving exactly
// the line on screen.
//
// The first byte picks the mode (any int from -8 to 23, the ones outside
// 1..7 included) and whether the history starts full of long lines; the
// rest is typed.  Entries follow one another on the same history until the
// keys are used up.
#include "detail/entry/entry_history.hpp"
#include "detail/entry/entry_keys.hpp"
#include "detail/entry/line_editor.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

using namespace toolkit::detail;

void require(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "entry_editor_fuzz: %s\n", what);
        std::abort();
    }
}

// The screen row that the echo leaves, as a terminal shows it.
class screen_model final : public echo_sink {
public:
    explicit screen_model(int mode) : mode_{mode} {}
    void show(std::string_view bytes) override {
        for (const char ch : bytes) {
            const auto c = static_cast<unsigned char>(ch);
            // The formula and fight modes ring for a key they refuse; the
            // cursor stays.
            if (c == '\a') {
                require(mode_ == formula_mode || mode_ == fight_mode, "bell outside the formula and fight modes");
                continue;
            }
            if (c == '\b') {
                require(cursor_ > 0, "BS left of the entry's start");
                --cursor_;
                continue;
            }
            require(c >= 0x20 && c != 0x7F, "control byte in the echo");
            require(cursor_ < cells_.size(), "echo beyond the longest line");
            cells_[cursor_++] = ch;
            if (cursor_ > used_) used_ = cursor_;
        }
    }
    // The row without its trailing blanks.
    std::string_view shown() const {
        std::size_t n = used_;
        while (n > 0 && cells_[n - 1] == ' ') --n;
        return {cells_.data(), n};
    }

private:
    int mode_;
    std::array<char, line_size> cells_{};
    std::size_t cursor_ = 0;
    std::size_t used_ = 0;
};

void check_history(const historique_saisie &h) {
    require(h.indice_ajout >= 0 && h.indice_ajout < TOOLKIT_HISTORIQUE_LIGNES, "indice_ajout");
    require(h.indice_parcours >= 0 && h.indice_parcours < TOOLKIT_HISTORIQUE_LIGNES, "indice_parcours");
    for (const auto &slot : h.lignes) require(strnlen(slot, line_size) < line_size, "slot not terminated");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned selector = data[0];
    const int mode = static_cast<int>(selector % 32) - 8;
    byte_keys keys{{reinterpret_cast<const char *>(data + 1), size - 1}};

    historique_saisie history;
    std::memset(&history, 0, sizeof history);
    if ((selector & 0x20) != 0) {
        // Full slots of 254 characters: a recall brings back the longest line.
        const std::string longest(line_max, '7');
        for (int i = 0; i < TOOLKIT_HISTORIQUE_LIGNES; ++i) history_record(history, longest.c_str());
    }

    for (;;) {
        // Guards on both sides of the line catch a write outside its 255 bytes.
        std::array<char, line_size + 2> guarded;
        guarded.fill('\x55');
        std::span<char, line_size> line{guarded.data() + 1, line_size};
        screen_model screen{mode};
        const entry_outcome r = edit_line(mode, keys, screen, history, line);
        require(guarded.front() == '\x55' && guarded.back() == '\x55', "write outside the line");
        require(strnlen(line.data(), line_size) == r.length && r.length <= line_max, "line length");
        require(screen.shown() == std::string_view(line.data(), r.length)
                                      .substr(0, std::string_view(line.data(), r.length).find_last_not_of(' ') + 1),
                "the screen does not show the line");
        check_history(history);
        if (r.how == entry_end::end_of_input) break;
    }
    require(keys.rest().empty(), "keys left unread");
    return 0;
}
