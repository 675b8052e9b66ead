// The grid bench, each run a fresh process on a virtual X display, CPU time
// and peak resident memory (the kernel's VmHWM), medians over interleaved
// runs, the machine's load beside them:
// - fill and first paint of 10,000 and 100,000 rows x 68 columns in our grid
//   against a bare QTableView over a minimal model holding the same UTF-8
//   texts in one reserved buffer;
// - a list query of 10,000, 100,000 and 300,000 rows from the reply's bytes
//   (read, codes translated, the grid filled by its titles, every column
//   sized over every row, painted) against the plain road: libxml2's SAX
//   into one reserved store (an offset and a length per cell), codes by
//   pointing cells at the dictionary's texts, a bare QTableView over a
//   minimal model sized by Qt's default, painted; and beside it against the
//   same road sizing every column over every row, as the grid does;
// - the whole request of the same lists from a loopback server (this
//   program's), through our request layer against libcurl into a reserved
//   buffer followed by the same plain road;
// - with accessibility on, the wall time of a re-query of 10,000 rows and of
//   a submit window's reset after a reader has read the list.
// Without a display it starts itself again under xvfb-run.
// GRID_BENCH_RUNS sets the number of runs per side (default 5; 3 past 10,000
// rows); GRID_BENCH_SIZES the list sizes (default "10000 100000 300000"),
// GRID_BENCH_FILL_SIZES those of the fill (default "10000 100000");
// GRID_BENCH_A11Y=0 leaves out the accessibility figures;
// GRID_BENCH_VERBOSE=1 shows what the measured programs print on stderr.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/TextUtil.h"
#include "foundation/UnitDataModel.h"
#include "foundation/UnitHttpClient.h"
#include "foundation/UnitUtilEntity.h"
#include "foundation/UnitUtilHttp.h"
#include "grid/GridBenchData.h"
#include "support/FakeAgency.h"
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

using namespace pwmt::gridbench;

void Ratio(const char* kind, const char* what, const std::string& size, double ours, double bare,
           const char* unit) {
    const double r = bare > 0 ? ours / bare : 0;
    std::printf("grid: %s %s x 68, %-16s ours %9.1f %s, bare %9.1f %s  %.2fx  (goal %.2fx) %s\n",
                kind, size.c_str(), what, ours, unit, bare, unit, r, kGoal,
                r <= kGoal ? "met" : "not met");
}
}  // namespace

