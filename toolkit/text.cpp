// Text handling: display conversion of Latin-1 texts.
//
// Display rule, byte by byte (unsigned values):
//   00..7F           copied
//   C3               copied with the byte that follows it, whatever it is:
//                    text already in UTF-8 passes through unchanged
//   80..DF (not C3)  copied (upper-case Latin-1 letters stay as they are)
//   E0..FF           C3, then the byte minus 0x40 (the lower-case letters)
// A converted text is at most twice as long as its source.

#include "toolkit.h"
#include "detail/latin1.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

char chfunc[TOOLKIT_CHFUNC_SIZE];

namespace {
constexpr std::size_t acc_work_size = 4096;     // acc's own work buffer
constexpr std::size_t putsacc_work_size = 512;  // putsacc's copy of the message
}  // namespace

namespace toolkit::detail {

std::size_t latin1_to_display(std::string_view src, std::span<char> dst) noexcept {
    const std::size_t room = dst.size() - 1;  // keep one byte for the terminator
    std::size_t j = 0;
    for (std::size_t i = 0; i < src.size(); ++i) {
        const auto b = static_cast<unsigned char>(src[i]);
        if (b == 0xC3) {
            // A lone C3 at the end pairs with the terminator: the text ends there.
            if (i + 1 == src.size()) {
                if (j + 1 > room) break;
                dst[j++] = src[i];
                break;
            }
            if (j + 2 > room) break;
            dst[j++] = src[i];
            dst[j++] = src[++i];
        } else if (b >= 0xE0) {
            if (j + 2 > room) break;
            dst[j++] = static_cast<char>(0xC3);
            dst[j++] = static_cast<char>(b - 0x40);
        } else {
            if (j + 1 > room) break;
            dst[j++] = src[i];
        }
    }
    dst[j] = '\0';
    return j;
}

}  // namespace toolkit::detail

extern "C" char *linux_acc(const char *src, char *dst) {
    // The caller gives room for the whole conversion: twice the source plus one.
    const std::string_view text{src};
    toolkit::detail::latin1_to_display(text, std::span<char>{dst, 2 * text.size() + 1});
    return dst;
}

extern "C" char *acc(const char *src, char *dest) {
    // Through a work buffer of its own, so src and dest may be one buffer.
    std::array<char, acc_work_size> work{};
    const std::size_t n = toolkit::detail::latin1_to_display(src, work);
    std::memcpy(dest, work.data(), n + 1);
    return dest;
}

extern "C" void putsacc(const char *msg) {
    // Messages are cut at 511 bytes, the size of the work copy.
    std::array<char, putsacc_work_size> work{};
    const std::string_view text{msg};
    const std::size_t n = std::min(text.size(), work.size() - 1);
    std::memcpy(work.data(), text.data(), n);
    work[n] = '\0';
    std::fputs(acc(work.data(), chfunc), stdout);
}

extern "C" char *invers_acc(const char *, char *dest) { return dest; }
