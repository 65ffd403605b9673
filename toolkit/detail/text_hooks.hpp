// SPDX-License-Identifier: MIT
// Internal seam of the text unit, for the tests: replaces the allocation of
// exp_iconv's work area, so that its failure path can be exercised.  Not
// part of the installed interface.
#pragma once

#include <cstddef>

namespace toolkit::detail {

// Allocates like malloc; the block is released with free.
using work_allocator = void *(*)(std::size_t size);

// Pass nullptr to put malloc back.
void set_iconv_work_allocator(work_allocator allocator) noexcept;

}  // namespace toolkit::detail
