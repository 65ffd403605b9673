// SPDX-License-Identifier: MIT
// The expression evaluator, one-shot (parse and evaluate in one call), beside
// muparser (SetExpr then Eval for every expression, the parser object kept,
// as a one-shot user calls it) and `bc -l` (every expression of a run fed to
// one process, the process's whole time divided among them).
//
// Sizes: short (about 10 characters), typical (about 40) and the longest
// entry line (254); then a series of lengths for the growth of the cost,
// with a flat formula and with a fully nested one (every group open at
// once: the cost must still grow in step with the length).
#include "toolkit.h"

#include <benchmark/benchmark.h>

#ifdef CALC_BENCH_MUPARSER
#include <muParser.h>
#endif

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// Parts of typical formulas, every one valid for the three evaluators
// (no run of signs: bc takes '--' for its decrement operator).
constexpr std::string_view pieces[] = {
    "12.5*(3+4.25)/2", "(7-2*3.5)", "18/(4+5)*2", "-3*(2.75-1)", "(6+4)/(8-3)", "0.5*(1+2*(3-1))", "100/8", "9*-2",
};

// A flat formula of exactly `length` characters (length >= 3) built from
// the pieces; the same prefix shapes at every length.
std::string flat_formula(std::size_t length) {
    std::string s = "1";
    for (std::size_t i = 0;; ++i) {
        const std::string_view p = pieces[i % std::size(pieces)];
        if (s.size() + 1 + p.size() > length) break;
        s += '+';
        s += p;
    }
    while (s.size() + 2 <= length) s += "+1";
    if (s.size() == length) return s;
    std::string signed_formula(1, '-');  // one character short: a sign in front fills it
    signed_formula += s;
    return signed_formula;
}

// A fully nested formula of about `length` characters: (1+(1+(1+ ... ))).
std::string nested_formula(std::size_t length) {
    const std::size_t depth = (length - 1) / 4;  // "(1+" and ")" per level
    std::string s;
    for (std::size_t i = 0; i < depth; ++i) s += "(1+";
    s += "1";
    s.append(depth, ')');
    return s;
}

const std::string short_formula = "3*(2+4)-5/2";                               // 11
const std::string typical_formula = "12.5*(3+4.25)/2-(7-2*3.5)+18/(4+5)*2-1";  // 38
const std::string longest_formula = flat_formula(254);

const std::string &formula_of(int size) {
    switch (size) {
    case 0: return short_formula;
    case 1: return typical_formula;
    default: return longest_formula;
    }
}

void label(benchmark::State &state, const std::string &f) {
    state.SetLabel(std::to_string(f.size()) + " chars");
    state.counters["chars"] = static_cast<double>(f.size());
}

// --- interpret_calc ---------------------------------------------------------

void calc_eval(benchmark::State &state, const std::string &f) {
    if (interpret_calc(f.c_str(), 0) == static_cast<float>(TOOLKIT_AUCUNE_VALEUR)) {
        state.SkipWithError("the formula is refused");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(interpret_calc(f.c_str(), 0));
    label(state, f);
}

void BM_calc(benchmark::State &state) { calc_eval(state, formula_of(static_cast<int>(state.range(0)))); }
void BM_calc_flat_length(benchmark::State &state) {
    calc_eval(state, flat_formula(static_cast<std::size_t>(state.range(0))));
    state.SetComplexityN(state.range(0));
}
void BM_calc_nested_length(benchmark::State &state) {
    calc_eval(state, nested_formula(static_cast<std::size_t>(state.range(0))));
    state.SetComplexityN(state.range(0));
}

// --- muparser ---------------------------------------------------------------

#ifdef CALC_BENCH_MUPARSER
void muparser_eval(benchmark::State &state, const std::string &f) {
    mu::Parser parser;
    try {
        parser.SetExpr(f);
        const double check = parser.Eval();
        const double ours = interpret_calc(f.c_str(), 0);
        if (std::fabs(check - ours) > 1e-3 * (1 + std::fabs(check))) {
            state.SkipWithError("muparser and interpret_calc disagree");
            return;
        }
        for (auto _ : state) {
            parser.SetExpr(f);
            benchmark::DoNotOptimize(parser.Eval());
        }
    } catch (const mu::Parser::exception_type &e) {
        state.SkipWithError(e.GetMsg().c_str());
        return;
    }
    label(state, f);
}

void BM_muparser(benchmark::State &state) { muparser_eval(state, formula_of(static_cast<int>(state.range(0)))); }
void BM_muparser_flat_length(benchmark::State &state) {
    muparser_eval(state, flat_formula(static_cast<std::size_t>(state.range(0))));
    state.SetComplexityN(state.range(0));
}
void BM_muparser_nested_length(benchmark::State &state) {
    muparser_eval(state, nested_formula(static_cast<std::size_t>(state.range(0))));
    state.SetComplexityN(state.range(0));
}
#endif

// --- bc -l ------------------------------------------------------------------

#ifdef CALC_BENCH_BC
// One bc process per iteration, fed `per_run` copies of the formula; the
// iteration's time is the process's whole time divided among them.
void BM_bc(benchmark::State &state) {
    constexpr int per_run = 2000;
    const std::string &f = formula_of(static_cast<int>(state.range(0)));
    char path[] = "/tmp/calc_bench_bc_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("no temporary file");
        return;
    }
    std::FILE *in = fdopen(fd, "w");
    for (int i = 0; i < per_run; ++i) std::fprintf(in, "%s\n", f.c_str());
    std::fclose(in);
    const std::string command = std::string{CALC_BENCH_BC} + " -l <" + path;

    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::FILE *out = popen(command.c_str(), "r");
        if (out == nullptr) {
            state.SkipWithError("bc did not start");
            break;
        }
        int lines = 0;
        char buf[4096];
        while (std::fgets(buf, sizeof buf, out) != nullptr) lines += buf[std::string_view{buf}.size() - 1] == '\n';
        const int status = pclose(out);
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        if (status != 0 || lines < per_run) {
            state.SkipWithError("bc failed");
            break;
        }
        state.SetIterationTime(spent.count() / per_run);
    }
    unlink(path);
    label(state, f);
}
#endif

constexpr int sizes[] = {0, 1, 2};  // short, typical, longest

void sized(benchmark::internal::Benchmark *b) {
    for (const int s : sizes) b->Arg(s);
    b->ArgName("size");
}

void lengths(benchmark::internal::Benchmark *b) {
    for (const int n : {16, 32, 64, 128, 254}) b->Arg(n);
    b->ArgName("length");
}

}  // namespace

BENCHMARK(BM_calc)->Apply(sized);
#ifdef CALC_BENCH_MUPARSER
BENCHMARK(BM_muparser)->Apply(sized);
#endif
#ifdef CALC_BENCH_BC
BENCHMARK(BM_bc)->Apply(sized)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
#endif

BENCHMARK(BM_calc_flat_length)->Apply(lengths)->Complexity();
BENCHMARK(BM_calc_nested_length)->Apply(lengths)->Complexity();
#ifdef CALC_BENCH_MUPARSER
BENCHMARK(BM_muparser_flat_length)->Apply(lengths)->Complexity();
BENCHMARK(BM_muparser_nested_length)->Apply(lengths)->Complexity();
#endif

BENCHMARK_MAIN();
