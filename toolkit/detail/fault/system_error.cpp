// SPDX-License-Identifier: MIT
// The French texts of the system's error numbers and the check of standard
// output (declared in system_error.hpp).

#include "detail/fault/system_error.hpp"

#include "detail/platform/descriptors.hpp"

#include "detail/fault/system_error_texts.hpp"

#include "detail/text/latin1.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstddef>
#include <iterator>

#if defined(__GLIBC__)
#include <errno.h>  // program_invocation_short_name
#endif

namespace toolkit::detail {

namespace {
namespace texts = system_error_texts;
}  // namespace

// Every text leaves room for its terminator in the caller's room.
static_assert(std::all_of(std::begin(texts::errors), std::end(texts::errors),
                          [](const texts::error_entry &e) { return e.text.size() < error_text_size; }));

std::string_view error_text(int number, std::span<char, error_text_size> room) noexcept {
    for (const auto &e : texts::errors)
        if (e.number == number) return e.text;
    const std::string_view head = texts::generic;
    std::copy(head.begin(), head.end(), room.begin());
    const int n = std::snprintf(room.data() + head.size(), room.size() - head.size(), " %d", number);
    return {room.data(), head.size() + static_cast<std::size_t>(n > 0 ? n : 0)};
}

namespace {

// The error number of the first failed flush of standard output by the
// toolkit; written by flush_stdout only.
int first_output_error = 0;

}  // namespace

void flush_stdout() noexcept {
    const int saved = errno;
    errno = 0;
    if (std::fflush(stdout) != 0 && first_output_error == 0) first_output_error = errno != 0 ? errno : EIO;
    errno = saved;
}

int output_failure() noexcept {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int flush_errno = errno;
    if (flushed && std::ferror(stdout) == 0) return 0;
    if (!flushed && flush_errno != 0) return flush_errno;
    // An earlier write failed and its data is gone: its number, as noted
    // or as the descriptor still shows it; EIO when nothing tells.
    if (first_output_error != 0) return first_output_error;
    if (const int why = descriptor_failure(fileno(stdout)); why != 0) return why;
    return EIO;
}

int finish_output(std::string_view program) noexcept {
    const int failed = output_failure();
    if (failed == 0) return 0;
    // Room for a program name cut at 200 bytes, the words and the longest
    // error text; no allocation on this path.
    std::array<char, 512> message{};
    std::size_t used = 0;
    const auto append = [&](std::string_view part) {
        part = part.substr(0, std::min(part.size(), message.size() - 1 - used));
        std::copy(part.begin(), part.end(), message.begin() + static_cast<std::ptrdiff_t>(used));
        used += part.size();
    };
    if (!program.empty()) {
        append(program.substr(0, 200));
        append(" : ");
    }
    append(texts::cannot_write);
    std::array<char, error_text_size> room{};
    append(error_text(failed, room));
    append("\n");
    std::array<char, 2 * 512> shown{};
    const std::size_t n = latin1_to_display({message.data(), used}, shown);
    // Said once; nothing comes of a failure here.
    (void)std::fwrite(shown.data(), 1, n, stderr);
    (void)std::fflush(stderr);
    return 1;
}

std::string_view own_program_name() noexcept {
#if defined(__GLIBC__)
    return program_invocation_short_name != nullptr ? program_invocation_short_name : "";
#else
    return {};
#endif
}

}  // namespace toolkit::detail
