// The resident memory a workbook costs to read, each reading a first read in
// a fresh process (the kernel's VmHWM less what the process held before).
//
// Small hostile .xlsx files that name one long shared string from many cells
// (6 KB on disk naming 4 MB from 400 cells; 72 KB naming 64 MB from 2,000)
// must be refused or read within 300 MB. The baseline is an ordinary batch
// sheet of 1,000 people read by the same reader; its figure is printed beside.
//
// Usage: bench_workbook_peak [--runs=N]; other arguments are ignored.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/workbook/Workbook.h"
#include "support/FreshProcess.h"
#include "support/WorkbookParts.h"  // the tests' own .xlsx maker

namespace {

namespace fs = std::filesystem;

double ResidentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
    return 0;
}

bool WriteXlsx(const std::string& file, const std::string& sheetData,
               const std::string& sharedStrings) {
    auto parts = pwmt::test::MinimalXlsxParts(sheetData);
    parts["xl/sharedStrings.xml"] =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
        sharedStrings + "</sst>";
    return pwmt::test::WriteXlsxParts(file, parts);
}

std::string Header() {
    return "<row r=\"4\"><c r=\"A4\" t=\"s\"><v>1</v></c><c r=\"J4\" t=\"s\"><v>2</v></c>"
           "<c r=\"K4\" t=\"s\"><v>3</v></c></row>";
}
std::string HeaderStrings() {
    return "<si><t>序号</t></si><si><t>工伤缴费基数</t></si><si><t>生育缴费基数</t></si>";
}

// `cells` rows from row 5, each naming string 0 in column D.
std::string Hostile(const std::string& file, size_t stringBytes, int cells) {
    std::string data = Header();
    for (int r = 5; r < 5 + cells; ++r)
        data += "<row r=\"" + std::to_string(r) + "\"><c r=\"D" + std::to_string(r) +
                "\" t=\"s\"><v>0</v></c></row>";
    WriteXlsx(file, data,
              "<si><t>" + std::string(stringBytes, 'x') + "</t></si>" + HeaderStrings());
    return file;
}

// 1,000 people of the additions template, inline strings and numbers.
std::string Ordinary(const std::string& file) {
    std::string data = Header();
    for (int i = 0; i < 1000; ++i) {
        const std::string r = std::to_string(5 + i);
        data += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + std::to_string(i + 1) +
                "</v></c><c r=\"B" + r + "\" t=\"inlineStr\"><is><t>110101199001" +
                std::to_string(100000 + i) + "</t></is></c><c r=\"D" + r +
                "\" t=\"inlineStr\"><is><t>人员" + std::to_string(i) + "</t></is></c><c r=\"J" + r +
                "\"><v>3000</v></c><c r=\"K" + r + "\"><v>3000</v></c></row>";
    }
    WriteXlsx(file, data, HeaderStrings());
    return file;
}

// In the child: reads the file as the additions import does and prints its figures.
int ReadOne(const char* file) {
    const double before = ResidentBytes();
    std::string result = "read";
    try {
        pwmt::WorkbookReader book(file, pwmt::WorkbookBounds{pwmt::kWorkbookMaxRows, 11});
        result = "read-" + std::to_string(book.RowCount());
    } catch (const pwmt::WorkbookError&) {
        result = "refused";
    }
    std::printf("growth_kb=%.0f after_kb=%.0f result=%s\n",
                (pwmt::bench::ResidentPeakBytes() - before) / 1024.0, ResidentBytes() / 1024.0,
                result.c_str());
    return 0;
}

struct Figures {
    double growthMb = 0, afterMb = 0;
    std::string result;
};

bool RunChild(const std::string& self, const std::string& file, Figures& out) {
    const auto output = pwmt::bench::OutputOf({self, "--read", file}, {}, "BENCH_VERBOSE");
    if (!output) return false;
    const std::string& text = *output;
    char result[64] = {};
    double growth = 0, after = 0;
    if (std::sscanf(text.c_str(), "growth_kb=%lf after_kb=%lf result=%63s", &growth, &after,
                    result) != 3)
        return false;
    out = {growth / 1024.0, after / 1024.0, result};
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--read") == 0) return ReadOne(argv[2]);
    int runs = 5;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const fs::path dir = fs::temp_directory_path() / ("pwmt-wb-peak-" + std::to_string(getpid()));
    fs::create_directories(dir);

    struct Input {
        std::string label, file;
        double goalMb;  // 0: the baseline
    };
    const std::vector<Input> inputs = {
        {"ordinary 1,000 people", Ordinary((dir / "ordinary.xlsx").string()), 0},
        {"4 MB named from 400 cells", Hostile((dir / "h6k.xlsx").string(), 4u << 20, 400), 300},
        {"64 MB named from 2,000 cells", Hostile((dir / "h72k.xlsx").string(), 64u << 20, 2000),
         300},
    };
    std::printf("Workbook reading, resident growth in a fresh process (median of %d):\n", runs);
    bool met = true;
    double baseline = 0;
    for (const Input& in : inputs) {
        std::vector<double> growth, after;
        Figures f;
        for (int i = 0; i < runs; ++i) {
            if (!RunChild(self, in.file, f)) {
                std::printf("  %s: the reading process failed\n", in.label.c_str());
                met = false;
                break;
            }
            growth.push_back(f.growthMb);
            after.push_back(f.afterMb);
        }
        const double g = pwmt::bench::Median(growth);
        if (in.goalMb == 0) baseline = g;
        std::printf("  %-30s %6.1f KB on disk  %-10s peak +%7.1f MB  after %6.1f MB",
                    in.label.c_str(), static_cast<double>(fs::file_size(in.file)) / 1024.0,
                    f.result.c_str(), g, pwmt::bench::Median(after));
        if (in.goalMb > 0) {
            const bool ok = g <= in.goalMb;
            met = met && ok;
            std::printf("  (goal <= %.0f MB; %.1fx the ordinary sheet)  %s", in.goalMb,
                        baseline > 0 ? g / baseline : 0.0, ok ? "met" : "MISSED");
        }
        std::printf("\n");
    }
    pwmt::bench::PrintLoad();
    std::printf("  every goal %s\n", met ? "met" : "NOT met");
    fs::remove_all(dir);
    return 0;
}
