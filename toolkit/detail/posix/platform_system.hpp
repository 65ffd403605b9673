// SPDX-License-Identifier: MIT
// The platform layer on POSIX systems (included through detail/platform/platform.hpp;
// this folder is on the include path of those builds only): the system's
// own terminal, descriptor and clock headers, and the C library's generator.
#pragma once

#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace toolkit::detail {
// The C library's generator: values from 0 to 2147483647.
inline int platform_rand() noexcept { return std::rand(); }
inline void platform_srand(unsigned seed) noexcept { std::srand(seed); }
}  // namespace toolkit::detail
