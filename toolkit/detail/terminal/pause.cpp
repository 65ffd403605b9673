// SPDX-License-Identifier: MIT
// The pauses (declared in pause.hpp).

#include "detail/terminal/pause.hpp"

#include "detail/fault/system_error.hpp"

#include <cstdio>

namespace toolkit::detail {

int pause_once() {
    std::fputs("...", stdout);
    flush_stdout();  // the prompt must be on screen before the read waits
    return std::getchar();
}

int pause_for_enter() {
    std::fputs("...", stdout);
    flush_stdout();  // the prompt must be on screen before the read waits
    // Enter as the terminal gives it in its ordinary settings (a line feed)
    // or as it came while the terminal was raw (a carriage return, from a
    // paste or keys typed ahead during an entry).  What follows that Enter
    // is not read: it is the start of the next entry.
    const int first = std::getchar();
    for (int c = first; c != EOF && c != '\n' && c != '\r';) c = std::getchar();
    return first;
}

}  // namespace toolkit::detail
