// SPDX-License-Identifier: MIT
// Line reading from streams: fpurge, fclean, getsfix (through a driver
// program, since it reads standard input), getsdyn and tabch_dyn.
#include "toolkit.h"
#include "detail/text/text_lines.hpp"
#include "process.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::bin_path;
using testsupport::run_piped;

struct file_closer {
    void operator()(std::FILE *f) const noexcept { std::fclose(f); }
};
using stream = std::unique_ptr<std::FILE, file_closer>;

// A stream holding exactly these bytes (NUL bytes included).
stream stream_of(const std::string &bytes) {
    stream f{std::tmpfile()};
    std::fwrite(bytes.data(), 1, bytes.size(), f.get());
    std::rewind(f.get());
    return f;
}

std::string rest_of(std::FILE *f) {
    std::string s;
    for (int c; (c = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(c));
    return s;
}

TEST(text_lines, fpurge_and_fclean_discard_up_to_the_line_feed) {
    struct purge_case {
        std::string what;
        bool with_text;  // fclean with text, or fpurge alone
        std::string text, input;
        int result;
        std::string text_after, rest;
    };
    const std::vector<purge_case> cases{
        {"fpurge stops after the line feed", false, "", "abc\ndef", 0, "", "def"},
        {"fpurge at the end of the stream", false, "", "abc", -1, "", ""},
        {"fpurge on an empty stream", false, "", "", -1, "", ""},
        {"fclean cuts the text at its line feed, stream untouched", true, "ab\ncd\n", "next\n", 0, "ab", "next\n"},
        {"fclean without line feed discards the line", true, "ab", "rest\nnext\n", 0, "ab", "next\n"},
        {"fclean without line feed at the end of the stream", true, "ab", "", -1, "ab", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto f = stream_of(c.input);
        std::vector<char> text(c.text.begin(), c.text.end());
        text.push_back('\0');
        EXPECT_EQ(c.with_text ? fclean(text.data(), f.get()) : fpurge(f.get()), c.result);
        if (c.with_text) {
            EXPECT_EQ(std::string(text.data()), c.text_after);
        }
        EXPECT_EQ(rest_of(f.get()), c.rest);
    }
}

TEST(text_lines, getsfix_reads_a_bounded_line_and_discards_the_overflow) {
    struct fix_case {
        std::string what, input;
        std::vector<std::string> sizes;
        std::string out;
    };
    const std::vector<fix_case> cases{
        {"a short line", "abc\nnext\n", {"10"}, "[abc]\nrest[next\n]\n"},
        {"an over-long line", "abcdef\nnext\n", {"4"}, "[abc]\nrest[next\n]\n"},
        {"the line feed alone did not fit", "abc\nnext\n", {"4"}, "[abc]\nrest[next\n]\n"},
        {"two lines in a row", "one\ntwo\nthree\n", {"10", "10"}, "[one]\n[two]\nrest[three\n]\n"},
        {"an empty line", "\nnext\n", {"10"}, "[]\nrest[next\n]\n"},
        {"a last line without line feed", "abc", {"10"}, "[abc]\nrest[]\n"},
        {"input at its end keeps the buffer", "", {"10"}, "[prev]\nrest[]\n"},
        {"room for the terminator only", "abc\nnext\n", {"1"}, "[]\nrest[next\n]\n"},
        // A NUL byte inside the line must not hide its line feed: the next
        // line stays for the next read.
        {"a NUL byte in the line", std::string("a\0b\nnext\n", 9), {"10"}, "[a]\nrest[next\n]\n"},
        {"a carriage return stays", "abc\r\nnext\n", {"10"}, "[abc\r]\nrest[next\n]\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> argv{bin_path("text_lines_driver")};
        argv.insert(argv.end(), c.sizes.begin(), c.sizes.end());
        const auto r = run_piped(argv, c.input, {}, testsupport::millis{5000});
        EXPECT_TRUE(r.status.ok(0)) << testsupport::describe(r.status);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(text_lines, getsdyn_grows_by_hundreds_and_ends_at_stop_or_stream_end) {
    struct dyn_case {
        std::string what, input;
        char stop;
        std::vector<std::string> texts;  // successive reads
        std::vector<std::size_t> sizes;
    };
    const std::string l250(250, 'x');
    const std::vector<dyn_case> cases{
        // clang-format off
        {"a line", "hello\n", 0, {"hello"}, {200}},
        {"an empty line", "\n", 0, {""}, {200}},
        {"250 characters", l250 + "\n", 0, {l250}, {400}},
        {"exactly 100 characters", std::string(100, 'y') + "\n", 0, {std::string(100, 'y')}, {200}},
        {"101 characters", std::string(101, 'y') + "\n", 0, {std::string(101, 'y')}, {300}},
        {"the line feed before the stop goes", "12\n;", ';', {"12"}, {200}},
        {"a line feed inside the record stays", "1\n2;", ';', {"1\n2"}, {200}},
        {"a carriage return stays", "abc\r\n", 0, {"abc\r"}, {200}},
        {"a stop character above 0x7F", "ab\xe9" "cd\xe9", '\xe9', {"ab", "cd"}, {200, 200}},
        {"a byte 0xFF is not the end of the stream", "a\xff" "b\n", 0, {"a\xff" "b"}, {200}},
        // The end of the stream ends the text: the last line is kept and a
        // read past the end returns an empty text at once.
        {"a last line without line feed", "one\nlast", 0, {"one", "last", ""}, {200, 200, 200}},
        {"a read past the end", "", 0, {"", ""}, {200, 200}},
        {"a record cut by the end of the stream", "1;2\n", ';', {"1", "2"}, {200, 200}},
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto f = stream_of(c.input);
        for (std::size_t k = 0; k < c.texts.size(); ++k) {
            SCOPED_TRACE("read " + std::to_string(k + 1));
            char *last = nullptr;
            const auto line = toolkit::detail::read_dyn_line(f.get(), c.stop, last);
            ASSERT_NE(line.text, nullptr);
            EXPECT_EQ(last, line.text);  // the final block, kept by the allocation check
            EXPECT_EQ(std::string(line.text), c.texts[k]);
            EXPECT_EQ(line.size, c.sizes[k]);
            std::free(line.text);
        }
    }
}

TEST(text_lines, getsdyn_and_tabch_dyn_return_caller_owned_texts) {
    const auto f = stream_of("first\nsecond\n");
    char *line = getsdyn(nullptr, f.get(), 0);
    EXPECT_STREQ(line, "first");
    std::free(line);

    char keep[] = "before";
    char *table[5] = {keep, keep, keep, keep, keep};
    char *got = tabch_dyn(table, 3, f.get(), 0);
    EXPECT_EQ(got, table[3]);
    EXPECT_STREQ(table[3], "second");
    for (int k : {0, 1, 2, 4}) EXPECT_EQ(table[k], keep);
    std::free(table[3]);
}

// A tool checks ER (through Erreur) after the toolkit allocated for it: the
// line readers leave there the block they return, and the UTF-8 conversion
// the work copy it made (freed since, but not null).
TEST(text_lines, line_readers_and_utf8_conversion_leave_their_block_in_er) {
    const auto f = stream_of(std::string(250, 'x') + "\nnext\n");
    ER = nullptr;
    char *line = getsdyn(nullptr, f.get(), 0);
    EXPECT_EQ(ER, line);
    std::free(line);

    char *table[1] = {nullptr};
    ER = nullptr;
    tabch_dyn(table, 0, f.get(), 0);
    EXPECT_EQ(ER, table[0]);
    std::free(table[0]);

    char text[] = "\xc3\xa9t\xc3\xa9";
    ER = nullptr;
    linux_utf_to_iso(text, text);
    EXPECT_NE(ER, nullptr);
    EXPECT_NE(ER, text);
    ER = nullptr;
}

}  // namespace
