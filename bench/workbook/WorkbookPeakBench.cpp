// The resident memory a workbook costs to read, each reading a first read in
// a fresh process (the kernel's VmHWM less what the process held before).
//
// Small hostile .xlsx files that name one long shared string from many cells
// (6 KB on disk naming 4 MB from 400 cells; 72 KB naming 64 MB from 2,000)
// must be refused or read within 300 MB; so must the shapes that cost
// minutes with libxml2's limits off (entities nested nine deep in the sheet
// name, a 20 MiB comment, processing instruction or CDATA section, a 20 MiB
// attribute value on a cell, 2 GiB of blanks between two rows, four parts of
// 250 MiB of blanks, a cell of 100,000 attributes), each also within 2 s of
// processor time. The baseline is
// an ordinary batch sheet of 1,000 people read by the same reader; its
// figures are printed beside.
//
// Usage: bench_workbook_peak [--runs=N]; other arguments are ignored.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/workbook/Workbook.h"
#include "support/FreshProcess.h"
#include "support/WorkbookParts.h"  // the tests' own .xlsx maker

namespace {

namespace fs = std::filesystem;

// Reads the current resident set from the VmRSS line of /proc/self/status. std::stod skips the
// leading blanks and stops at the " kB" suffix, so the kB figure is multiplied by 1024 to give
// bytes. Returns 0 when no such line is found.
double ResidentBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
    return 0;
}

// Starts from the minimal part set around sheetData and replaces its shared-strings part with an
// <sst> root holding the given <si> entries. Callers ignore the returned flag.
bool WriteXlsx(const std::string& file, const std::string& sheetData,
               const std::string& sharedStrings) {
    auto parts = pwmt::test::MinimalXlsxParts(sheetData);
    parts["xl/sharedStrings.xml"] =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
        sharedStrings + "</sst>";
    return pwmt::test::WriteXlsxParts(file, parts);
}

// Row 4 names shared strings 1, 2 and 3 in columns A, J and K. Hostile therefore puts its long
// string at index 0, ahead of the three header strings.
std::string Header() {
    return "<row r=\"4\"><c r=\"A4\" t=\"s\"><v>1</v></c><c r=\"J4\" t=\"s\"><v>2</v></c>"
           "<c r=\"K4\" t=\"s\"><v>3</v></c></row>";
}
std::string HeaderStrings() {
    return "<si><t>序号</t></si><si><t>工伤缴费基数</t></si><si><t>生育缴费基数</t></si>";
}

// `cells` rows from row 5, each naming string 0 in column D.
std::string Hostile(const std::string& file, size_t stringBytes, int cells) {
    // The file stays small because each row only names index 0. The cost lies in copying that
    // string once per cell: 400 cells of 4 MiB make 1,600 MiB, and 2,000 cells of 64 MiB make 125
    // GiB, both far past the 300 MB goal.
    std::string data = Header();
    // Rows run from 5 to 4 + cells, with one cell each in column D.
    for (int r = 5; r < 5 + cells; ++r)
        data += "<row r=\"" + std::to_string(r) + "\"><c r=\"D" + std::to_string(r) +
                "\" t=\"s\"><v>0</v></c></row>";
    WriteXlsx(file, data,
              "<si><t>" + std::string(stringBytes, 'x') + "</t></si>" + HeaderStrings());
    return file;
}

// 1,000 people of the additions template, inline strings and numbers.
std::string Ordinary(const std::string& file) {
    // Rows run from 5 to 1,004. Each ID is a fixed prefix plus 100000 + i, so every ID has the
    // same 18 characters.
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

// The namespace attribute for the root elements that the makers below build by hand.
const std::string kNs = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
// The one worksheet part, which Blanks and FourBlankParts replace with a repeated part.
const std::string kSheet = "xl/worksheets/sheet1.xml";

// Rows 1 and 2 each hold one inline string, so a reader that gets past the filler between them
// still has two rows to report.
std::string Rows() {
    return "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c></row>";
}
std::string LastRow() {
    return "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>b</t></is></c></row>";
}

// A sheet with `between` between its two rows.
std::string Between(const std::string& file, const std::string& between) {
    // The filler goes inside sheetData, after row 1 and before row 2.
    auto parts = pwmt::test::MinimalXlsxParts(Rows() + between + LastRow());
    pwmt::test::WriteXlsxParts(file, parts);
    return file;
}

// e0 is 10 characters and each e_i holds ten references to e_(i-1). Fully expanded, e9 comes to 10
// × 10^9 = 10^10 characters, and it is used as the sheet's name.
std::string NestedEntities(const std::string& file) {
    std::string doc = "<?xml version=\"1.0\"?><!DOCTYPE workbook [<!ENTITY e0 \"xxxxxxxxxx\">";
    for (int i = 1; i <= 9; ++i) {
        doc += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) doc += "&e" + std::to_string(i - 1) + ";";
        doc += "\">";
    }
    doc += "]><workbook " + kNs +
           " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<sheets><sheet name=\"&e9;\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    // The sheet stays ordinary; only workbook.xml is replaced.
    auto parts = pwmt::test::MinimalXlsxParts(Rows());
    parts["xl/workbook.xml"] = doc;
    pwmt::test::WriteXlsxParts(file, parts);
    return file;
}

