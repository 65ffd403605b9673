// SPDX-License-Identifier: MIT
// Where the time of a million dice goes: the draws alone, one roll of
// 1000d6, writing its line, and the whole of lancer's print path
// (des_lancer_flux of 1000x1000d6 into /dev/null).  The draws should be a
// small part of the whole: the output, not the chance, sets the pace.
//
// Then the exact laws of --stats: sums of many dice (squared up through
// the Fourier transform) beside the naive convolution, one die at a time,
// of the same sums (BM_naive_sum, the same 100d100 and 200d200: the ratio
// of the two is the figure), and the explode-keep laws of stat generation.

#include "toolkit.h"
#include "detail/dice/dice.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

namespace dice = toolkit::detail::dice;

dice::formula parsed(const char *text) {
    dice::formula f;
    if (dice::parse(text, f).error != dice::fault::none) std::abort();
    return f;
}

// One face per draw of the unit's generator.
void BM_draw_d6(benchmark::State &state) {
    des_graine(1);
    const dice::source draw = dice::unit_source();
    for (auto _ : state) benchmark::DoNotOptimize(dice::uniform_face(draw, 1, 6));
    state.SetItemsProcessed(state.iterations());
}

void BM_draw_d1000000(benchmark::State &state) {
    des_graine(1);
    const dice::source draw = dice::unit_source();
    for (auto _ : state) benchmark::DoNotOptimize(dice::uniform_face(draw, 1, 1000000));
    state.SetItemsProcessed(state.iterations());
}

void BM_roll_1000d6(benchmark::State &state) {
    des_graine(1);
    const dice::formula f = parsed("1000d6");
    const dice::source draw = dice::unit_source();
    dice::roll_result r;
    for (auto _ : state) {
        dice::roll(f, draw, r);
        benchmark::DoNotOptimize(r.total);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_format_1000d6(benchmark::State &state) {
    des_graine(1);
    const dice::formula f = parsed("1000d6");
    dice::roll_result r;
    dice::roll(f, dice::unit_source(), r);
    std::string line;
    for (auto _ : state) {
        line.clear();
        dice::format_line(f, r, line, dice::succes_latin1);
        benchmark::DoNotOptimize(line.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_print_1000x1000d6(benchmark::State &state) {
    std::FILE *null = std::fopen("/dev/null", "w");
    if (null == nullptr) {
        state.SkipWithError("/dev/null cannot be opened");
        return;
    }
    des_graine(1);
    for (auto _ : state) {
        if (des_lancer_flux("1000x1000d6", null, nullptr, nullptr) != TOOLKIT_DES_OK) state.SkipWithError("write");
    }
    std::fclose(null);
    state.SetItemsProcessed(state.iterations() * 1000000);
}

// The exact law of a formula, from its text.
void BM_law(benchmark::State &state, const char *formula) {
    const dice::formula f = parsed(formula);
    dice::law l;
    for (auto _ : state) {
        if (dice::exact_law(f, l) != dice::fault::none) state.SkipWithError("refused");
        benchmark::DoNotOptimize(l.p.data());
    }
}

// The sum of n dice of m faces convolved one die at a time, every pair of
// totals: the method a first program writes.
void BM_naive_sum(benchmark::State &state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto m = static_cast<std::size_t>(state.range(1));
    for (auto _ : state) {
        std::vector<double> law{1.0};
        for (std::size_t k = 0; k < n; ++k) {
            std::vector<double> next(law.size() + m - 1, 0.0);
            for (std::size_t i = 0; i < law.size(); ++i)
                for (std::size_t j = 0; j < m; ++j) next[i + j] += law[i] / static_cast<double>(m);
            law.swap(next);
        }
        benchmark::DoNotOptimize(law.data());
    }
}

BENCHMARK(BM_draw_d6);
BENCHMARK(BM_draw_d1000000);
BENCHMARK(BM_roll_1000d6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_format_1000d6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_print_1000x1000d6)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_law, 100d100, "100d100")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_naive_sum)->Args({100, 100})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_law, 200d200, "200d200")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_naive_sum)->Args({200, 200})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_law, 1000d1000, "1000d1000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_law, 1000d1000_plus_20d1000kh10, "1000d1000+20d1000kh10")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_law, 6d10_explode_kh3, "6d10!kh3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_law, 4d6_explode_kh3, "4d6!kh3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_law, 3d6_explode_kh2, "3d6!kh2")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
