// SPDX-License-Identifier: MIT
#include "toolkit.h"
#include "capture.hpp"
#include "platform_seams.hpp"

#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

using testsupport::seams::set_clock_reader;
using testsupport::seams::set_rand_source;

// Value that forced hands back for every call, set by each case before it draws.
int forced_value = 0;
int forced() { return forced_value; }

// Restores the platform's clock and generator after each test.
class random_test : public ::testing::Test {
protected:
    // Both seams go back to the platform's own calls, so that a later test seeding with std::srand
    // sees the real rand() and the real clock rather than forced or a fake reader.
    void TearDown() override {
        set_clock_reader(nullptr);
        set_rand_source(nullptr);
    }
};

// Each case calls both forms of the draw with the generator pinned to one value, so both draws
// inside a call see the same number and must agree.
TEST_F(random_test, draws_map_generator_extremes_onto_the_range) {
    struct draw_case {
        int generator;
        int a, b;  // a == 1 and one bound: NbAlea1bf(b)
        bool one_bound;
        int expected;
    };
    // Cases map r onto the range as r * n / 2147483648 plus the low bound, truncated; for example
    // 1073741824 * 20 / 2147483648 = 10, plus 1 gives 11, and for -3..3 the top value gives
    // 6.99999 truncated to 6, minus 3 gives 3.
    constexpr std::array<draw_case, 8> cases{{
        {0, 1, 20, true, 1},
        {2147483647, 1, 20, true, 20},  // 19.99999999 truncates to 19, plus 1
        {1073741824, 1, 20, true, 11},  // exactly half way
        {2147483647, 1, 1, true, 1},
        {0, 5, 5, false, 5},
        {2147483647, 5, 5, false, 5},
        {0, -3, 3, false, -3},
        {2147483647, -3, 3, false, 3},
    }};
    set_rand_source(forced);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "generator " << c.generator << " range " << c.a << ".." << c.b);
        forced_value = c.generator;
        EXPECT_EQ(c.one_bound ? NbAlea1bf(c.b) : NbAlea2bf(c.a, c.b), c.expected);
        EXPECT_EQ(c.one_bound ? NbAlea1b(c.b) : NbAlea2b(c.a, c.b), c.expected);
    }
}

TEST_F(random_test, two_bound_draw_stays_in_range_and_reaches_every_value) {
    set_rand_source(forced);
    std::array<int, 7> seen{};
    // The step gives 2049 samples from 0 to 2147477504; each of the 7 outcomes covers about
    // 2147483648 / 7 generator values, so about 292 samples, and none may be missed.
    for (long long r = 0; r <= 2147483647LL; r += 1048573) {
        forced_value = static_cast<int>(r);
        const int v = NbAlea2bf(-3, 3);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 3);
        // Adding 3 moves -3..3 onto the indexes 0..6.
        ++seen[static_cast<std::size_t>(v + 3)];
    }
    for (int count : seen) EXPECT_GT(count, 0);
}

// Reseeding with the same seed replays the sequence in values, so each double draw is matched
// against the second of the two generator values it consumes (values[1], then values[3]).
TEST_F(random_test, double_draws_return_every_second_generator_value) {
    constexpr unsigned seed = 4242;
    std::srand(seed);
    std::array<int, 4> values{};
    for (int &v : values) v = std::rand();
    const auto map20 = [](int r) { return static_cast<int>(static_cast<double>(r) * 20 / 2147483648.0) + 1; };
    // 11 outcomes for -5..5: r * 11 / 2147483648 runs 0..10, minus 5.
    const auto map_range = [](int r) { return static_cast<int>(static_cast<double>(r) * 11 / 2147483648.0) - 5; };

    std::srand(seed);
    EXPECT_EQ(NbAlea1b(20), map20(values[1]));
    EXPECT_EQ(NbAlea1b(20), map20(values[3]));
    std::srand(seed);
    EXPECT_EQ(NbAlea2b(-5, 5), map_range(values[1]));
    EXPECT_EQ(NbAlea2b(-5, 5), map_range(values[3]));
}

TEST_F(random_test, clock_failure_reports_and_seeds_from_whole_seconds) {
    set_clock_reader([](struct timeval *) { return -1; });
    testsupport::fd_capture capture{2};
    EXPECT_EQ(GetClock(), -1.0);
    // Length is given explicitly so that the comparison covers all 17 characters of the expected
    // text.
    EXPECT_EQ(capture.text(), std::string("\nCLOCK ERROR !!!\n", 17));

    testsupport::fd_capture quiet{2};  // Init_srand reports the failure too
    // The seed is read from time() somewhere between before and after, so every whole second in
    // that window is tried.
    const std::time_t before = std::time(nullptr);
    Init_srand();
    const int first = std::rand();
    const std::time_t after = std::time(nullptr);
    EXPECT_EQ(quiet.text(), "\nCLOCK ERROR !!!\n");
    bool matched = false;
    for (std::time_t t = before; t <= after && !matched; ++t) {
        std::srand(static_cast<unsigned>(t));
        matched = std::rand() == first;
    }
    EXPECT_TRUE(matched) << "seed was not the time in whole seconds";
}

TEST_F(random_test, seed_adds_the_microseconds_to_the_seconds) {
    set_clock_reader([](struct timeval *tv) {
        tv->tv_sec = 1000;
        tv->tv_usec = 250000;
        return 0;
    });
    // 1000 seconds plus 250000 microseconds is 1000.25.
    EXPECT_DOUBLE_EQ(GetClock(), 1000.25);
    const std::time_t before = std::time(nullptr);
    Init_srand();
    const int first = std::rand();
    const std::time_t after = std::time(nullptr);
    bool matched = false;
    for (std::time_t t = before; t <= after && !matched; ++t) {
        // The seed tried is the real time() plus the reader's 250000 microseconds, not the
        // reader's 1000 seconds: the test expects Init_srand to take the seconds from time() and
        // only the microseconds from the clock.
        std::srand(static_cast<unsigned>(t + 250000));
        matched = std::rand() == first;
    }
    EXPECT_TRUE(matched);
}

TEST_F(random_test, real_clock_gives_microseconds) {
    struct timeval tv {};
    gettimeofday(&tv, nullptr);
    const double t = GetClock();
    EXPECT_GE(t, static_cast<double>(tv.tv_sec));
    // No seam here: GetClock must fall between the gettimeofday reading taken just before and five
    // seconds later.
    EXPECT_LT(t, static_cast<double>(tv.tv_sec) + 5.0);
}

// A fixed seed makes this deterministic: the same counts on every run.
TEST_F(random_test, d20_distribution_is_uniform) {
    std::srand(20261212);
    constexpr int draws = 200000;
    // 21 slots so a face indexes its own count; slot 0 stays unused.
    std::array<int, 21> counts{};
    for (int i = 0; i < draws; ++i) {
        const int v = NbAlea1b(20);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 20);
        ++counts[static_cast<std::size_t>(v)];
    }
    // 200000 draws over 20 faces gives 10000 expected per face.
    const double expected = draws / 20.0;
    double chi2 = 0;
    for (int face = 1; face <= 20; ++face) {
        EXPECT_GT(counts[static_cast<std::size_t>(face)], 0) << "face " << face;
        const double d = counts[static_cast<std::size_t>(face)] - expected;
        chi2 += d * d / expected;
    }
    // 19 degrees of freedom: 43.82 is the 0.999 quantile.
    EXPECT_LT(chi2, 43.82);
}

}  // namespace
