// SPDX-License-Identifier: MIT
// Start-up cost of the dice program: start-to-exit time and peak resident
// memory of one run in a pseudo-terminal, Enter supplied at once, beside
//   - a C program that does the same input and output (app_c_peer.c): the
//     floor for this work, against which the ratios are given;
//   - the same program with the C++ runtime shared, and with the toolkit as
//     a shared library too: the facts behind the static library;
//   - rolldice, the nearest packaged equivalent;
//   - /bin/true, the floor of starting any process.
// The programs run interleaved, one run of each per round, the order turning
// every round, so that a slow spell of the machine (another build, the CPU
// clock) falls on all of them alike instead of on whichever ran in its own
// block at that moment.  Times are wall-clock from fork to reaping, and the
// medians are compared; memory is the child's peak RSS as the kernel reports
// it.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct run_result {
    double seconds = 0;
    double cpu_seconds = 0;  // user + system time of the child
    long max_rss_kib = 0;
    bool ok = false;
};

run_result run_once(const std::vector<const char *> &argv) {
    run_result res;
    int master = -1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return res;
    if (pid == 0) {
        execv(argv[0], const_cast<char *const *>(argv.data()));
        _exit(127);
    }
    // Enter, queued by the terminal until the program reads it.
    [[maybe_unused]] auto w = write(master, "\r", 1);
    char buf[4096];
    for (;;) {
        struct pollfd p {
            master, POLLIN, 0
        };
        if (poll(&p, 1, 5000) <= 0) break;
        if (read(master, buf, sizeof buf) <= 0) break;  // EIO: the child is gone
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    res.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    res.max_rss_kib = usage.ru_maxrss;
    const auto seconds_of = [](const timeval &t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    res.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
    res.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    close(master);
    return res;
}

struct program {
    const char *name;
    std::vector<const char *> argv;  // null-terminated
    std::vector<double> seconds{};
    std::vector<double> cpu_seconds{};
    long peak_rss_kib = 0;
};

std::array<program, 6> programs{{
    {"tirandelle", {TIRANDELLE_PATH, nullptr}},
    {"c_peer", {C_PEER_PATH, nullptr}},
    // The same program with the C++ runtime shared, then with the toolkit
    // shared too (bench/app.cmake).
    {"shared_rt", {SHARED_RUNTIME_PATH, nullptr}},
    {"shared_tk", {SHARED_TOOLKIT_PATH, nullptr}},
    {"rolldice", {"/usr/games/rolldice", "-r", "10", "d20", nullptr}},
    {"true", {"/bin/true", nullptr}},
}};
constexpr std::size_t subject = 0;  // the program measured
constexpr std::size_t peer = 1;     // the floor it is compared with

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 != 0 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The kernel counts a child's CPU time in clock ticks of its own runs, far
// coarser than one run: only the mean over many runs means anything.
double mean(const std::vector<double> &v) {
    double sum = 0;
    for (const double x : v) sum += x;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

void BM_startup_interleaved(benchmark::State &state) {
    for (auto &p : programs) {
        if (access(p.argv[0], X_OK) != 0) {
            state.SkipWithError((std::string{p.argv[0]} + " is not installed").c_str());
            return;
        }
        p.seconds.clear();
        p.cpu_seconds.clear();
        p.peak_rss_kib = 0;
    }
    std::size_t round = 0;
    for (auto _ : state) {
        double subject_seconds = 0;
        for (std::size_t k = 0; k < programs.size(); ++k) {
            const std::size_t i = (round + k) % programs.size();
            program &p = programs[i];
            const run_result r = run_once(p.argv);
            if (!r.ok) {
                state.SkipWithError((std::string{p.name} + " failed").c_str());
                return;
            }
            p.seconds.push_back(r.seconds);
            p.cpu_seconds.push_back(r.cpu_seconds);
            p.peak_rss_kib = std::max(p.peak_rss_kib, r.max_rss_kib);
            if (i == subject) subject_seconds = r.seconds;
        }
        ++round;
        state.SetIterationTime(subject_seconds);
    }
    for (const auto &p : programs) {
        state.counters[std::string{p.name} + "_median_us"] = median(p.seconds) * 1e6;
        state.counters[std::string{p.name} + "_peak_KiB"] = static_cast<double>(p.peak_rss_kib);
    }
    state.counters["time_ratio"] = median(programs[subject].seconds) / median(programs[peer].seconds);
    state.counters["cpu_ratio"] = mean(programs[subject].cpu_seconds) / mean(programs[peer].cpu_seconds);
    state.counters["memory_ratio"] =
        static_cast<double>(programs[subject].peak_rss_kib) / static_cast<double>(programs[peer].peak_rss_kib);
}

BENCHMARK(BM_startup_interleaved)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (programs[peer].seconds.empty()) return 1;
    // The same figures as one table, the ratios against the C program.
    // Wall-clock time is what a player waits; CPU time (user + system, mean)
    // is less disturbed by other work on a busy machine.
    std::printf("\n%-12s %10s %10s %10s %8s %8s %8s\n", "program", "median_us", "cpu_us", "peak_KiB", "time_x", "cpu_x",
                "mem_x");
    const double peer_time = median(programs[peer].seconds);
    const double peer_cpu = mean(programs[peer].cpu_seconds);
    const auto peer_rss = static_cast<double>(programs[peer].peak_rss_kib);
    for (const auto &p : programs) {
        const double t = median(p.seconds);
        const double cpu = mean(p.cpu_seconds);
        std::printf("%-12s %10.0f %10.0f %10ld %8.2f %8.2f %8.2f\n", p.name, t * 1e6, cpu * 1e6, p.peak_rss_kib,
                    t / peer_time, cpu / peer_cpu, static_cast<double>(p.peak_rss_kib) / peer_rss);
    }
    return 0;
}
