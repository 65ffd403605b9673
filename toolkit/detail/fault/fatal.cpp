// SPDX-License-Identifier: MIT
// The fatal path (declared in fatal.hpp).

#include "detail/fault/fatal.hpp"

#include "detail/text/latin1.hpp"
#include "detail/fault/fatal_texts.hpp"
#include "detail/fault/system_error.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace toolkit::detail {

namespace {

// Writes a Latin-1 message as standard output needs it and makes sure it is
// out before anything goes to standard error or the pause waits.
void write_message(std::string_view message) {
    std::array<char, 1024> shown;  // twice the longest message, and its terminator
    message = message.substr(0, display_prefix(message, shown.size() / 2 - 1));
    write_for_stdout({shown.data(), latin1_for_stdout(message, shown)});
    std::fflush(stdout);
}

}  // namespace

void double_pause() {
    std::fputs("...", stdout);
    flush_stdout();  // the prompt must be on screen before the read waits
    // After a line whose newline is still unread, the first read takes that
    // newline and the second waits for the user.
    (void)std::getchar();
    (void)std::getchar();
}

void fatal_error(failure kind) {
    // The error number of the call that failed, kept before the message is
    // written: a failed write (full disk, closed pipe) would replace it and
    // the report would name the wrong failure.
    const int failed_with = errno;
    if (kind != failure::unnamed) {
        const bool memory = kind == failure::memory;
        write_message(memory ? fatal_texts::memory.view() : fatal_texts::keyboard.view());
        errno = failed_with;
        std::perror(memory ? "malloc" : "gets");
    }
    double_pause();
    std::exit(1);
}

void fatal_message(std::string_view message) {
    write_message(message);
    double_pause();
    std::exit(1);
}

void *checked_allocation(void *block, char *&last) {
    last = static_cast<char *>(block);
    if (block == nullptr) fatal_error(failure::memory);
    return block;
}

}  // namespace toolkit::detail