// The sheet is given as a repeated part: its head, then ' ' repeated `count` times, then its tail.
// This maker never builds the 2 GiB run as one string.
std::string Blanks(const std::string& file, uint64_t count) {
    pwmt::test::WriteXlsxParts(file, pwmt::test::MinimalXlsxParts(""),
                               {{kSheet,
                                 {"<worksheet " + kNs + "><sheetData>" + Rows(), ' ', count,
                                  LastRow() + "</sheetData></worksheet>"}}});
    return file;
}

// Pads the workbook, shared-strings, styles and sheet parts with `each` blanks apiece. With 250
// MiB that makes 1,000 MiB across the four parts. The padded lambda puts the blanks after the
// part's content, just before its closing tag.
std::string FourBlankParts(const std::string& file, uint64_t each) {
    auto padded = [&](const std::string& root, const std::string& inside) {
        return pwmt::test::RepeatedPart{"<" + root + " " + kNs + ">" + inside, ' ', each,
                                        "</" + root + ">"};
    };
    pwmt::test::WriteXlsxParts(
        file, pwmt::test::MinimalXlsxParts(""),
        {{"xl/workbook.xml",
          padded(
              "workbook",
              "<sheets><sheet name=\"S\" sheetId=\"1\" xmlns:r=\"http://schemas."
              "openxmlformats.org/officeDocument/2006/relationships\" r:id=\"rId1\"/></sheets>")},
         {"xl/sharedStrings.xml", padded("sst", "")},
         {"xl/styles.xml", padded("styleSheet", "")},
         {kSheet,
          {"<worksheet " + kNs + "><sheetData>" + Rows(), ' ', each,
           LastRow() + "</sheetData></worksheet>"}}});
    return file;
}

// In the child: reads the file as the additions import does and prints its figures.
int ReadOne(const char* file) {
    // Resident size is taken before the reader exists, so growth counts only what the read adds.
    const double before = ResidentBytes();
    const double cpuBefore = pwmt::bench::ProcessCpuSeconds();
    std::string result = "read";
    // Only WorkbookError counts as a refusal. Any other exception ends the child without its line,
    // and RunChild then reports the run as failed.
    try {
        // Reads up to kWorkbookMaxRows rows of 11 columns, the whole sheet.
        pwmt::WorkbookReader book(file, pwmt::WorkbookBounds{pwmt::kWorkbookMaxRows, 11});
        result = "read-" + std::to_string(book.RowCount());
    } catch (const pwmt::WorkbookError&) {
        result = "refused";
    }
    const double cpu = pwmt::bench::ProcessCpuSeconds() - cpuBefore;
    // The fields and their order must match the pattern RunChild parses: growth, after, cpu, peak,
    // result.
    std::printf("growth_kb=%.0f after_kb=%.0f cpu_ms=%.0f peak_kb=%.0f result=%s\n",
                (pwmt::bench::ResidentPeakBytes() - before) / 1024.0, ResidentBytes() / 1024.0,
                cpu * 1000.0, pwmt::bench::ResidentPeakBytes() / 1024.0, result.c_str());
    return 0;
}

// In the child: writes an error workbook of `rows` rows of 16 columns, as the
// batch windows do, and prints what the whole road (setting the cells and
// saving) cost and the file's size.
int WriteOne(const char* file, int rows) {
    // Takes the same measures as ReadOne, plus the file's size after Save. main parses the six
    // fields in this order.
    const double before = ResidentBytes();
    const double cpuBefore = pwmt::bench::ProcessCpuSeconds();
    pwmt::WorkbookWriter w(file);
    w.SetFontColorIndex(5);
    w.SetHorizontalAlignment("A1:E1", pwmt::HorizontalAlign::Center);
    for (int c = 1; c <= 3; ++c) w.SetColumnTextFormat(c);
    for (int c = 1; c <= 16; ++c) w.SetCell(1, c, "标题" + std::to_string(c));
    // Data rows run from 2 to rows + 1, below the title row. Column 2 gets an ID-like text and
    // every other cell a text naming its row and column, so no two cells share a value. 10,000
    // rows make 160,000 cells; 70,000 rows make 1,120,000.
    for (int r = 2; r <= rows + 1; ++r)
        for (int c = 1; c <= 16; ++c)
            w.SetCell(r, c,
                      c == 2 ? "1101011990030" + std::to_string(10000 + r)
                             : "第" + std::to_string(r) + "行" + std::to_string(c) + "列的值");
    std::string result = "written";
    try {
        w.Save();
    } catch (const pwmt::WorkbookError&) {
        result = "failed";
    }
    const double cpu = pwmt::bench::ProcessCpuSeconds() - cpuBefore;
    std::printf("growth_kb=%.0f after_kb=%.0f cpu_ms=%.0f peak_kb=%.0f result=%s file_kb=%.0f\n",
                (pwmt::bench::ResidentPeakBytes() - before) / 1024.0, ResidentBytes() / 1024.0,
                cpu * 1000.0, pwmt::bench::ResidentPeakBytes() / 1024.0, result.c_str(),
                static_cast<double>(fs::file_size(file)) / 1024.0);
    return 0;
}

