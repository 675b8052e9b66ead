// Time from exec to the region login on screen, against a separate bare Qt
// program from exec to its one dialog on screen (both on the offscreen
// platform, each a fresh process).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "RatioReporter.h"

namespace fs = std::filesystem;

namespace {
std::string g_probe, g_bare;
fs::path g_home;

void PrepareHome() {
    g_home = fs::temp_directory_path() / ("pwmt-bench-" + std::to_string(::getpid()));
    fs::create_directories(g_home / "Sys");
    fs::create_directories(g_home / "sys");
    fs::create_directories(g_home / "config");
    fs::create_directories(g_home / "runtime");
    fs::permissions(g_home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(g_home / "Sys/Setting.ini") << "[BASIC]\r\nHttpSvr=\r\n[KEY]\r\nPkcs11Module=/"
                                                 "usr/lib/x86_64-linux-gnu/p11-kit-proxy.so\r\n";
    std::ofstream(g_home / "sys/update.ini") << "[Download]\r\nURL=http://127.0.0.1:9\r\n";
}

double RunOnce(bool bare) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("XDG_RUNTIME_DIR", (g_home / "runtime").c_str(), 1);
        // Their warnings (offscreen platform) would drown the figures.
        if (int devnull = ::open("/dev/null", O_WRONLY); devnull >= 0) ::dup2(devnull, 2);
        ::setenv("PWMT_HOME", g_home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (g_home / "config").c_str(), 1);
        if (bare)
            ::execl(g_bare.c_str(), g_bare.c_str(), nullptr);
        else
            ::execl(g_probe.c_str(), g_probe.c_str(), nullptr);
        std::_Exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(end - start).count();
}

void Run(benchmark::State& state, bool bare) {
    for (auto _ : state) {
        double seconds = RunOnce(bare);
        if (seconds < 0) {
            state.SkipWithError("the probe failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_PwmtToRegionLogin(benchmark::State& state) { Run(state, false); }
void BM_BareQtDialog(benchmark::State& state) { Run(state, true); }
}  // namespace

BENCHMARK(BM_PwmtToRegionLogin)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareQtDialog)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    g_probe = (fs::path(argv[0]).parent_path() / "startup_probe").string();
    g_bare = (fs::path(argv[0]).parent_path() / "bare_dialog").string();
    PrepareHome();
    // Each iteration is a process start; the first runs warm the file cache.
    pwmt::bench::InitializeWithDefaults(argc, argv, 15, 0.3);
    pwmt::bench::RatioReporter reporter({{"start-up to region login / bare Qt dialog",
                                          "BM_PwmtToRegionLogin", "BM_BareQtDialog", 2.0}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(g_home, ec);
    return 0;
}
