// Start-up to the painted region login against a separately built bare Qt Widgets dialog
// program to its painted dialog: each run a fresh process on a virtual X display (Xvfb, the
// xcb platform as on a desktop). A probe stops itself once its window is painted; its CPU
// time (every thread), resident high-water mark and shared objects are then read from the
// kernel. Warm-up runs first, then the two programs alternate; medians and ratios at the end.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/FreshProcess.h"

namespace fs = std::filesystem;
using namespace pwmt::bench;

namespace {

fs::path g_home;
std::string g_display;
pid_t g_xvfb = -1;

void PrepareHome() {
    g_home = fs::temp_directory_path() / ("pwmt-bench-" + std::to_string(::getpid()));
    for (const char* dir : {"Sys", "sys", "config", "runtime"})
        fs::create_directories(g_home / dir);
    fs::permissions(g_home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    // The key module scripts/run gives the program.
    std::ofstream(g_home / "Sys/Setting.ini")
        << "[BASIC]\r\nHttpSvr=\r\n[KEY]\r\nPkcs11Module=/usr/lib/softhsm/libsofthsm2.so\r\n";
    std::ofstream(g_home / "sys/update.ini") << "[Download]\r\nURL=http://127.0.0.1:9\r\n";
}

// A virtual X display of our own; its number comes back through a pipe.
bool StartXvfb() {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    g_xvfb = ::fork();
    if (g_xvfb == 0) {
        ::close(fds[0]);
        if (int devnull = ::open("/dev/null", O_WRONLY); devnull >= 0) ::dup2(devnull, 2);
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                 "-nolisten", "tcp", "-noreset", nullptr);
        std::_Exit(127);
    }
    ::close(fds[1]);
    char buffer[32] = {};
    std::size_t got = 0;
    while (got < sizeof buffer - 1) {
        const ssize_t n = ::read(fds[0], buffer + got, sizeof buffer - 1 - got);
        if (n <= 0 || std::memchr(buffer, '\n', got + static_cast<std::size_t>(n))) {
            if (n > 0) got += static_cast<std::size_t>(n);
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fds[0]);
    if (got == 0) return false;
    g_display = ":" + std::string(buffer, std::strcspn(buffer, "\n"));
    return true;
}

void StopXvfb() {
    if (g_xvfb > 0) {
        ::kill(g_xvfb, SIGTERM);
        ::waitpid(g_xvfb, nullptr, 0);
    }
}

struct Run {
    bool ok = false;
    double cpu = 0, wall = 0, resident = 0;
    int objects = 0;
};

Run RunOnce(const std::string& program) {
    Run run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("DISPLAY", g_display.c_str(), 1);
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("PWMT_PROBE_STOP", "1", 1);
        ::setenv("XDG_RUNTIME_DIR", (g_home / "runtime").c_str(), 1);
        ::setenv("PWMT_HOME", g_home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (g_home / "config").c_str(), 1);
        if (int devnull = ::open("/dev/null", O_WRONLY); devnull >= 0) ::dup2(devnull, 2);
        ::execl(program.c_str(), program.c_str(), nullptr);
        std::_Exit(127);
    }
    int status = 0;
    if (::waitpid(pid, &status, WUNTRACED) != pid) return run;
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (WIFSTOPPED(status)) {
        // Stopped at its painted window: what it holds now is what the start-up took.
        const std::string id = std::to_string(pid);
        run.resident = ResidentPeakBytes(id);
        run.objects = SharedObjectCount(id);
        ::kill(pid, SIGKILL);
        rusage usage{};
        if (::wait4(pid, &status, 0, &usage) == pid) {
            run.cpu = CpuSeconds(usage);
            run.ok = true;
        }
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 15, warmups = 2;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::atoi(argv[i] + 9);
        if (std::strncmp(argv[i], "--warmups=", 10) == 0) warmups = std::atoi(argv[i] + 10);
    }
    const fs::path folder = fs::path(argv[0]).parent_path();
    const std::string programs[2] = {(folder / "startup_probe").string(),
                                     (folder / "bare_dialog").string()};
    PrepareHome();
    if (!StartXvfb()) {
        std::fprintf(stderr, "bench_startup: cannot start Xvfb (package xvfb)\n");
        return 1;
    }
    std::vector<Run> runs[2];
    bool failed = false;
    for (int round = -warmups; round < rounds && !failed; ++round) {
        // Alternate which goes first, so a busy spell falls on both alike.
        for (int k = 0; k < 2 && !failed; ++k) {
            const int which = (round + k) % 2 == 0 ? 0 : 1;
            const Run run = RunOnce(programs[which]);
            if (!run.ok) {
                std::fprintf(stderr, "bench_startup: %s did not show its window\n",
                             programs[which].c_str());
                failed = true;
            } else if (round >= 0) {
                runs[which].push_back(run);
            }
        }
    }
    StopXvfb();
    std::error_code ec;
    fs::remove_all(g_home, ec);
    if (failed) return 1;

    const auto median = [&](int which, double Run::*field) {
        std::vector<double> v;
        for (const Run& r : runs[which]) v.push_back(r.*field);
        return Median(v);
    };
    const auto objects = [&](int which) {
        std::vector<double> v;
        for (const Run& r : runs[which]) v.push_back(r.objects);
        return Median(v);
    };
    std::printf("start-up to the painted window on Xvfb (%s), fresh processes, %d rounds:\n",
                g_display.c_str(), rounds);
    std::printf("  %-22s %9s %9s %12s %8s\n", "", "CPU ms", "wall ms", "resident MB", "objects");
    const char* names[2] = {"PWMT to region login", "bare Qt dialog"};
    for (int which = 0; which < 2; ++which)
        std::printf("  %-22s %9.1f %9.1f %12.1f %8.0f\n", names[which],
                    median(which, &Run::cpu) * 1e3, median(which, &Run::wall) * 1e3,
                    median(which, &Run::resident) / 1e6, objects(which));
    std::printf("\nmedian ratios (ours / baseline doing the same work):\n");
    const std::size_t n = runs[0].size();
    bool ok = PrintGoal("start-up CPU / bare Qt dialog", median(0, &Run::cpu), median(1, &Run::cpu),
                        n, 2.0);
    ok = PrintGoal("start-up resident / bare Qt dialog", median(0, &Run::resident),
                   median(1, &Run::resident), n, 2.0) &&
         ok;
    std::printf("  %-34s %.2fx  (median of %zu, no goal)\n", "start-up wall / bare Qt dialog",
                median(0, &Run::wall) / median(1, &Run::wall), n);
    PrintLoad();
    // A missed goal is printed, not an error: scripts/bench goes on with the others.
    static_cast<void>(ok);
    return 0;
}