// One child's figures, converted to MB and seconds.
struct Figures {
    double growthMb = 0, afterMb = 0, cpuS = 0, peakMb = 0;
    std::string result;
};

// Reruns this program with --read in a fresh process. Returns false when the child yields no
// output or its line does not parse into all five fields. On false, `out` is left as it was.
bool RunChild(const std::string& self, const std::string& file, Figures& out) {
    const auto output = pwmt::bench::OutputOf({self, "--read", file}, {}, "BENCH_VERBOSE");
    if (!output) return false;
    const std::string& text = *output;
    char result[64] = {};
    double growth = 0, after = 0, cpu = 0, peak = 0;
    // The %63s bound keeps the result word within the 64-byte buffer, its terminator included.
    if (std::sscanf(text.c_str(), "growth_kb=%lf after_kb=%lf cpu_ms=%lf peak_kb=%lf result=%63s",
                    &growth, &after, &cpu, &peak, result) != 5)
        return false;
    // Divides kB by 1024 to give MB, and ms by 1000 to give seconds.
    out = {growth / 1024.0, after / 1024.0, cpu / 1000.0, peak / 1024.0, result};
    return true;
}

}  // namespace

// The --read and --write forms are how the parent reruns itself as a child. They are checked first
// so that a child never makes files.
int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--read") == 0) return ReadOne(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "--write") == 0)
        return WriteOne(argv[2], std::atoi(argv[3]));
    int runs = 5;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
    // The children run the same binary, found through /proc/self/exe.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // The process ID in the name keeps separate runs' files apart; the directory is removed at the
    // end.
    const fs::path dir = fs::temp_directory_path() / ("pwmt-wb-peak-" + std::to_string(getpid()));
    fs::create_directories(dir);

    struct Input {
        std::string label, file;
        // The baseline's medians become the divisors for every later input's ratios.
        double goalMb;   // 0: the baseline
        double goalCpu;  // seconds; 0: none
    };
    // 20 MiB of 'x', shared by the comment, processing instruction, CDATA and attribute inputs.
    const std::string x20(20u << 20, 'x');
    // 2048 × mib is 2 GiB, computed in uint64_t.
    const uint64_t mib = 1u << 20;
    // The ordinary sheet comes first so its figures are set before any ratio is printed.
    const std::vector<Input> inputs = {
        {"ordinary 1,000 people", Ordinary((dir / "ordinary.xlsx").string()), 0, 0},
        {"4 MB named from 400 cells", Hostile((dir / "h6k.xlsx").string(), 4u << 20, 400), 300, 0},
        {"64 MB named from 2,000 cells", Hostile((dir / "h72k.xlsx").string(), 64u << 20, 2000),
         300, 0},
        {"entities nested nine deep", NestedEntities((dir / "entities.xlsx").string()), 300, 2},
        {"20 MiB comment", Between((dir / "comment.xlsx").string(), "<!--" + x20 + "-->"), 300, 2},
        {"20 MiB processing instr.", Between((dir / "pi.xlsx").string(), "<?pi " + x20 + "?>"), 300,
         2},
        {"20 MiB CDATA section", Between((dir / "cdata.xlsx").string(), "<![CDATA[" + x20 + "]]>"),
         300, 2},
        {"20 MiB attribute value",
         Between((dir / "attr.xlsx").string(),
                 "<row r=\"3\"><c r=\"A3\" x=\"" + x20 + "\"><v>1</v></c></row>"),
         300, 2},
        {"100,000 attributes on a cell",
         Between((dir / "attrs.xlsx").string(),
                 [] {
                     // Builds 100,000 empty attributes, a0 through a99999, on a single cell.
                     std::string tag = "<row r=\"3\"><c r=\"A3\"";
                     for (int i = 0; i < 100000; ++i) tag += " a" + std::to_string(i) + "=\"\"";
                     return tag + "><v>1</v></c></row>";
                 }()),
         300, 2},
        {"2 GiB of blanks between rows", Blanks((dir / "blanks.xlsx").string(), 2048 * mib), 300,
         2},
        {"four parts of 250 MiB blanks", FourBlankParts((dir / "four.xlsx").string(), 250 * mib),
         300, 2},
    };
    std::printf(
        "Workbook reading in a fresh process (median of %d): resident growth and peak,\n"
        "processor time of the reading:\n",
        runs);
    bool met = true;
    double baseline = 0, baselineCpu = 0;
    for (const Input& in : inputs) {
        std::vector<double> growth, after, cpu, peak;
        Figures f;
        // A failed run stops this input's runs; f.result keeps the last successful run's word.
        for (int i = 0; i < runs; ++i) {
            if (!RunChild(self, in.file, f)) {
                std::printf("  %s: the reading process failed\n", in.label.c_str());
                met = false;
                break;
            }
            growth.push_back(f.growthMb);
            after.push_back(f.afterMb);
            cpu.push_back(f.cpuS);
            peak.push_back(f.peakMb);
        }
        // Each measure's median is taken on its own, so the printed figures may come from
        // different runs.
        const double g = pwmt::bench::Median(growth);
        const double c = pwmt::bench::Median(cpu);
        // The comma operator sets both baseline figures.
        if (in.goalMb == 0) baseline = g, baselineCpu = c;
        std::printf(
            "  %-30s %7.1f KB on disk  %-10s +%6.1f MB (peak %6.1f MB) after %6.1f MB"
            "  cpu %6.3f s",
            in.label.c_str(), static_cast<double>(fs::file_size(in.file)) / 1024.0,
            f.result.c_str(), g, pwmt::bench::Median(peak), pwmt::bench::Median(after), c);
        // Memory is always checked; processor time only when goalCpu is nonzero. A ratio prints as
        // 0.0 while its baseline is 0.
        if (in.goalMb > 0) {
            const bool ok = g <= in.goalMb && (in.goalCpu == 0 || c <= in.goalCpu);
            met = met && ok;
            std::printf("  (goal <= %.0f MB", in.goalMb);
            if (in.goalCpu > 0) std::printf(", <= %.0f s", in.goalCpu);
            std::printf("; %.1fx / %.1fx the ordinary sheet)  %s",
                        baseline > 0 ? g / baseline : 0.0, baselineCpu > 0 ? c / baselineCpu : 0.0,
                        ok ? "met" : "MISSED");
        }
        std::printf("\n");
    }
    // Saving checks the file it wrote; the check reads it part by part.
    std::printf(
        "Error workbook writing in a fresh process (median of %d): resident growth of "
        "the whole road (cells set, then Save) against the file's size:\n",
        runs);
    // Two sizes, seven times apart, show whether the write's growth follows the rows. The goal is
    // the same 8 MB for both.
    for (const int rows : {10000, 70000}) {
        std::vector<double> growth, cpu;
        double fileKb = 0;
        std::string result;
        for (int i = 0; i < runs; ++i) {
            // Each run writes over the same path.
            const std::string file = (dir / "errors.xlsx").string();
            const auto output = pwmt::bench::OutputOf({self, "--write", file, std::to_string(rows)},
                                                      {}, "BENCH_VERBOSE");
            double g = 0, after = 0, c = 0, peak = 0, size = 0;
            char res[64] = {};
            if (!output ||
                std::sscanf(output->c_str(),
                            "growth_kb=%lf after_kb=%lf cpu_ms=%lf peak_kb=%lf result=%63s "
                            "file_kb=%lf",
                            &g, &after, &c, &peak, res, &size) != 6) {
                std::printf("  %d rows: the writing process failed\n", rows);
                met = false;
                break;
            }
            // Converts kB to MB and ms to seconds, as RunChild does for reads.
            growth.push_back(g / 1024.0);
            cpu.push_back(c / 1000.0);
            // The size and result shown are those of the last run.
            fileKb = size;
            result = res;
        }
        // Skips the printout when the first run already failed.
        if (growth.empty()) continue;
        const double g = pwmt::bench::Median(growth);
        const double fileMb = fileKb / 1024.0;
        std::printf(
            "  %6d rows x 16 columns  %-8s file %6.1f MB  road +%6.1f MB (%.1fx the file)"
            "  cpu %6.3f s  (goal: a few MB whatever the rows, <= 8 MB)  %s\n",
            rows, result.c_str(), fileMb, g, fileMb > 0 ? g / fileMb : 0.0,
            pwmt::bench::Median(cpu), g <= 8 ? "met" : "MISSED");
        // Folds each writing goal into the overall verdict.
        met = met && g <= 8;
    }
    // Prints the load average and the overall verdict. The exit status is 0 either way, so the
    // verdict appears only in this output.
    pwmt::bench::PrintLoad();
    std::printf("  every goal %s\n", met ? "met" : "NOT met");
    fs::remove_all(dir);
    return 0;
}
