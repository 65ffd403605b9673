// Start-to-exit time and peak resident memory of one run of a program in a
// pseudo-terminal, Enter supplied at once: tirandelle beside rolldice (the
// nearest packaged equivalent) and /bin/true (the floor of starting any
// process).  Times are wall-clock from fork to reaping; memory is the
// child's peak RSS as the kernel reports it.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct run_result {
    double seconds = 0;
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
        struct pollfd p {master, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        if (read(master, buf, sizeof buf) <= 0) break;  // EIO: the child is gone
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    res.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    res.max_rss_kib = usage.ru_maxrss;
    res.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    close(master);
    return res;
}

void run_program(benchmark::State &state, std::vector<const char *> argv) {
    argv.push_back(nullptr);
    if (access(argv[0], X_OK) != 0) {
        state.SkipWithError((std::string{argv[0]} + " is not installed").c_str());
        return;
    }
    long max_rss = 0;
    for (auto _ : state) {
        const run_result r = run_once(argv);
        if (!r.ok) {
            state.SkipWithError("the program failed");
            return;
        }
        state.SetIterationTime(r.seconds);
        max_rss = std::max(max_rss, r.max_rss_kib);
    }
    state.counters["peak_rss_KiB"] = static_cast<double>(max_rss);
}

void BM_true(benchmark::State &state) { run_program(state, {"/bin/true"}); }
void BM_tirandelle(benchmark::State &state) { run_program(state, {TIRANDELLE_PATH}); }
void BM_rolldice(benchmark::State &state) { run_program(state, {"/usr/games/rolldice", "-r", "10", "d20"}); }

BENCHMARK(BM_true)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_tirandelle)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(BM_rolldice)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
