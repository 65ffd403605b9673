// SPDX-License-Identifier: MIT
// Test seams over the toolkit's platform calls (detail/platform/platform_calls.hpp):
// the test programs that link the object library toolkit_test_seams get
// these objects' versions of the calls, which follow the switches below,
// instead of the library's own.  Never part of the shipped library; a test
// (test_seams_test.sh) fails if one of these names turns up there.
#pragma once

#include <cstddef>

struct timeval;

namespace testsupport::seams {

using clock_reader = int (*)(struct timeval *tv);    // like gettimeofday(tv, nullptr)
using rand_source = int (*)();                       // 0..2147483647, like rand()
using work_allocator = void *(*)(std::size_t size);  // like malloc

// Each call goes to the function given; nullptr puts the platform's own
// call back (the state every test program starts in).
void set_clock_reader(clock_reader reader) noexcept;
void set_rand_source(rand_source source) noexcept;
void set_iconv_work_allocator(work_allocator allocator) noexcept;

}  // namespace testsupport::seams
