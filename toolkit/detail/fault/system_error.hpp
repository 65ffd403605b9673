// SPDX-License-Identifier: MIT
// The French words for the system's error numbers, and the check of what a
// program wrote to its standard output.  The console unit's message_errno
// and fin_sortie are thin adapters over this piece; the entry unit's quit
// key ends through it too, so every tool says a lost output the same way.
// Not part of the installed interface.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace toolkit::detail {

inline constexpr std::size_t error_text_size = 64;

// The French text for error number `number`, in Latin-1 like every text of
// the toolkit, lower case, without a final full stop.  A static text for
// the numbers of the table in system_error_texts.hpp; for any other number the
// generic text with the number, written into `room`, which then holds it.
std::string_view error_text(int number, std::span<char, error_text_size> room) noexcept;

// Flushes standard output where the toolkit must (a prompt before a read
// waits), noting the error number of a failure: the check at the end can
// then name it, though the data that failed is gone by then.
void flush_stdout() noexcept;

// Flushes standard output and tells whether everything written to it got
// out: 0 when it did, otherwise the error number of the failure (EIO when
// the system gave none).  A write that failed earlier counts, even when the
// flush itself has nothing left to send.
int output_failure() noexcept;

// The check above, said: when standard output lost something, writes
// "PROGRAM : écriture impossible sur la sortie : TEXT\n" on standard
// error (converted for display; "PROGRAM : " left out when program is
// empty) and returns 1; otherwise returns 0.  What becomes of that message
// changes nothing: a closed or full standard error is no failure of the
// program's own output.
int finish_output(std::string_view program) noexcept;

// The short name this process was started under, where the C library
// keeps it; empty elsewhere.
std::string_view own_program_name() noexcept;

}  // namespace toolkit::detail
