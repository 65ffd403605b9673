// SPDX-License-Identifier: MIT
// The Windows side of the platform layer (declared in
// win_posix/platform_system.hpp): the POSIX calls the toolkit makes, over
// the console API and the C runtime, and a small character set converter
// over the system's code page tables.  Built only for Windows.

#include "detail/platform/win_api.hpp"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "detail/platform/platform.hpp"

namespace {

// ---------------------------------------------------------------------------
// Consoles.
// ---------------------------------------------------------------------------

// The handle behind fd when it is a console, else nullptr.  GetConsoleMode
// succeeds on console handles only, which is what tells a console from the
// NUL device (both are character devices to the C runtime).
HANDLE console_of(int fd, DWORD &mode) {
    const std::intptr_t os = _get_osfhandle(fd);
    if (os == -1) return nullptr;
    const auto handle = reinterpret_cast<HANDLE>(os);
    return GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// An input console (keyboard) rather than a screen buffer: only input
// handles have an event queue.
bool is_input_console(HANDLE handle) {
    DWORD events = 0;
    return GetNumberOfConsoleInputEvents(handle, &events) != 0;
}

// The runtime's translation mode of fd (_O_TEXT or _O_BINARY), read by
// setting it and putting it back; 0 when fd is not open.
int translation_mode(int fd) {
    const int mode = _setmode(fd, _O_BINARY);
    if (mode != -1) _setmode(fd, mode);
    return mode == -1 ? 0 : mode;
}

// ---------------------------------------------------------------------------
// Character sets.
// ---------------------------------------------------------------------------

struct converter {
    UINT from;
    UINT to;
};

// Names compared without case, "-", "_" or blanks: UTF-8, utf8 and UTF_8
// are one set.
UINT code_page_of(std::string_view name) {
    std::string key;
    for (const char c : name) {
        if (c == '-' || c == '_' || c == ' ') continue;
        key.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    }
    struct entry {
        std::string_view name;
        UINT code_page;
    };
    static constexpr std::array<entry, 14> sets{{
        {"UTF8", CP_UTF8},
        {"ISO88591", 28591},
        {"LATIN1", 28591},
        {"L1", 28591},
        {"ISO885915", 28605},
        {"LATIN9", 28605},
        {"CP1252", 1252},
        {"WINDOWS1252", 1252},
        {"ASCII", 20127},
        {"USASCII", 20127},
        {"CP437", 437},
        {"IBM437", 437},
        {"CP850", 850},
        {"IBM850", 850},
    }};
    const auto *it = std::find_if(sets.begin(), sets.end(), [&](const entry &e) { return e.name == key; });
    return it == sets.end() ? 0 : it->code_page;
}

}  // namespace

// ---------------------------------------------------------------------------
// Terminal settings.
// ---------------------------------------------------------------------------

int tcgetattr(int fd, struct termios *settings) {
    DWORD mode = 0;
    if (console_of(fd, mode) == nullptr) {
        errno = ENOTTY;
        return -1;
    }
    *settings = termios{};
    settings->console_mode_ = mode;
    settings->translation_mode_ = translation_mode(fd);
    if (mode & ENABLE_ECHO_INPUT) settings->c_lflag |= ECHO;
    if (mode & ENABLE_LINE_INPUT) settings->c_lflag |= ICANON | IEXTEN;
    if (mode & ENABLE_PROCESSED_INPUT) {
        settings->c_lflag |= ISIG;
        settings->c_iflag |= BRKINT;
    }
    if (settings->translation_mode_ == _O_TEXT) {
        settings->c_iflag |= ICRNL;
        settings->c_oflag |= OPOST | ONLCR;
    }
    settings->c_cflag = CS8;
    settings->c_cc[VINTR] = 3;
    settings->c_cc[VEOF] = 26;
    settings->c_cc[VERASE] = 8;
    settings->c_cc[VMIN] = 1;
    settings->c_cc[VTIME] = 0;
    return 0;
}

int tcsetattr(int fd, int action, const struct termios *settings) {
    (void)action;  // a console takes every change at once
    DWORD current = 0;
    const HANDLE handle = console_of(fd, current);
    if (handle == nullptr) {
        errno = ENOTTY;
        return -1;
    }
    // A screen buffer has none of the input switches: its mode goes back as
    // it was found.
    if (!is_input_console(handle)) {
        if (settings->console_mode_ != 0 && !SetConsoleMode(handle, settings->console_mode_)) {
            errno = EINVAL;
            return -1;
        }
        return 0;
    }
    const bool canonical = (settings->c_lflag & ICANON) != 0;
    DWORD mode =
        settings->console_mode_ & ~static_cast<DWORD>(ENABLE_ECHO_INPUT | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
    if (canonical) mode |= ENABLE_LINE_INPUT;
    // A console echoes only in line input.
    if (canonical && (settings->c_lflag & ECHO) != 0) mode |= ENABLE_ECHO_INPUT;
    if ((settings->c_lflag & ISIG) != 0) mode |= ENABLE_PROCESSED_INPUT;
    // Raw reads get the keys as a terminal sends them: arrows, Home, End
    // and Delete as escape sequences.  Older consoles lack that switch; the
    // keys then arrive without their sequences, and the rest still works.
    if (!canonical) mode |= ENABLE_VIRTUAL_TERMINAL_INPUT;
    if (!SetConsoleMode(handle, mode)) {
        mode &= ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_INPUT);
        if (!SetConsoleMode(handle, mode)) {
            errno = EINVAL;
            return -1;
        }
    }
    // The runtime's text mode turns CR LF into LF, holds a CR back until it
    // has read the next byte (so a raw Enter would wait for a second key)
    // and ends input at Ctrl-Z: raw reads go through binary mode.
    const int translation = canonical ? settings->translation_mode_ : _O_BINARY;
    if (translation != 0) _setmode(fd, translation);
    return 0;
}

void cfmakeraw(struct termios *settings) {
    settings->c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    settings->c_oflag &= ~OPOST;
    settings->c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings->c_cflag &= ~(CSIZE | PARENB);
    settings->c_cflag |= CS8;
    settings->c_cc[VMIN] = 1;
    settings->c_cc[VTIME] = 0;
}

// ---------------------------------------------------------------------------
// Descriptors and clock.
// ---------------------------------------------------------------------------

ssize_t toolkit_win_write(int fd, const void *data, std::size_t count) {
    const auto n = static_cast<unsigned int>(std::min<std::size_t>(count, INT_MAX));
    return _write(fd, data, n);
}

int toolkit_win_gettimeofday(struct timeval *tv, void *zone) {
    (void)zone;
    // 100-nanosecond steps since 1601-01-01, the file time origin.
    constexpr std::uint64_t steps_to_1970 = 116444736000000000ULL;
    constexpr std::uint64_t steps_per_second = 10000000ULL;
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    const std::uint64_t steps =
        ((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime) - steps_to_1970;
    tv->tv_sec = static_cast<long>(steps / steps_per_second);
    tv->tv_usec = static_cast<long>((steps % steps_per_second) / 10);
    return 0;
}

// ---------------------------------------------------------------------------
// Character set conversion.
// ---------------------------------------------------------------------------

iconv_t iconv_open(const char *to, const char *from) {
    const UINT to_page = code_page_of(to);
    const UINT from_page = code_page_of(from);
    if (to_page == 0 || from_page == 0) {
        errno = EINVAL;
        return reinterpret_cast<iconv_t>(-1);
    }
    return new converter{from_page, to_page};
}

int iconv_close(iconv_t cd) {
    delete static_cast<converter *>(cd);
    return 0;
}

std::size_t iconv(iconv_t cd, char **in, std::size_t *inleft, char **out, std::size_t *outleft) {
    constexpr auto failed = static_cast<std::size_t>(-1);
    // No set here has a shift state: the flushing call has nothing to do.
    if (in == nullptr || *in == nullptr || *inleft == 0) return 0;
    if (*inleft > INT_MAX) {
        errno = E2BIG;
        return failed;
    }
    const auto &cv = *static_cast<const converter *>(cd);
    const int in_size = static_cast<int>(*inleft);

    const int wide_size = MultiByteToWideChar(cv.from, MB_ERR_INVALID_CHARS, *in, in_size, nullptr, 0);
    if (wide_size == 0) {
        errno = EILSEQ;
        return failed;
    }
    std::vector<wchar_t> wide(static_cast<std::size_t>(wide_size));
    MultiByteToWideChar(cv.from, MB_ERR_INVALID_CHARS, *in, in_size, wide.data(), wide_size);

    // A character the target lacks fails rather than becoming '?'.
    const bool to_utf8 = cv.to == CP_UTF8;
    const DWORD flags = to_utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL lossy = FALSE;
    BOOL *lossy_out = to_utf8 ? nullptr : &lossy;
    const int size = WideCharToMultiByte(cv.to, flags, wide.data(), wide_size, nullptr, 0, nullptr, lossy_out);
    if (size == 0 || lossy) {
        errno = EILSEQ;
        return failed;
    }
    if (static_cast<std::size_t>(size) > *outleft) {
        errno = E2BIG;
        return failed;
    }
    WideCharToMultiByte(cv.to, flags, wide.data(), wide_size, *out, size, nullptr, nullptr);
    *in += *inleft;
    *inleft = 0;
    *out += size;
    *outleft -= static_cast<std::size_t>(size);
    return 0;
}

// ---------------------------------------------------------------------------
// The generator.
// ---------------------------------------------------------------------------

namespace {

// Additive feedback over 31 words: each new word is the sum (modulo 2^32)
// of the words 31 and 3 places back, and a result is a new word without its
// lowest bit.  The 31 first words come from the seed through the
// multiplicative generator x -> 16807 x mod (2^31 - 1), and the first 310
// results are thrown away, as the GNU C library does: the same seed gives
// the same values there and here.
class additive_generator {
public:
    explicit additive_generator(unsigned seed) noexcept { reseed(seed); }

    void reseed(unsigned seed) noexcept {
        // Seed 0 would leave the congruential start at 0 for ever.
        std::int64_t word = static_cast<std::int32_t>(seed == 0 ? 1U : seed);
        words_[0] = static_cast<std::uint32_t>(word);
        for (std::size_t i = 1; i < words_.size(); ++i) {
            // 16807 * word mod (2^31 - 1) without overflow (Schrage); the
            // division truncates toward zero for a negative first word.
            const std::int64_t hi = word / 127773;
            const std::int64_t lo = word % 127773;
            word = 16807 * lo - 2836 * hi;
            if (word < 0) word += 2147483647;
            words_[i] = static_cast<std::uint32_t>(word);
        }
        front_ = separation;
        rear_ = 0;
        for (int i = 0; i < discarded; ++i) (void)next();
    }

    int next() noexcept {
        words_[front_] += words_[rear_];
        const auto result = static_cast<int>(words_[front_] >> 1);
        front_ = (front_ + 1) % words_.size();
        rear_ = (rear_ + 1) % words_.size();
        return result;
    }

private:
    static constexpr std::size_t separation = 3;
    static constexpr int discarded = 310;
    std::array<std::uint32_t, 31> words_{};
    std::size_t front_ = separation;
    std::size_t rear_ = 0;
};

// Seed 1 until srand, as the C library.
additive_generator generator{1};

}  // namespace

namespace toolkit::detail {

int platform_rand() noexcept { return generator.next(); }

void platform_srand(unsigned seed) noexcept { generator.reseed(seed); }

}  // namespace toolkit::detail
