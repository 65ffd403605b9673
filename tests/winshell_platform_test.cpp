// SPDX-License-Identifier: MIT
// The Windows platform layer that the toolkit's POSIX code stands on
// (Windows build, run under Wine): terminal settings that fail cleanly
// without a console, the clock, writes, and the character set converter
// behind exp_iconv.

#include "toolkit.h"
#include "detail/platform/platform.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <process.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(win_platform, terminal_settings_fail_cleanly_without_a_console) {
    // Under ctest standard input is no console: the key reader's calls fail
    // and change nothing, so reads are ordinary stream reads.
    const int fd = _open("NUL", _O_RDONLY);
    ASSERT_GE(fd, 0);
    struct termios settings;
    // Filling the struct with 0x5A bytes lets the memcmp below catch any write a failing tcgetattr
    // makes; a zeroed struct would hide a write of zeros.
    std::memset(&settings, 0x5A, sizeof settings);
    const struct termios before = settings;
    errno = 0;
    // The NUL device opens fine but is no console, so the call must fail with ENOTTY rather than
    // report made-up settings.
    EXPECT_EQ(tcgetattr(fd, &settings), -1);
    EXPECT_EQ(errno, ENOTTY);
    EXPECT_EQ(std::memcmp(&settings, &before, sizeof settings), 0);
    // The untouched 0x5A settings are passed back, and tcsetattr must refuse them in the same way.
    EXPECT_EQ(tcsetattr(fd, TCSANOW, &settings), -1);
    _close(fd);
}

