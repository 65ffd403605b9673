// SPDX-License-Identifier: MIT
// linux_acc and exp_iconv on 1 MiB of French text, side by side with the
// platform's iconv doing the same conversion on the same bytes, in one run:
//
//   Latin-1 -> UTF-8:  linux_acc           vs iconv ("ISO_8859-1" -> "UTF8")
//   UTF-8 -> UTF-8:    linux_acc           vs iconv ("UTF8" -> "UTF8")
//   UTF-8 -> Latin-1:  exp_iconv           vs iconv ("UTF8" -> "ISO_8859-1")
//
// The UTF-8 -> UTF-8 pair is a tool's text written in UTF-8, with its
// accents, dashes, quotes and ellipses: linux_acc must let it through as it
// is, and iconv checks and copies it.
//
// The text holds ASCII and lower-case accented letters only, where the
// display rule and a real Latin-1 to UTF-8 conversion agree; the setup checks
// that both sides give the same bytes before anything is timed.  The plain
// iconv runs keep their converter open and their output buffer allocated, so
// they time the conversion alone; the "_open" variant also opens and closes
// the converter per call, as exp_iconv does.
#include "toolkit.h"

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t text_size = 1 << 20;

// About one accented letter in twelve bytes, as in the toolkit's messages.
std::string latin1_text() {
    const std::string sentence =
        "Le d\xe9 \xe0 vingt faces roule ; l'\xe9l\xe8ve \xe9"
        "crit sa fiche \xe0 c\xf4t\xe9 "
        "du ma\xeetre, na\xefvement, en r\xeavant d'un tr\xe9sor o\xf9 l'on go\xfbte \xe0 la f\xeate. ";
    std::string s;
    while (s.size() < text_size) s += sentence;
    s.resize(text_size);
    return s;
}

std::string run_iconv(iconv_t cd, const std::string &in, std::vector<char> &out) {
    char *ip = const_cast<char *>(in.data());
    std::size_t il = in.size();
    char *op = out.data();
    std::size_t ol = out.size();
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1)) {
        std::perror("iconv");
        std::abort();
    }
    return {out.data(), out.size() - ol};
}

// The same kind of text as a tool author writes it in UTF-8: two-byte
// letters and three-byte punctuation (dash, apostrophe, ellipsis).
std::string utf8_source_text() {
    const std::string sentence =
        "Le d\xc3\xa9 \xc3\xa0 vingt faces roule \xe2\x80\x94 l\xe2\x80\x99\xc3\xa9l\xc3\xa8ve "
        "\xc3\xa9"
        "crit sa fiche \xc3\xa0 c\xc3\xb4t\xc3\xa9 du ma\xc3\xaetre\xe2\x80\xa6 en "
        "r\xc3\xaavant d\xe2\x80\x99un tr\xc3\xa9sor o\xc3\xb9 l\xe2\x80\x99on go\xc3\xbbte \xc3\xa0 la f\xc3\xaate. ";
    std::string s;
    while (s.size() + sentence.size() <= text_size) s += sentence;  // whole sentences: no cut character
    return s;
}

struct texts {
    std::string latin1 = latin1_text();
    std::string utf8;
    std::string utf8_source = utf8_source_text();
    texts() {
        const iconv_t cd = iconv_open("UTF8", "ISO_8859-1");
        std::vector<char> out(2 * latin1.size());
        utf8 = run_iconv(cd, latin1, out);
        iconv_close(cd);
        // Both sides of each comparison must produce the same bytes.
        std::vector<char> dst(2 * latin1.size() + 1);
        if (utf8 != linux_acc(latin1.c_str(), dst.data())) {
            std::fputs("text_bench: linux_acc and iconv disagree\n", stderr);
            std::abort();
        }
        if (utf8_source != linux_acc(utf8_source.c_str(), dst.data())) {
            std::fputs("text_bench: linux_acc changes a UTF-8 text\n", stderr);
            std::abort();
        }
        std::vector<char> back(12 * utf8.size() + 1);
        if (latin1 != exp_iconv(utf8.c_str(), "UTF8", "ISO_8859-1", back.data())) {
            std::fputs("text_bench: exp_iconv and iconv disagree\n", stderr);
            std::abort();
        }
    }
};

const texts &data() {
    static const texts t;
    return t;
}

void latin1_to_utf8_linux_acc(benchmark::State &state) {
    const auto &t = data();
    std::vector<char> dst(2 * t.latin1.size() + 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(linux_acc(t.latin1.c_str(), dst.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.latin1.size()));
}

void latin1_to_utf8_iconv(benchmark::State &state) {
    const auto &t = data();
    const iconv_t cd = iconv_open("UTF8", "ISO_8859-1");
    std::vector<char> out(2 * t.latin1.size());
    for (auto _ : state) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(run_iconv(cd, t.latin1, out));
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.latin1.size()));
}

void utf8_to_utf8_linux_acc(benchmark::State &state) {
    const auto &t = data();
    std::vector<char> dst(2 * t.utf8_source.size() + 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(linux_acc(t.utf8_source.c_str(), dst.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.utf8_source.size()));
}

void utf8_to_utf8_iconv(benchmark::State &state) {
    const auto &t = data();
    const iconv_t cd = iconv_open("UTF8", "UTF8");
    std::vector<char> out(t.utf8_source.size());
    for (auto _ : state) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(run_iconv(cd, t.utf8_source, out));
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.utf8_source.size()));
}

void utf8_to_latin1_exp_iconv(benchmark::State &state) {
    const auto &t = data();
    std::vector<char> dest(12 * t.utf8.size() + 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(exp_iconv(t.utf8.c_str(), "UTF8", "ISO_8859-1", dest.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.utf8.size()));
}

void utf8_to_latin1_iconv(benchmark::State &state) {
    const auto &t = data();
    const iconv_t cd = iconv_open("ISO_8859-1", "UTF8");
    std::vector<char> out(t.utf8.size());
    for (auto _ : state) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(run_iconv(cd, t.utf8, out));
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.utf8.size()));
}

void utf8_to_latin1_iconv_open(benchmark::State &state) {
    const auto &t = data();
    std::vector<char> out(t.utf8.size());
    for (auto _ : state) {
        const iconv_t cd = iconv_open("ISO_8859-1", "UTF8");
        benchmark::DoNotOptimize(run_iconv(cd, t.utf8, out));
        iconv_close(cd);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.utf8.size()));
}

}  // namespace

BENCHMARK(latin1_to_utf8_linux_acc)->Unit(benchmark::kMicrosecond);
BENCHMARK(latin1_to_utf8_iconv)->Unit(benchmark::kMicrosecond);
BENCHMARK(utf8_to_utf8_linux_acc)->Unit(benchmark::kMicrosecond);
BENCHMARK(utf8_to_utf8_iconv)->Unit(benchmark::kMicrosecond);
BENCHMARK(utf8_to_latin1_exp_iconv)->Unit(benchmark::kMicrosecond);
BENCHMARK(utf8_to_latin1_iconv)->Unit(benchmark::kMicrosecond);
BENCHMARK(utf8_to_latin1_iconv_open)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
