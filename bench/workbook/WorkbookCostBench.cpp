// The processor time a batch import's reading of a workbook costs, each in a
// fresh process: the header read (the first 4 rows of 11 columns), then the
// whole sheet, as the batch windows read it; the .xls helper's time counted
// with the program's. Goal: any workbook refused or read within 2 s.
//
// Beside an honest workbook of 65,536 rows of 11 columns (.xlsx and .xls), the
// shapes that cost many times their bytes: tags of 1,020 attributes in the
// styles (and of 64, the most a tag may have), 65 million <x/>, 21 million
// <row r="1"/>, a GBK part whose CDATA section hides a row of 150,000
// attributes from a byte scan, a million cells each followed by the most
// markup a cell may bring, and an .xls of 65,536 rows of 256 numbers.
//
// Usage: bench_workbook_cost [--runs=N]; other arguments are ignored.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/workbook/Workbook.h"
#include "support/CostlyWorkbooks.h"  // the tests' own makers
#include "support/FreshProcess.h"
#include "support/XlsParts.h"

namespace {

namespace fs = std::filesystem;
using namespace pwmt::test;

double ChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return pwmt::bench::CpuSeconds(usage);
}

// In the child: the two reads of a batch import; prints the figures.
int ReadTwice(const char* file) {
    const double cpuBefore = pwmt::bench::ProcessCpuSeconds() + ChildrenCpuSeconds();
    std::string result;
    try {
        pwmt::WorkbookReader header(file, pwmt::WorkbookBounds{4, 11});
        result = "header-" + std::to_string(header.RowCount());
        pwmt::WorkbookReader book(file, pwmt::WorkbookBounds{pwmt::kWorkbookMaxRows, 11});
        result = "read-" + std::to_string(book.RowCount());
    } catch (const pwmt::WorkbookError&) {
        result = result.empty() ? "refused" : "refused-after-" + result;
    }
    const double cpu = pwmt::bench::ProcessCpuSeconds() + ChildrenCpuSeconds() - cpuBefore;
    std::printf("cpu_ms=%.0f result=%s\n", cpu * 1000.0, result.c_str());
    return 0;
}

std::string Write(const fs::path& file, const CostlyWorkbook& book) {
    WriteXlsxParts(file.string(), book.Parts, book.Repeated);
    return file.string();
}

std::string WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
    return file.string();
}

// 65,536 rows of 11 columns as a batch template holds them: a number, an ID
// as text, a name, eight numbers.
std::string Honest(const fs::path& file) {
    std::string rows;
    rows.reserve(65536u * 400u);
    for (int r = 1; r <= 65536; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\" spans=\"1:11\"><c r=\"A" + n + "\"><v>" + n +
                "</v></c><c r=\"B" + n + "\" t=\"inlineStr\"><is><t>1101011990" +
                std::to_string(10000000 + r) + "</t></is></c><c r=\"C" + n +
                "\" t=\"inlineStr\"><is><t>人员" + n + "</t></is></c>";
        for (char col = 'D'; col <= 'K'; ++col)
            rows += std::string("<c r=\"") + col + n + "\" s=\"0\"><v>3000</v></c>";
        rows += "</row>";
    }
    WriteXlsxParts(file.string(), MinimalXlsxParts(rows));
    return file.string();
}

// A million cells in row 1, each followed by the most markup the cells
// allow: the header read pays for all of it too.
CostlyWorkbook CellsWithMostMarkup() {
    CostlyWorkbook w{MinimalXlsxParts(""), {}};
    w.Repeated["xl/worksheets/sheet1.xml"] = RepeatedPart{
        std::string("<worksheet ") + SpreadsheetNamespace() + "><sheetData><row r=\"1\">", ' ',
        1000000,
        "</row>" + ThreeRows().substr(ThreeRows().find("<row r=\"2\"")) +
            "</sheetData></worksheet>",
        "<c/><x/><x/><x/><x/><x/><x/><x/><x/><x/><x/>"};
    return w;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--read") == 0) return ReadTwice(argv[2]);
    int runs = 3;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
    const std::string self = pwmt::bench::Self();
    const fs::path dir = fs::temp_directory_path() / ("pwmt-wb-cost-" + std::to_string(getpid()));
    fs::create_directories(dir);

    struct Input {
        std::string label, file;
        bool baseline;
    };
    std::printf("Making the workbooks...\n");
    std::fflush(stdout);
    const std::vector<Input> inputs = {
        {"honest 65,536 rows x 11 (.xlsx)", Honest(dir / "honest.xlsx"), true},
        {"honest 65,536 rows x 11 (.xls)", WriteBytes(dir / "honest.xls", XlsOfNumbers(11, 65536)),
         false},
        {"styles: tags of 1,020 attributes",
         Write(dir / "attrs1020.xlsx", StylesOfManyAttributes(1020, 30000)), false},
        {"styles: tags of 64 attributes",
         Write(dir / "attrs64.xlsx", StylesOfManyAttributes(64, 500000)), false},
        {"65 million <x/>", Write(dir / "x.xlsx", SheetFlood("<x/>", 65000000)), false},
        {"21 million <row r=\"1\"/>",
         Write(dir / "rows.xlsx", SheetFlood("<row r=\"1\"/>", 21000000)), false},
        {"GBK CDATA, 150,000 attributes", Write(dir / "gbk.xlsx", CdataOutOfStep("GBK", 150000)),
         false},
        {"a million cells, most markup", Write(dir / "cells.xlsx", CellsWithMostMarkup()), false},
        {".xls 65,536 rows x 256 numbers",
         WriteBytes(dir / "numbers.xls", XlsOfNumbers(256, 65536)), false},
    };
    std::printf(
        "Batch import reading (header read, then the sheet) in a fresh process, median of %d,\n"
        "processor time with the .xls helper's:\n",
        runs);
    bool met = true;
    double baseline = 0;
    for (const Input& in : inputs) {
        std::vector<double> cpu;
        char result[64] = {};
        for (int i = 0; i < runs; ++i) {
            const auto output =
                pwmt::bench::OutputOf({self, "--read", in.file}, {}, "BENCH_VERBOSE");
            double ms = 0;
            if (!output ||
                std::sscanf(output->c_str(), "cpu_ms=%lf result=%63s", &ms, result) != 2) {
                std::printf("  %s: the reading process failed\n", in.label.c_str());
                met = false;
                break;
            }
            cpu.push_back(ms / 1000.0);
        }
        if (cpu.empty()) continue;
        const double c = pwmt::bench::Median(cpu);
        if (in.baseline) baseline = c;
        const bool ok = c <= 2.0;
        met = met && ok;
        std::printf(
            "  %-34s %9.1f KB  %-22s cpu %6.3f s (%4.1fx the honest .xlsx; goal <= 2 s) %s\n",
            in.label.c_str(), static_cast<double>(fs::file_size(in.file)) / 1024.0, result, c,
            baseline > 0 ? c / baseline : 0.0, ok ? "met" : "MISSED");
        std::fflush(stdout);
    }
    pwmt::bench::PrintLoad();
    std::printf("  every goal %s\n", met ? "met" : "NOT met");
    fs::remove_all(dir);
    return 0;
}
