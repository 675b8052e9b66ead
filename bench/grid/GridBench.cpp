// The grid bench: fill and first paint of 10,000 and 100,000 rows x 68
// columns in our grid against a bare QTableView over a minimal model holding
// the same UTF-8 texts, each run a fresh process on a virtual X display; CPU
// time and peak resident memory (the kernel's VmHWM), medians over interleaved
// runs. Beside them a list window's whole query from its read reply (codes
// to dictionary texts, the grid filled by its titles, sized to its contents,
// painted) against the same bare view filled with the texts already
// translated: CPU time. Then, with accessibility on, the wall time of a re-query of 10,000
// rows and of a submit window's reset after a reader has read the list.
// Without a display it starts itself again under xvfb-run.
// GRID_BENCH_RUNS sets the number of runs per side (default 5);
// GRID_BENCH_VERBOSE=1 shows what the measured programs print on stderr.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/FreshProcess.h"

namespace {
constexpr double kGoal = 1.3;
constexpr double kA11yGoalMs = 2000;

struct Figures {
    double cpuMs = 0, wallMs = 0;
    long hwmKb = 0, baseKb = 0;
    bool bridge = false;  // accessibility came through the desktop bridge
};

std::optional<Figures> Measure(const std::vector<std::string>& args) {
    const auto out = pwmt::bench::OutputOf(args, {}, "GRID_BENCH_VERBOSE");
    if (!out) {
        std::fprintf(stderr, "grid bench: %s failed\n", args[0].c_str());
        return std::nullopt;
    }
    Figures f;
    int rows = 0;
    // The line the program prints (a bus daemon may have printed before it).
    const size_t at = out->rfind("rows=");
    if (at == std::string::npos ||
        std::sscanf(out->c_str() + at, "rows=%d cpu_ms=%lf wall_ms=%lf hwm_kb=%ld base_kb=%ld",
                    &rows, &f.cpuMs, &f.wallMs, &f.hwmKb, &f.baseKb) != 5) {
        std::fprintf(stderr, "grid bench: unreadable output of %s: %s\n", args[0].c_str(),
                     out->c_str());
        return std::nullopt;
    }
    f.bridge = out->find("accessibility=bridge") != std::string::npos;
    return f;
}

using pwmt::bench::Median;

void Ratio(const char* kind, const char* what, const std::string& size, double ours, double bare,
           const char* unit) {
    const double r = bare > 0 ? ours / bare : 0;
    std::printf("grid: %s %s x 68, %-16s ours %9.1f %s, bare %9.1f %s  %.2fx  (goal %.2fx) %s\n",
                kind, size.c_str(), what, ours, unit, bare, unit, r, kGoal,
                r <= kGoal ? "met" : "not met");
}
}  // namespace

int main(int argc, char** argv) {
    if (!pwmt::bench::OnDisplay(argc, argv, "GRID_BENCH_XVFB", "grid bench")) return 1;
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    const std::string dir = std::filesystem::path(pwmt::bench::Self()).parent_path().string();
    const std::string ours = dir + "/grid_fill_ours", bare = dir + "/grid_fill_bare";
    const int runs = std::max(
        1, std::atoi(std::getenv("GRID_BENCH_RUNS") ? std::getenv("GRID_BENCH_RUNS") : "5"));

    bool ok = true;
    for (int rows : {10000, 100000}) {
        const std::string n = std::to_string(rows);
        // Warm-up: fonts, caches and the display server's first requests.
        Measure({ours, "fill", n});
        Measure({ours, "list", n});
        Measure({bare, n});
        std::map<std::string, std::vector<double>> v;
        for (int i = 0; i < runs; ++i) {
            // Each run in another order, so a busy spell falls on every side alike.
            std::optional<Figures> o, l, b;
            const auto fill = [&] { o = Measure({ours, "fill", n}); };
            const auto list = [&] { l = Measure({ours, "list", n}); };
            const auto plain = [&] { b = Measure({bare, n}); };
            switch (i % 3) {
                case 0: fill(), list(), plain(); break;
                case 1: plain(), fill(), list(); break;
                default: list(), plain(), fill(); break;
            }
            if (!o || !l || !b) {
                ok = false;
                continue;
            }
            v["list cpu"].push_back(l->cpuMs);
            v["ours cpu"].push_back(o->cpuMs);
            v["bare cpu"].push_back(b->cpuMs);
            v["ours hwm"].push_back(static_cast<double>(o->hwmKb) / 1024);
            v["bare hwm"].push_back(static_cast<double>(b->hwmKb) / 1024);
            v["ours growth"].push_back(static_cast<double>(o->hwmKb - o->baseKb) / 1024);
            v["bare growth"].push_back(static_cast<double>(b->hwmKb - b->baseKb) / 1024);
        }
        if (v["ours cpu"].empty()) continue;
        std::printf("grid: %d runs each, medians\n", static_cast<int>(v["ours cpu"].size()));
        Ratio("fill+paint", "CPU time", n, Median(v["ours cpu"]), Median(v["bare cpu"]), "ms");
        Ratio("fill+paint", "peak resident", n, Median(v["ours hwm"]), Median(v["bare hwm"]), "MB");
        Ratio("fill+paint", "peak over start", n, Median(v["ours growth"]),
              Median(v["bare growth"]), "MB");
        Ratio("list query (codes to texts, fill, size, paint)", "CPU time", n,
              Median(v["list cpu"]), Median(v["bare cpu"]), "ms");
    }

    // Accessibility on: the desktop bridge when an accessibility bus runs,
    // else Qt's accessibility switched on in the process.
    setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    struct Case {
        const char* label;
        std::vector<std::string> args;
    };
    // A private session bus with the accessibility bus on it, as a desktop
    // with a screen reader has; the program is passed as "$0" "$@".
    const bool bus = access("/usr/libexec/at-spi-bus-launcher", X_OK) == 0 &&
                     pwmt::bench::OutputOf({"sh", "-c", "command -v dbus-run-session"}).has_value();
    auto onBus = [&](std::vector<std::string> args) {
        if (!bus) return args;
        std::vector<std::string> wrapped = {
            "dbus-run-session", "--", "sh", "-c",
            "/usr/libexec/at-spi-bus-launcher --launch-immediately & sleep 1; exec \"$0\" \"$@\""};
        wrapped.insert(wrapped.end(), args.begin(), args.end());
        return wrapped;
    };
    std::printf("grid: accessibility through %s\n",
                bus ? "the desktop bridge on a private accessibility bus"
                    : "Qt's accessibility switched on in the process (no accessibility bus)");
    for (const Case& c :
         {Case{"re-query of 10000 rows after a reader read 165", {ours, "a11y-requery", "10000"}},
          Case{"submit window reset, 85 x 74", {ours, "a11y-submit"}}}) {
        std::vector<double> wall;
        int bridged = 0;
        for (int i = 0; i < std::max(1, runs / 2); ++i)
            if (auto f = Measure(onBus(c.args))) {
                wall.push_back(f->wallMs);
                bridged += f->bridge;
            }
        if (wall.empty()) {
            ok = false;
            continue;
        }
        const double ms = Median(wall);
        std::printf(
            "grid: accessibility on, %-48s %8.1f ms  (goal %.0f ms) %s [bridge in %d of %d runs]\n",
            c.label, ms, kA11yGoalMs, ms <= kA11yGoalMs ? "met" : "not met", bridged,
            static_cast<int>(wall.size()));
    }
    return ok ? 0 : 1;
}
