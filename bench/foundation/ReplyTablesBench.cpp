// Replies shaped to cost the reader out of proportion to their bytes, each
// against plain records of the same bytes: the reader must refuse such a
// reply at once or read it within 3x the CPU of the plain one, and keep its
// memory within a small multiple of the reply's bytes.
//
// Shapes (--shape=NAME, or all of them):
//   tables      N elements after the status, each of a name of its own (N
//               one-record tables), against N records of one name
//   names       one table of N records whose field has a name of its own in
//               each record, against the same field name in every record
//   attributes  one record element with A attributes, against plain records
//   tiny        records of one one-letter field (the most records per byte),
//               against ordinary records of seven fields
// Each read runs in a fresh process (this program started again with
// --read), after one warm-up read each; the runs are interleaved and the
// medians of CPU time and resident growth compared.
//
// Usage: bench_reply_tables [--runs=N] [--shape=NAME] [--tables=N] [--attributes=A]
// [--tiny-mb=M]; other arguments (a benchmark library's flags given to every
// bench) are ignored.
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

const char kHead[] = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<root><status>SUCCESS</status>";

// N elements of one field; the element's name (tables) or the field's name
// (names) of its own, or all one.
std::string Elements(long elements, bool ownNames, bool fieldNames) {
    std::string xml = kHead;
    xml.reserve(static_cast<size_t>(elements) * 36 + 64);
    char own[24], one[24];
    std::snprintf(one, sizeof one, "T%07d", 0);
    for (long i = 0; i < elements; ++i) {
        std::snprintf(own, sizeof own, "T%07ld", ownNames ? i : 0L);
        const char* table = fieldNames ? one : own;
        const char* field = fieldNames ? own : "AAC001";
        xml += "<";
        xml += table;
        xml += "><";
        xml += field;
        xml += ">";
        xml += std::to_string(100000 + i % 900000);
        xml += "</";
        xml += field;
        xml += "></";
        xml += table;
        xml += ">";
    }
    return xml + "</root>";
}

// Plain records of seven ordinary fields up to about `bytes`.
std::string PlainRecords(size_t bytes) {
    std::string xml = kHead;
    xml.reserve(bytes + 512);
    for (long i = 0; xml.size() < bytes; ++i) {
        const std::string n = std::to_string(1000000000L + i);
        xml += "<AC01><AAB001>440100000001</AAB001><AAC001>" + n +
               "</AAC001><AAC002>110101199003074514</AAC002><AAC003>ZHANG SAN</AAC003>"
               "<AAE030>2026-03-01</AAE030><AAC008>1</AAC008><BAE001>" +
               n.substr(4) + "</BAE001></AC01>";
    }
    return xml + "</root>";
}

std::string ManyAttributes(long attributes) {
    std::string xml = kHead;
    xml += "<AC01";
    for (long i = 0; i < attributes; ++i) xml += " a" + std::to_string(i) + "=\"1\"";
    return xml + "><AAC001>1</AAC001></AC01></root>";
}

