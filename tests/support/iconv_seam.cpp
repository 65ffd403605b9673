// SPDX-License-Identifier: MIT
// The allocation of exp_iconv's work area as test programs see it,
// replaceable through its switch, so that its failure path can be reached.
#include "platform_seams.hpp"

#include "detail/platform/platform_calls.hpp"

#include <cstdlib>

namespace {
testsupport::seams::work_allocator work_override = nullptr;
}  // namespace

void testsupport::seams::set_iconv_work_allocator(work_allocator allocator) noexcept { work_override = allocator; }

void *toolkit::detail::allocate_iconv_work(std::size_t size) noexcept {
    return work_override != nullptr ? work_override(size) : std::malloc(size);
}