// The reply of a list query of the bench's rows, as the agency sends it
// (GBK), and the field each column shows.
std::string MakeReply(int rows, const std::vector<std::string>& fields) {
    Source source;
    const Codes codes(source);
    std::vector<int> firstColumn;  // per distinct field, the first column that shows it
    for (int c = 2; c < kCols; ++c) {
        bool seen = false;
        for (int f : firstColumn)
            seen = seen || fields[static_cast<size_t>(f)] == fields[static_cast<size_t>(c)];
        if (!seen && !fields[static_cast<size_t>(c)].empty()) firstColumn.push_back(c);
    }
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<root>\n<status>SUCCESS</status>\n";
    xml.reserve(static_cast<size_t>(rows) * 1200);
    for (int r = 0; r < rows; ++r) {
        xml += "<";
        xml += kListName;
        xml += ">";
        for (int c : firstColumn) {
            const std::string& field = fields[static_cast<size_t>(c)];
            xml += "<" + field + ">" + codes.CodeOf(c, source.Cell(r, c)) + "</" + field + ">";
        }
        xml += "</";
        xml += kListName;
        xml += ">\n";
    }
    xml += "</root>\n";
    return pwmt::Utf8ToGbk(xml);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string Load() {
    std::string load;
    std::getline(std::ifstream("/proc/loadavg"), load);
    return load.substr(0, load.find(' ', load.find(' ', load.find(' ') + 1) + 1));
}

void Goal(const std::string& what, int rows, double ours, double plain, int runs,
          const std::string& loadBefore) {
    const double r = plain > 0 ? ours / plain : 0;
    std::printf(
        "grid: %s %d rows: ours %.1f ms, plain %.1f ms CPU  %.2fx  (goal %.2fx) %s"
        "  [median of %d; load %s -> %s]\n",
        what.c_str(), rows, ours, plain, r, kGoal, r <= kGoal ? "met" : "not met", runs,
        loadBefore.c_str(), Load().c_str());
}

int main(int argc, char** argv) {
    if (!pwmt::bench::OnDisplay(argc, argv, "GRID_BENCH_XVFB", "grid bench")) return 1;
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    const std::string dir = std::filesystem::path(pwmt::bench::Self()).parent_path().string();
    const std::string ours = dir + "/grid_fill_ours", bare = dir + "/grid_fill_bare";
    const char* runsText = std::getenv("GRID_BENCH_RUNS");
    const int runsSet = runsText ? std::max(1, std::atoi(runsText)) : 0;

    const auto sizesOf = [](const char* variable, const char* byDefault) {
        std::vector<int> sizes;
        std::istringstream in(std::getenv(variable) ? std::getenv(variable) : byDefault);
        for (int n; in >> n;) sizes.push_back(n);
        return sizes;
    };
    bool ok = true;
    for (int rows : sizesOf("GRID_BENCH_FILL_SIZES", "10000 100000")) {
        const std::string n = std::to_string(rows);
        const int runs = runsSet ? runsSet : 5;
        const std::string load = Load();
        // Warm-up: fonts, caches and the display server's first requests.
        Measure({ours, "fill", n});
        Measure({bare, "fill", n});
        std::map<std::string, std::vector<double>> v;
        for (int i = 0; i < runs; ++i) {
            // Each run in another order, so a busy spell falls on both sides alike.
            std::optional<Figures> o, b;
            if (i % 2 == 0) {
                o = Measure({ours, "fill", n});
                b = Measure({bare, "fill", n});
            } else {
                b = Measure({bare, "fill", n});
                o = Measure({ours, "fill", n});
            }
            if (!o || !b) {
                ok = false;
                continue;
            }
            v["ours cpu"].push_back(o->cpuMs);
            v["bare cpu"].push_back(b->cpuMs);
            v["ours hwm"].push_back(static_cast<double>(o->hwmKb) / 1024);
            v["bare hwm"].push_back(static_cast<double>(b->hwmKb) / 1024);
            v["ours growth"].push_back(static_cast<double>(o->hwmKb - o->baseKb) / 1024);
            v["bare growth"].push_back(static_cast<double>(b->hwmKb - b->baseKb) / 1024);
        }
        if (v["ours cpu"].empty()) continue;
        std::printf("grid: %d runs each, medians (load %s -> %s)\n",
                    static_cast<int>(v["ours cpu"].size()), load.c_str(), Load().c_str());
        Ratio("fill+paint", "CPU time", n, Median(v["ours cpu"]), Median(v["bare cpu"]), "ms");
        Ratio("fill+paint", "peak resident", n, Median(v["ours hwm"]), Median(v["bare hwm"]), "MB");
        Ratio("fill+paint", "peak over start", n, Median(v["ours growth"]),
              Median(v["bare growth"]), "MB");
    }

    // The list query and the whole request, from one reply per size served on
    // the loopback by this program.
    std::vector<std::string> fields(kCols);
    for (int c = 2; c < kCols; ++c)
        pwmt::TUtilEntity::TitleToFieldName(kListName, Titles()[static_cast<size_t>(c)],
                                            fields[static_cast<size_t>(c)]);
    char folderTemplate[] = "/tmp/grid-bench-XXXXXX";
    if (!mkdtemp(folderTemplate)) return 1;
    const std::string folder = folderTemplate;
    const std::string fieldsFile = folder + "/fields", bodyFile = folder + "/body";
    {
        std::ofstream out(fieldsFile);
        for (const std::string& f : fields) out << f << "\n";
    }
    pwmt::TDataTableList payload;
    {
        auto table = std::make_unique<pwmt::TDataTable>();
        auto record = std::make_unique<pwmt::TDataRecord>();
        record->SetValue("AAB001", "100200001");
        table->AddRecord(std::move(record));
        payload.AddTable(std::move(table));
    }
    std::vector<std::string> lines;
    for (const std::string& l : pwmt::TDataTransHttpRequest().BuildParams(payload, kQueryAction))
        lines.push_back(pwmt::EncodeFormLine(l));
    WriteFile(bodyFile, pwmt::JoinFormLines(lines));
    auto served = std::make_shared<std::string>();
    pwmt::test::FakeAgency agency;
    agency.OnAction(kQueryAction, [served](const pwmt::test::RecordedRequest&) {
        pwmt::test::Reply reply;
        reply.Body = *served;
        reply.ContentType = "text/xml; charset=GBK";
        return reply;
    });
    const std::string url = agency.EndpointUrl();
    for (int rows : sizesOf("GRID_BENCH_SIZES", "10000 100000 300000")) {
        const std::string n = std::to_string(rows);
        const std::string replyFile = folder + "/reply-" + n + ".xml";
        *served = MakeReply(rows, fields);
        if (!WriteFile(replyFile, *served)) return 1;
        const int runs = runsSet ? runsSet : rows > 10000 ? 3 : 5;
        // The program refuses a reply past its cap, as it should: no request then.
        const bool requested = served->size() <= pwmt::TransferLimits{}.MaxReplyBytes;
        const std::string load = Load();
        using Args = std::vector<std::string>;
        const Args sides[] = {{ours, "list", replyFile, n},
                              {bare, "list", replyFile, fieldsFile, n},
                              {bare, "list-every-row", replyFile, fieldsFile, n},
                              {ours, "request", url, n},
                              {bare, "request", url, bodyFile, fieldsFile, n}};
        // Warm-up: the reply file in the page cache, fonts, the display.
        Measure(sides[0]);
        Measure(sides[1]);
        std::vector<double> v[5];
        const int count = requested ? 5 : 3;
        for (int i = 0; i < runs; ++i)
            for (int k = 0; k < count; ++k) {
                // A different side first in every run.
                const int side = (k + i) % count;
                if (auto f = Measure(sides[side]))
                    v[side].push_back(f->cpuMs);
                else
                    ok = false;
            }
        if (v[0].empty() || v[1].empty()) continue;
        std::printf("grid: reply of %d rows, %.1f MB (GBK)\n", rows,
                    static_cast<double>(served->size()) / 1e6);
        Goal("list query (reply bytes -> codes -> grid -> every column sized -> painted)", rows,
             Median(v[0]), Median(v[1]), static_cast<int>(v[0].size()), load);
        if (!v[2].empty())
            Goal("list query, the plain road sizing every row as the grid does", rows, Median(v[0]),
                 Median(v[2]), static_cast<int>(v[0].size()), load);
        if (!requested)
            std::printf(
                "grid: whole request %d rows: not measured, the reply (%.1f MB) is past "
                "the program's cap of %.0f MB and is refused\n",
                rows, static_cast<double>(served->size()) / 1e6,
                static_cast<double>(pwmt::TransferLimits{}.MaxReplyBytes) / (1 << 20));
        if (!v[3].empty() && !v[4].empty())
            Goal("whole request (loopback transfer + the list query; plain: curl, reserved)", rows,
                 Median(v[3]), Median(v[4]), static_cast<int>(v[3].size()), load);
        std::filesystem::remove(replyFile);
    }
    std::filesystem::remove_all(folder);
    const int runs = runsSet ? runsSet : 5;
    if (std::getenv("GRID_BENCH_A11Y") && std::strcmp(std::getenv("GRID_BENCH_A11Y"), "0") == 0)
        return ok ? 0 : 1;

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
