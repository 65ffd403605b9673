// SPDX-License-Identifier: MIT
// Fuzzes the stream line readers: getsdyn until the stream is exhausted
// (its texts, rejoined with the stop characters, must give the input back),
// and getsfix with fclean over the same bytes as standard input.  Input: one
// byte for the stop character (0: line feed), one for getsfix's size, the
// stream's bytes.
#include "toolkit.h"
#include "detail/text/text_lines.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail() { std::abort(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 3) return 0;
    const char stop = static_cast<char>(data[0]);
    const int fix_size = data[1] % 64;
    std::vector<char> bytes(data + 2, data + size);
    const char stop_char = stop == 0 ? '\n' : stop;

    // getsdyn: one record per stop character, and one more for the rest.
    std::FILE *f = fmemopen(bytes.data(), bytes.size(), "r");
    if (f == nullptr) return 0;
    std::size_t records = 0;
    std::size_t start = 0;
    for (;;) {
        char *last = nullptr;
        const auto line = toolkit::detail::read_dyn_line(f, stop, last);
        if (line.text == nullptr || line.size % 100 != 0 || last != line.text) fail();
        const std::size_t len = std::strlen(line.text);
        if (len + 1 > line.size) fail();
        // The record as read: up to the next stop character or the end.
        std::size_t end = start;
        while (end < bytes.size() && bytes[end] != stop_char) ++end;
        std::string record(bytes.data() + start, end - start);
        if (!record.empty() && record.back() == '\n') record.pop_back();
        if (std::string(record.c_str()) != line.text) fail();  // a NUL byte ends the C text
        std::free(line.text);
        ++records;
        if (end >= bytes.size()) break;
        start = end + 1;
    }
    // Past the end, a read returns an empty text at once.
    char *past = getsdyn(nullptr, f, stop);
    if (past == nullptr || past[0] != '\0') fail();
    std::free(past);
    std::fclose(f);
    if (records == 0) fail();

    // getsfix over the same bytes as standard input: stays within its size,
    // always leaves a terminated text, and fclean/fpurge end.
    std::FILE *in = fmemopen(bytes.data(), bytes.size(), "r");
    if (in == nullptr) return 0;
    std::FILE *const saved = stdin;
    stdin = in;
    std::vector<char> buf(static_cast<std::size_t>(fix_size) + 16, '#');
    if (fix_size > 0) buf[0] = '\0';
    for (int k = 0; k < 4; ++k) {
        getsfix(buf.data(), fix_size);
        for (std::size_t i = static_cast<std::size_t>(fix_size); i < buf.size(); ++i)
            if (buf[i] != '#') fail();
        if (fix_size > 0 && std::memchr(buf.data(), '\0', static_cast<std::size_t>(fix_size)) == nullptr) fail();
    }
    stdin = saved;
    std::fclose(in);
    return 0;
}
