// A reply split into very many tables against the same bytes as records of
// one table: the reader must spend on the first about what it spends on the
// second (goal: at most 3x the CPU), or refuse it at once.
//
// Both replies hold N elements of one field after the status; in the first
// each element has a name of its own (T0000000, T0000001, ...: N one-record
// tables), in the second all share one name of the same length (one table of
// N records). Each read runs in a fresh process (this program started again
// with --read), after one warm-up read each; the runs are interleaved and the
// medians of CPU time and resident growth compared.
//
// Usage: bench_reply_tables [--runs=N] [--tables=N]; other arguments (a
// benchmark library's flags given to every bench) are ignored.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/ReplyProbe.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitParseXMLData.h"
#include "support/FreshProcess.h"

namespace {

namespace fs = std::filesystem;

std::string Reply(long elements, bool ownNames) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<root><status>SUCCESS</status>";
    xml.reserve(static_cast<size_t>(elements) * 32 + 64);
    char name[24];
    for (long i = 0; i < elements; ++i) {
        std::snprintf(name, sizeof name, "T%07ld", ownNames ? i : 0L);
        xml += "<";
        xml += name;
        xml += "><AAC001>";
        xml += std::to_string(100000 + i % 900000);
        xml += "</AAC001></";
        xml += name;
        xml += ">";
    }
    return xml + "</root>";
}

// The child: one first read of the file, what it cost and what came of it.
int ReadOnce(const char* path) {
    const std::string reply = reply_probe::ReadWhole(path);
    reply_probe::Probe probe;
    long tables = -1, records = 0;
    try {
        std::unique_ptr<pwmt::TDataTableList> list = pwmt::TParseXMLData().ParseXML(reply);
        probe.Stop();
        tables = list->Count();
        for (int t = 0; t < list->Count(); ++t) records += list->GetTable(t)->Count();
    } catch (const pwmt::EParseXMLException&) {
        probe.Stop();  // refused
    }
    probe.Print(records, tables, 0);
    std::fflush(stdout);
    _exit(0);  // the freeing is no part of reading
}

struct Run {
    long cpuUs = 0, peakKb = 0, records = 0, tables = 0;
};

bool RunOnce(const std::string& self, const std::string& file, Run& out) {
    const auto output = pwmt::bench::OutputOf({self, "--read", file}, {}, "BENCH_VERBOSE");
    if (!output) return false;
    const std::string& text = *output;
    auto field = [&](const char* key, long& value) {
        const size_t at = text.find(std::string(key) + "=");
        if (at == std::string::npos) return false;
        value = std::strtol(text.c_str() + at + std::strlen(key) + 1, nullptr, 10);
        return true;
    };
    return field("cpu_us", out.cpuUs) && field("peak_kb", out.peakKb) &&
           field("records", out.records) && field("fields", out.tables);
}

using pwmt::bench::Median;

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--read") == 0) return ReadOnce(argv[2]);
    int runs = 5;
    long elements = 1000000;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--runs=", 0) == 0) runs = std::max(1, std::atoi(a.c_str() + 7));
        if (a.rfind("--tables=", 0) == 0) elements = std::max(1L, std::atol(a.c_str() + 9));
    }
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const fs::path dir =
        fs::temp_directory_path() / ("bench-reply-tables-" + std::to_string(getpid()));
    fs::create_directories(dir);
    struct Side {
        const char* label;
        std::string file;
        std::vector<double> cpuMs, peakMb;
        Run last;
    } sides[] = {{"one table of N records", (dir / "records.xml").string(), {}, {}, {}},
                 {"N tables of one record", (dir / "tables.xml").string(), {}, {}, {}}};
    for (int s = 0; s < 2; ++s) {
        std::ofstream(sides[s].file, std::ios::binary) << Reply(elements, s == 1);
    }
    std::printf("replies of %ld elements: %.1f MB each, %d runs each after a warm-up\n", elements,
                static_cast<double>(fs::file_size(sides[0].file)) / 1e6, runs);
    bool ok = true;
    for (int round = -1; round < runs && ok; ++round) {
        for (int k = 0; k < 2 && ok; ++k) {
            Side& side = sides[(round + k + 2) % 2];  // the order turns every round
            Run r;
            if (!RunOnce(self, side.file, r)) {
                std::fprintf(stderr, "bench: the read of %s failed\n", side.file.c_str());
                ok = false;
                break;
            }
            side.last = r;
            if (round < 0) continue;  // warm-up
            side.cpuMs.push_back(static_cast<double>(r.cpuUs) / 1000.0);
            side.peakMb.push_back(static_cast<double>(r.peakKb) / 1024.0);
        }
    }
    fs::remove_all(dir);
    if (!ok) return 1;
    for (const Side& side : sides) {
        const bool refused = side.last.tables < 0;
        std::printf("  %-24s CPU %9.2f ms   resident growth %8.1f MB   %s\n", side.label,
                    Median(side.cpuMs), Median(side.peakMb),
                    refused ? "refused (0021)"
                            : (std::to_string(side.last.tables) + " tables, " +
                               std::to_string(side.last.records) + " records")
                                  .c_str());
    }
    const double ratio = Median(sides[1].cpuMs) / std::max(0.001, Median(sides[0].cpuMs));
    const bool met = ratio <= 3.0;
    std::printf("\nmedian ratios (many tables / one table):\n");
    std::printf("  %-40s %.2fx  (goal <= 3.00) %s\n", "reply: CPU of N tables vs N records", ratio,
                met ? "met" : "NOT MET");
    return 0;
}