std::string TinyRecords(size_t bytes) {
    std::string xml = kHead;
    xml.reserve(bytes + 64);
    while (xml.size() < bytes) xml += "<a><b>1</b></a>";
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

struct Side {
    std::string label;
    std::string file;
    double mb = 0;
    std::vector<double> cpuMs, peakMb;
    Run last;
};

// Measures the plain side [0] and the shaped side [1]; false when a read failed.
bool Measure(const std::string& self, Side (&sides)[2], int runs) {
    for (int round = -1; round < runs; ++round) {
        for (int k = 0; k < 2; ++k) {
            Side& side = sides[(round + k + 2) % 2];  // the order turns every round
            Run r;
            if (!RunOnce(self, side.file, r)) {
                std::fprintf(stderr, "bench: the read of %s failed\n", side.file.c_str());
                return false;
            }
            side.last = r;
            if (round < 0) continue;  // warm-up
            side.cpuMs.push_back(static_cast<double>(r.cpuUs) / 1000.0);
            side.peakMb.push_back(static_cast<double>(r.peakKb) / 1024.0);
        }
    }
    return true;
}

void Print(const Side& side) {
    const bool refused = side.last.tables < 0;
    std::printf("  %-30s %6.1f MB  CPU %9.2f ms  resident growth %8.1f MB (%5.2fx the reply)  %s\n",
                side.label.c_str(), side.mb, Median(side.cpuMs), Median(side.peakMb),
                Median(side.peakMb) * 1.048576 / side.mb,
                refused ? "refused (0021)"
                        : (std::to_string(side.last.tables) + " tables, " +
                           std::to_string(side.last.records) + " records")
                              .c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--read") == 0) return ReadOnce(argv[2]);
    int runs = 5;
    long elements = 1000000, attributes = 300000;
    long tinyMb = 90;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--runs=", 0) == 0) runs = std::max(1, std::atoi(a.c_str() + 7));
        if (a.rfind("--tables=", 0) == 0) elements = std::max(1L, std::atol(a.c_str() + 9));
        if (a.rfind("--attributes=", 0) == 0) attributes = std::max(1L, std::atol(a.c_str() + 13));
        if (a.rfind("--tiny-mb=", 0) == 0) tinyMb = std::max(1L, std::atol(a.c_str() + 10));
        if (a.rfind("--shape=", 0) == 0) only = a.substr(8);
    }
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const fs::path dir =
        fs::temp_directory_path() / ("bench-reply-shapes-" + std::to_string(getpid()));
    fs::create_directories(dir);

    struct Shape {
        const char* name;
        const char* plainLabel;
        const char* shapedLabel;
        std::string plain, shaped;  // made only when the shape runs
    };
    std::vector<Shape> shapes = {
        {"tables", "one table of N records", "N tables of one record", {}, {}},
        {"names", "one field name in N records", "a field name per record", {}, {}},
        {"attributes", "plain records", "one record, A attributes", {}, {}},
        {"tiny", "records of seven fields", "records of one letter", {}, {}},
    };
    std::printf(
        "reply shapes: N = %ld elements, A = %ld attributes, %ld MB of tiny records; %d "
        "runs each after a warm-up\n",
        elements, attributes, tinyMb, runs);
    struct Ratio {
        std::string label;
        double value;
    };
    std::vector<Ratio> ratios;
    bool ok = true;
    for (Shape& shape : shapes) {
        if (!only.empty() && only != shape.name) continue;
        const std::string name = shape.name;
        std::string plain, shaped;
        if (name == "tables" || name == "names") {
            const bool names = name == "names";
            plain = Elements(elements, false, names);
            shaped = Elements(elements, true, names);
        } else if (name == "attributes") {
            shaped = ManyAttributes(attributes);
            plain = PlainRecords(shaped.size());
        } else {
            shaped = TinyRecords(static_cast<size_t>(tinyMb) << 20);
            plain = PlainRecords(shaped.size());
        }
        Side sides[2] = {
            {shape.plainLabel, (dir / (name + "-plain.xml")).string(), 0, {}, {}, {}},
            {shape.shapedLabel, (dir / (name + "-shaped.xml")).string(), 0, {}, {}, {}}};
        std::ofstream(sides[0].file, std::ios::binary) << plain;
        std::ofstream(sides[1].file, std::ios::binary) << shaped;
        sides[0].mb = static_cast<double>(plain.size()) / 1e6;
        sides[1].mb = static_cast<double>(shaped.size()) / 1e6;
        plain.clear();
        plain.shrink_to_fit();
        shaped.clear();
        shaped.shrink_to_fit();
        std::printf("shape %s:\n", shape.name);
        std::fflush(stdout);
        if (!Measure(self, sides, runs)) {
            ok = false;
            break;
        }
        Print(sides[0]);
        Print(sides[1]);
        std::fflush(stdout);
        // CPU per byte of the shaped reply against the plain one's.
        const double cpu = (Median(sides[1].cpuMs) / sides[1].mb) /
                           std::max(1e-9, Median(sides[0].cpuMs) / sides[0].mb);
        ratios.push_back({std::string("reply: CPU of ") + shape.name + " vs plain records", cpu});
        ratios.push_back({std::string("reply: peak of ") + shape.name + " / its bytes",
                          Median(sides[1].peakMb) * 1.048576 / sides[1].mb});
        fs::remove(sides[0].file);
        fs::remove(sides[1].file);
    }
    fs::remove_all(dir);
    if (!ok) return 1;
    std::printf("\nmedian ratios (shaped reply / plain records of the same bytes):\n");
    for (const Ratio& r : ratios) {
        const bool peak = r.label.find("peak") != std::string::npos;
        const double goal = peak ? 5.0 : 3.0;
        std::printf("  %-44s %.2fx  (goal <= %.2f) %s\n", r.label.c_str(), r.value, goal,
                    r.value <= goal ? "met" : "NOT MET");
    }
    pwmt::bench::PrintLoad();
    return 0;
}
