// SPDX-License-Identifier: MIT
// The platform calls whose failures and values the tests must choose: the
// clock read and the generator's output (random unit), the allocation of
// exp_iconv's work area (text unit).  Each is defined alone in an object of
// its own (clock_reader.cpp, rand_source.cpp, iconv_work.cpp), so a test
// program that links an object defining the same function before the
// library gets its own version, and the library's object is never pulled
// in.  Nothing else may be defined in those files: a second name there
// would bring the object back and clash.  Not part of the installed
// interface.
#pragma once

#include <cstddef>

struct timeval;

namespace toolkit::detail {

// Reads the time of day like gettimeofday(tv, nullptr): 0 on success.
int read_clock(struct timeval *tv) noexcept;

// The generator's next value, 0..2147483647, like rand().
int next_rand() noexcept;

// Allocates like malloc; the block is released with free.
void *allocate_iconv_work(std::size_t size) noexcept;

}  // namespace toolkit::detail