TEST(win_platform, cfmakeraw_clears_line_input_echo_and_signals) {
    struct termios settings {};
    // The flags a cooked terminal would have, so the test sees them cleared rather than never set.
    settings.c_lflag = ECHO | ICANON | ISIG | IEXTEN;
    settings.c_iflag = ICRNL | IXON;
    cfmakeraw(&settings);
    EXPECT_EQ(settings.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(settings.c_iflag & (ICRNL | IXON), 0u);
    // VMIN 1 with VTIME 0 makes a read wait for one key, with no timeout.
    EXPECT_EQ(settings.c_cc[VMIN], 1);
    EXPECT_EQ(settings.c_cc[VTIME], 0);
}

TEST(win_platform, clock_to_the_microsecond) {
    struct timeval tv {};
    ASSERT_EQ(gettimeofday(&tv, nullptr), 0);
    EXPECT_GE(tv.tv_usec, 0);
    EXPECT_LT(tv.tv_usec, 1000000);
    // tv_sec must match time() within 5 seconds, which also covers a second boundary crossed
    // between the two calls.
    EXPECT_LE(std::labs(static_cast<long>(std::time(nullptr)) - tv.tv_sec), 5L);
}

TEST(win_platform, write_takes_a_size_t_count) {
    const fs::path path = fs::temp_directory_path() / ("winshell_write." + std::to_string(_getpid()) + ".txt");
    // _O_BINARY stops the runtime from turning each \n into CR LF, so the file size equals the
    // byte count.
    const int fd = _open(path.string().c_str(), _O_CREAT | _O_TRUNC | _O_WRONLY | _O_BINARY, 0600);
    ASSERT_GE(fd, 0);
    constexpr std::string_view text = "\nCLOCK ERROR !!!\n";
    // The count is passed as a size_t and the result compared as ssize_t: all 17 bytes must be
    // written.
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    _close(fd);
    EXPECT_EQ(fs::file_size(path), text.size());
    fs::remove(path);
}

// One conversion: the set names in the spellings given to iconv_open, and the errno expected when
// out is empty.
struct iconv_case {
    const char *name;
    const char *from;
    const char *to;
    std::string_view in;
    std::string_view out;  // empty: the conversion must fail
    int error;
};

TEST(win_platform, iconv_converts_all_or_nothing) {
    static constexpr iconv_case cases[] = {
        // clang-format off
        {"UTF-8 to Latin-1", "UTF8", "ISO_8859-1", "\xc3\xa9t\xc3\xa9 \xc3\xa0 No\xc3\xabl", "\xe9t\xe9 \xe0 No\xebl", 0},
        {"Latin-1 to UTF-8", "ISO-8859-1", "UTF-8", "m\xe9moire", "m\xc3\xa9moire", 0},
        {"ASCII unchanged", "utf-8", "latin1", "abc 123", "abc 123", 0},
        {"euro sign has no Latin-1 byte", "UTF-8", "ISO-8859-1", "5 \xe2\x82\xac", "", EILSEQ},
        {"broken UTF-8", "UTF-8", "ISO-8859-1", "a\xc3(b", "", EILSEQ},
        {"lone continuation byte", "UTF-8", "ISO-8859-1", "\xa9", "", EILSEQ},
        {"UTF-8 to CP1252 has the euro", "UTF-8", "CP1252", "5 \xe2\x82\xac", "5 \x80", 0},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const iconv_t cd = iconv_open(c.to, c.from);
        // iconv_open reports a failure as (iconv_t)-1, not as a null handle.
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
        std::string input{c.in};
        // 64 bytes is more than any case needs, so E2BIG cannot arise here.
        std::array<char, 64> output{};
        char *in = input.data();
        std::size_t inleft = input.size();
        char *out = output.data();
        std::size_t outleft = output.size();
        errno = 0;
        // iconv moves in and out forward and lowers both counts by what it used.
        const std::size_t r = iconv(cd, &in, &inleft, &out, &outleft);
        if (c.out.empty()) {
            EXPECT_EQ(r, static_cast<std::size_t>(-1));
            EXPECT_EQ(errno, c.error);
            EXPECT_EQ(inleft, input.size());  // nothing consumed
        } else {
            EXPECT_EQ(r, 0u);
            EXPECT_EQ(inleft, 0u);
            // The bytes written are the buffer size minus what is left: "m\xe9moire" into UTF-8
            // gives 1 + 2 + 5 = 8 bytes, so outleft ends at 56.
            EXPECT_EQ(std::string_view(output.data(), output.size() - outleft), c.out);
            // A call with null input flushes the conversion state; for these sets it must return
            // 0.
            EXPECT_EQ(iconv(cd, nullptr, nullptr, &out, &outleft), 0u);
        }
        iconv_close(cd);
    }
}

TEST(win_platform, iconv_reports_short_output_and_unknown_sets) {
    const iconv_t cd = iconv_open("UTF-8", "ISO-8859-1");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string input = "\xe9\xe9\xe9";
    std::array<char, 5> output{};  // 6 bytes needed
    char *in = input.data();
    std::size_t inleft = input.size();
    char *out = output.data();
    std::size_t outleft = output.size();
    errno = 0;
    // Each é needs 2 bytes in UTF-8, so 5 bytes hold two of them and the third makes the call fail
    // with E2BIG.
    EXPECT_EQ(iconv(cd, &in, &inleft, &out, &outleft), static_cast<std::size_t>(-1));
    EXPECT_EQ(errno, E2BIG);
    iconv_close(cd);

    errno = 0;
    // A set name iconv_open does not know gives (iconv_t)-1 with errno EINVAL.
    EXPECT_EQ(iconv_open("KLINGON", "UTF-8"), reinterpret_cast<iconv_t>(-1));
    EXPECT_EQ(errno, EINVAL);
}

struct seed_case {
    unsigned seed;
    std::array<int, 3> first;  // what the GNU C library's rand gives after srand(seed)
};

TEST(win_platform, generator_gives_the_c_library_sequence) {
    static constexpr seed_case cases[] = {
        // clang-format off
        {1, {1804289383, 846930886, 1681692777}},
        {0, {1804289383, 846930886, 1681692777}},  // seed 0 counts as 1
        {3000000000u, {2058147116, 854483408, 922419988}},  // a negative first word
        {20261212, {618105064, 1616308187, 636744921}},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seed);
        // Each case seeds again before drawing, so the expected values do not depend on the order
        // of the cases.
        toolkit::detail::platform_srand(c.seed);
        for (const int expected : c.first) EXPECT_EQ(toolkit::detail::platform_rand(), expected);
    }
}

TEST(win_platform, dice_draws_cover_every_face) {
    // With the runtime's own rand (at most 32767) every draw was a 1.
    toolkit::detail::platform_srand(12345);
    // 21 slots so that a face value is its own index; slot 0 stays unused.
    std::array<int, 21> seen{};
    // 2000 draws over 20 faces average 100 per face, so a face never seen points at the generator,
    // not at chance.
    for (int i = 0; i < 2000; ++i) {
        const int face = NbAlea1b(20);
        ASSERT_GE(face, 1);
        ASSERT_LE(face, 20);
        ++seen[static_cast<std::size_t>(face)];
    }
    for (int face = 1; face <= 20; ++face) EXPECT_GT(seen[static_cast<std::size_t>(face)], 0) << face;
}

TEST(win_platform, toolkit_conversion_to_latin1_works_on_windows) {
    std::array<char, 64> dest{};
    // The UTF-8 input spans two literals so that the \xab escape does not take the "but" letters
    // into it.
    EXPECT_STREQ(linux_utf_to_iso("d\xc3\xa9"
                                  "but \xc3\xa0 No\xc3\xabl",
                                  dest.data()),
                 "d\xe9"
                 "but \xe0 No\xebl");
}

}  // namespace
