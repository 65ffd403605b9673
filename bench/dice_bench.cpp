// SPDX-License-Identifier: MIT
// Where the time of a million dice goes: the draws alone, one roll of
// 1000d6, writing its line, and the whole of lancer's print path
// (des_lancer_flux of 1000x1000d6 into /dev/null).  The draws should be a
// small part of the whole: the output, not the chance, sets the pace.

#include "toolkit.h"
#include "detail/dice/dice.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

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

BENCHMARK(BM_draw_d6);
BENCHMARK(BM_draw_d1000000);
BENCHMARK(BM_roll_1000d6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_format_1000d6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_print_1000x1000d6)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
