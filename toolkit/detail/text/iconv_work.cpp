// SPDX-License-Identifier: MIT
// The allocation of exp_iconv's work area, alone in its object
// (platform_calls.hpp).

#include "detail/platform/platform_calls.hpp"

#include <cstdlib>

void *toolkit::detail::allocate_iconv_work(std::size_t size) noexcept { return std::malloc(size); }
