// The main-window bench: a list of 10,000 rows scrolled 30 pages and queried
// again, in the program's main window with the home page's browser tab open,
// against the same grid in a bare window; CPU time of every thread, each run
// a fresh process on a virtual X display, medians over interleaved runs.
// Both sides show the grid at one size (as many rows a page).
// Also measured, for comparison: the main window with the page composed
// through OpenGL (whatever renderer the display offers).
// Without a display it starts itself again under xvfb-run.
// MAINWINDOW_BENCH_RUNS sets the number of runs per side (default 5);
// MAINWINDOW_BENCH_VERBOSE=1 shows what the measured programs print on stderr.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/FreshProcess.h"

namespace {
constexpr double kGoal = 1.3;

struct Figures {
    double scrollMs = 0, requeryMs = 0;
    std::string drawing;
    int pageRows = 0, width = 0, height = 0;
};

std::optional<Figures> Measure(const std::vector<std::string>& args,
                               const std::vector<std::string>& env = {}) {
    const auto out = pwmt::bench::OutputOf(args, env, "MAINWINDOW_BENCH_VERBOSE");
    const size_t at = out ? out->rfind("scroll_ms=") : std::string::npos;
    Figures f;
    char drawing[32] = {};
    if (at == std::string::npos ||
        std::sscanf(out->c_str() + at,
                    "scroll_ms=%lf requery_ms=%lf drawing=%31s page_rows=%d viewport=%dx%d",
                    &f.scrollMs, &f.requeryMs, drawing, &f.pageRows, &f.width, &f.height) != 6) {
        std::fprintf(stderr, "mainwindow bench: %s %s failed\n", args[0].c_str(),
                     args.size() > 1 ? args[1].c_str() : "");
        return std::nullopt;
    }
    f.drawing = drawing;
    return f;
}
}  // namespace

int main(int argc, char** argv) {
    if (!pwmt::bench::OnDisplay(argc, argv, "MAINWINDOW_BENCH_XVFB", "mainwindow bench")) return 1;
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The engine runs as root in CI and containers: no sandbox there.
    if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    const std::string program =
        std::filesystem::path(pwmt::bench::Self()).parent_path().string() + "/mainwindow_list";
    const char* runsText = std::getenv("MAINWINDOW_BENCH_RUNS");
    const int runs = std::max(1, std::atoi(runsText ? runsText : "5"));
    const std::string rows = "10000";
    const std::vector<std::string> opengl = {"QSG_RHI_BACKEND=opengl"};

    // Warm-up: fonts, caches, the display server's and the engine's first start.
    Measure({program, "bare", rows});
    Measure({program, "tab", rows});
    std::map<std::string, std::vector<double>> v;
    std::string drawing;
    int pageRows = 0;
    for (int i = 0; i < runs; ++i) {
        std::optional<Figures> t, b, g;
        if (i % 2 == 0) {
            t = Measure({program, "tab", rows});
            b = Measure({program, "bare", rows});
            g = Measure({program, "tab", rows}, opengl);
        } else {
            g = Measure({program, "tab", rows}, opengl);
            b = Measure({program, "bare", rows});
            t = Measure({program, "tab", rows});
        }
        if (!t || !b) return 1;
        if (t->pageRows != b->pageRows || t->width != b->width || t->height != b->height) {
            std::fprintf(stderr,
                         "mainwindow bench: the sides show different pages: tab %d rows in %dx%d, "
                         "bare %d rows in %dx%d\n",
                         t->pageRows, t->width, t->height, b->pageRows, b->width, b->height);
            return 1;
        }
        pageRows = t->pageRows;
        drawing = t->drawing;
        v["tab scroll"].push_back(t->scrollMs);
        v["tab requery"].push_back(t->requeryMs);
        v["bare scroll"].push_back(b->scrollMs);
        v["bare requery"].push_back(b->requeryMs);
        if (g) {
            v["gl scroll"].push_back(g->scrollMs);
            v["gl requery"].push_back(g->requeryMs);
        }
    }
    using pwmt::bench::Median;
    const auto n = v["tab scroll"].size();
    std::printf(
        "mainwindow: %zu runs each, medians of CPU time (every thread); %d rows a page on "
        "both sides\n",
        n, pageRows);
    std::printf("mainwindow: tab drawn with %s; scroll 30 pages: tab %.1f ms, bare %.1f ms",
                drawing.c_str(), Median(v["tab scroll"]), Median(v["bare scroll"]));
    if (!v["gl scroll"].empty()) std::printf(", tab over OpenGL %.1f ms", Median(v["gl scroll"]));
    std::printf("\nmainwindow: re-query 10000 rows: tab %.1f ms, bare %.1f ms",
                Median(v["tab requery"]), Median(v["bare requery"]));
    if (!v["gl requery"].empty()) std::printf(", tab over OpenGL %.1f ms", Median(v["gl requery"]));
    std::printf("\n");
    bool ok = pwmt::bench::PrintGoal("main window list scroll (CPU)", Median(v["tab scroll"]),
                                     Median(v["bare scroll"]), n, kGoal);
    ok = pwmt::bench::PrintGoal("main window list re-query (CPU)", Median(v["tab requery"]),
                                Median(v["bare requery"]), n, kGoal) &&
         ok;
    if (!v["gl scroll"].empty())
        std::printf("  (with the page over OpenGL instead: scroll %.2fx, re-query %.2fx)\n",
                    Median(v["gl scroll"]) / Median(v["bare scroll"]),
                    Median(v["gl requery"]) / Median(v["bare requery"]));
    pwmt::bench::PrintLoad();
    return ok ? 0 : 1;
}
