// SPDX-License-Identifier: MIT
// The entry line: the one size that the editor's line, the callers' buffers
// of the entry operations and each history slot share, and the bounded copy
// that keeps every one of them terminated inside its 255 bytes.
#pragma once

#include "toolkit.h"

#include <cstddef>
#include <cstring>

namespace toolkit::detail {

inline constexpr std::size_t line_size = TOOLKIT_LIGNE_SIZE;  // 254 characters and the terminator
inline constexpr std::size_t line_max = line_size - 1;

// Copies at most line_max characters of src (null counts as empty) into
// dst, which holds line_size bytes, and terminates it.  Returns the length
// copied.
inline std::size_t copy_line(char *dst, const char *src) noexcept {
    const std::size_t n = src == nullptr ? 0 : strnlen(src, line_max);
    if (n > 0) std::memmove(dst, src, n);
    dst[n] = '\0';
    return n;
}

}  // namespace toolkit::detail
