// SPDX-License-Identifier: MIT
// The fatal path: the one way the toolkit ends a program on a failure it
// cannot carry on from (no memory, no keyboard, a full index table).  The
// text unit's allocations and overflow, the entry unit's failed keyboard
// read and the console unit's Erreur all end here, so none of them calls
// another unit to stop.  Not part of the installed interface.
#pragma once

#include <string_view>

namespace toolkit::detail {

enum class failure {
    memory,    // an allocation failed: the memory message, label "malloc"
    keyboard,  // a keyboard read failed: the keyboard message, label "gets"
    unnamed,   // no message and no system error text: the pause alone
};

// "..." on standard output, then two characters read from standard input,
// both discarded (at the end of input both reads return at once).  DPause.
void double_pause();

// Ends the process with status 1: the failure's French message on standard
// output (through the display conversion), the system's text for errno as
// the failing call left it, after the failure's label, on standard error,
// then the double pause.
[[noreturn]] void fatal_error(failure kind);

// Ends the process with status 1 after message (Latin-1, through the display
// conversion, at most 511 bytes) and the double pause.
[[noreturn]] void fatal_message(std::string_view message);

// The allocation check: stores block, the result of malloc, calloc or
// realloc, in last (the operations hand their ER, which the toolkit writes
// nowhere else) and ends the process through fatal_error(failure::memory)
// when it is null.  Returns block, which is then never null.
void *checked_allocation(void *block, char *&last);

}  // namespace toolkit::detail
