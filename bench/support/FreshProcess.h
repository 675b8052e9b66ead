#pragma once
// Figures of one piece of work run in a process of its own, as the kernel counts them (CPU
// time of every thread, the resident high-water mark), and the median ratios the benchmark
// programs print: "  <label>  <ratio>x  (median of N, goal <= G)  met|MISSED".
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace pwmt::bench {

// The resident high-water mark (VmHWM) of a process in bytes; "self" for this one. 0 when
// the kernel does not say.
inline double ResidentPeakBytes(const std::string& pid = "self") {
    std::ifstream status("/proc/" + pid + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
    return 0;
}

// Shared objects mapped into a process.
inline int SharedObjectCount(const std::string& pid) {
    std::ifstream maps("/proc/" + pid + "/maps");
    std::set<std::string> files;
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string file = line.substr(slash);
        if (file.find(".so") != std::string::npos) files.insert(file);
    }
    return static_cast<int>(files.size());
}

inline double CpuSeconds(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU time of this process so far (every thread).
inline double ProcessCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Prints one goal; false when it is missed.
inline bool PrintGoal(const std::string& label, double ours, double base, std::size_t runs,
                      double goal) {
    const double ratio = base > 0 ? ours / base : 0;
    const bool met = base > 0 && ratio <= goal;
    std::printf("  %-34s %.2fx  (median of %zu, goal <= %.2f)  %s\n", label.c_str(), ratio, runs,
                goal, met ? "met" : "MISSED");
    return met;
}

inline void PrintLoad() {
    std::string load;
    std::getline(std::ifstream("/proc/loadavg"), load);
    std::printf("  (load average at the end: %s)\n", load.c_str());
}

// Runs a program (no shell) in a process of its own, with extra environment entries, and
// returns its standard output; nothing when it cannot start or does not exit 0. What it
// prints on standard error is dropped unless the variable named by verbose is set.
inline std::optional<std::string> OutputOf(const std::vector<std::string>& args,
                                           const std::vector<std::string>& env = {},
                                           const char* verbose = nullptr) {
    int fd[2];
    if (args.empty() || pipe(fd) != 0) return std::nullopt;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fd[0]);
        close(fd[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        dup2(fd[1], STDOUT_FILENO);
        if (!verbose || !std::getenv(verbose)) {
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, STDERR_FILENO);
        }
        close(fd[0]);
        close(fd[1]);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fd[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fd[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    close(fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

// This program's own file.
inline std::string Self() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// Without an X display, starts this program again under xvfb-run (a large screen) and does
// not come back; once there (marked by the variable named by marker) it returns. Returns
// false, having said why under name, when no display can be had.
inline bool OnDisplay(int argc, char** argv, const char* marker, const char* name) {
    if (!std::getenv("DISPLAY") && !std::getenv(marker)) {
        setenv(marker, "1", 1);
        const std::string self = Self();
        std::vector<char*> args = {
            const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
            const_cast<char*>("-screen 0 1600x1200x24"), const_cast<char*>(self.c_str())};
        for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp(args[0], args.data());
        std::fprintf(stderr, "%s: needs an X display or xvfb-run (package xvfb)\n", name);
        return false;
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "%s: xvfb-run gave no display\n", name);
        return false;
    }
    return true;
}

}  // namespace pwmt::bench
