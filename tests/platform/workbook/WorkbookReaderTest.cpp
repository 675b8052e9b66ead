#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/workbook/Workbook.h"
#include "platform/workbook/XlsHelper.h"
#include "support/CostlyWorkbooks.h"
#include "support/WorkbookParts.h"
#include "support/XlsParts.h"

namespace pwmt {
namespace {

using test::CompoundFile;
using test::MinimalXlsxParts;
using test::WriteXlsxParts;

std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string Fixture(const std::string& name) {
    return std::string(PWMT_WORKBOOK_FIXTURES) + "/" + name;
}

// A minimal .xlsx whose first sheet is the given sheetData content.
void WriteXlsx(const std::filesystem::path& file, const std::string& sheetData) {
    ASSERT_TRUE(WriteXlsxParts(file.string(), test::MinimalXlsxParts(sheetData)));
}

// `rows` rows of `columns` numeric cells without references: a few ten KB on
// disk, millions of cells once read.
std::string DenseSheet(int rows, int columns) {
    std::string cells;
    for (int c = 0; c < columns; ++c) cells += "<c><v>7</v></c>";
    std::string data;
    data.reserve(static_cast<size_t>(rows) * (cells.size() + 11));
    for (int r = 0; r < rows; ++r) data += "<row>" + cells + "</row>";
    return data;
}

// A BIFF8 workbook stream with `sheets` worksheets named "S", each its own
// empty substream.
std::string BiffWorkbook(uint32_t sheets) {
    auto rec = [](uint16_t type, const std::string& data) {
        std::string r(4, '\0');
        const uint16_t len = static_cast<uint16_t>(data.size());
        std::memcpy(&r[0], &type, 2);
        std::memcpy(&r[2], &len, 2);
        return r + data;
    };
    auto bof = [&](uint16_t kind) {
        const uint16_t f[] = {0x0600, kind, 0x0DBB, 0x07CC, 0, 0, 0x0206, 0};
        return rec(0x0809, std::string(reinterpret_cast<const char*>(f), sizeof f));
    };
    const uint16_t cp = 1200;
    std::string globals =
        bof(0x0005) + rec(0x0042, std::string(reinterpret_cast<const char*>(&cp), 2));
    const std::string dims(14, '\0');
    const std::string sub = bof(0x0010) + rec(0x0200, dims) + rec(0x000A, "");
    const uint32_t first = static_cast<uint32_t>(globals.size()) + sheets * 13u + 4u;
    for (uint32_t i = 0; i < sheets; ++i) {
        const uint32_t pos = first + i * static_cast<uint32_t>(sub.size());
        std::string b(reinterpret_cast<const char*>(&pos), 4);
        b += std::string("\0\0\1\0S", 5);
        globals += rec(0x0085, b);
    }
    globals += rec(0x000A, "");
    std::string stream = globals;
    for (uint32_t i = 0; i < sheets; ++i) stream += sub;
    return stream;
}

struct CellCase {
    int row, column;
    const char* text;
};

// The same sheet saved by Calc in both formats reads the same.
class ReaderFormats : public ::testing::TestWithParam<const char*> {};

TEST_P(ReaderFormats, CellsReadAsExcelShowsThem) {
    WorkbookReader book(Fixture(std::string("cells.") + GetParam()));
    const CellCase cases[] = {
        {1, 1, "文本"},
        {1, 2, "张三"},
        {1, 3, ""},                    // blank
        {1, 4, "42"},                  // integer
        {1, 5, "4500.5"},              // decimal
        {2, 1, "110101199003071234"},  // 18 digits stored as text
        {2, 2, "110101900307123"},     // 15 digits stored as a number
        {2, 3, "320123199001011000"},  // 18 digits as a number: all digits, 15 significant
        {2, 4, "2024-03-15"},          // date
        {2, 5, "0.1"},
        {3, 1, ""},  // empty row
        {4, 2, "-7"},
        {4, 3, "0012"},  // leading zeros of a text cell stay
        {4, 4, "1999-12-31"},
        {4, 5, "  带空格  "},  // text is not trimmed by the reader
        {5, 1, ""},            // beyond the data
        {100, 100, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(book.Cell(c.row, c.column), c.text)
            << "cell (" << c.row << ", " << c.column << ")";
    }
    EXPECT_EQ(book.RowCount(), 4);
    EXPECT_EQ(book.ColumnCount(), 5);
    EXPECT_GE(book.SheetCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Workbook, ReaderFormats, ::testing::Values("xls", "xlsx"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// Each number cell carries the digits it shows: more than 15 and the digits
// after the 15th were lost (an 18-digit ID typed as a number). A date is a
// number too (its serial); text and blanks are no numbers.
TEST_P(ReaderFormats, NumberCellsCarryTheirDigits) {
    WorkbookReader book(Fixture(std::string("cells.") + GetParam()));
    const std::tuple<int, int, int> cases[] = {
        {2, 2, 15},  // 110101900307123: exact
        {2, 3, 18},  // 320123199001011000: three digits lost
        {1, 4, 2},  {1, 5, 5}, {2, 5, 1},     {4, 2, 1}, {2, 1, 0},  // 18 digits as text
        {2, 4, 5},  // a date is its serial number: 45366 for 2024-03-15
        {1, 1, 0},  {1, 3, 0}, {100, 100, 0},
    };
    for (const auto& [row, column, digits] : cases)
        EXPECT_EQ(book.NumberDigits(row, column), digits)
            << "cell (" << row << ", " << column << ")";
}

TEST(WorkbookReader, RejectsWhatIsNotAWorkbook) {
    auto dir = std::filesystem::temp_directory_path() / "pwmt-wb-reader";
    std::filesystem::create_directories(dir);
    const std::pair<const char*, std::string> files[] = {
        {"text.xls", "单位编号,身份证号码\n"},
        {"empty.xlsx", ""},
        {"broken.xlsx", std::string("PK\x03\x04garbage", 11)},
        {"broken.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 rest", 13)},
    };
    for (const auto& [name, bytes] : files) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        EXPECT_THROW(WorkbookReader((dir / name).string()), WorkbookError) << name;
    }
    EXPECT_THROW(WorkbookReader((dir / "missing.xls").string()), WorkbookError);
    std::filesystem::remove_all(dir);
}

// Row numbers come from the file: one at the top of int must not wrap the
// row after it, nor may a row beyond the sheet become the sheet's size.
TEST(WorkbookReader, RowNumbersBeyondTheSheet) {
    auto dir = std::filesystem::temp_directory_path() / "pwmt-wb-rows";
    std::filesystem::create_directories(dir);
    const auto wrap = dir / "wrap.xlsx";
    WriteXlsx(wrap,
              "<row r=\"2147483647\"><c t=\"inlineStr\"><is><t>x</t></is></c></row>"
              "<row><c t=\"inlineStr\"><is><t>y</t></is></c></row>");
    EXPECT_THROW(WorkbookReader(wrap.string()), WorkbookError);

    const auto last = dir / "last.xlsx";
    WriteXlsx(last,
              "<row r=\"3\"><c t=\"inlineStr\"><is><t>a</t></is></c></row>"
              "<row r=\"1048576\"><c r=\"B1048576\" t=\"inlineStr\"><is><t>z</t></is></c></row>"
              "<row><c t=\"inlineStr\"><is><t>beyond</t></is></c></row>");
    WorkbookReader book(last.string());
    EXPECT_EQ(book.Cell(3, 1), "a");
    EXPECT_EQ(book.Cell(1048576, 2), "z");
    EXPECT_EQ(book.RowCount(), 1048576);
    std::filesystem::remove_all(dir);
}

// More worksheets than an unsigned short counts once opened and read.
TEST(WorkbookReaderDeathTest, AnXlsWithMoreThan65535SheetsOpens) {
    auto dir = std::filesystem::temp_directory_path() / "pwmt-wb-sheets";
    std::filesystem::create_directories(dir);
    const auto file = dir / "sheets.xls";
    std::ofstream(file, std::ios::binary) << CompoundFile(BiffWorkbook(65537));
    EXPECT_EXIT(
        {
            alarm(60);  // a reader that never ends fails here
            WorkbookReader book(file.string());
            std::_Exit(book.SheetCount() == 65536 && book.SheetName(65536) == "S" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    std::filesystem::remove_all(dir);
}

// A crafted file (it made an earlier reader library read out of bounds). The
// reading runs in the helper process: it is refused, this process goes on,
// and the helper still serves the next file.
TEST(WorkbookReader, AHostileXlsIsUnreadableAndTheProcessGoesOn) {
    for (int round = 0; round < 2; ++round) {
        EXPECT_THROW(WorkbookReader(Fixture("hostile-freexl.xls")), WorkbookError);
        WorkbookReader good(Fixture("cells.xls"));
        EXPECT_EQ(good.Cell(1, 2), "张三");
    }
}

// A caller that reads a fixed range gets only that range, in both formats.
TEST_P(ReaderFormats, BoundsLimitTheCellsRead) {
    WorkbookReader book(Fixture(std::string("cells.") + GetParam()), WorkbookBounds{2, 3});
    const CellCase cases[] = {
        {1, 1, "文本"}, {1, 2, "张三"}, {2, 3, "320123199001011000"},  // inside
        {1, 4, ""},     {2, 5, ""},     {4, 2, ""},  // past the last column or row
    };
    for (const auto& c : cases)
        EXPECT_EQ(book.Cell(c.row, c.column), c.text)
            << "cell (" << c.row << ", " << c.column << ")";
    EXPECT_EQ(book.RowCount(), 2);
    EXPECT_EQ(book.ColumnCount(), 3);
}

// A small .xlsx that names millions of cells: refused at the cap, unless the
// caller's last row ends the reading long before it.
TEST(WorkbookReader, ASheetNamingMillionsOfCellsIsBounded) {
    auto dir =
        std::filesystem::temp_directory_path() / ("pwmt-wb-dense-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "dense.xlsx";
    const int rows = 1500, columns = 1000;  // 1.5 M cells, half as many again as the cap
    WriteXlsx(file, DenseSheet(rows, columns));
    EXPECT_LT(std::filesystem::file_size(file), 512u * 1024u);

    // Refused though only 11 columns are wanted: every cell named counts.
    EXPECT_THROW(WorkbookReader(file.string(), WorkbookBounds{kWorkbookMaxRows, 11}),
                 WorkbookError);

    WorkbookReader firstRows(file.string(), WorkbookBounds{5, 11});
    EXPECT_EQ(firstRows.Cell(5, 11), "7");
    EXPECT_EQ(firstRows.Cell(5, 12), "");
    EXPECT_EQ(firstRows.Cell(6, 1), "");
    EXPECT_EQ(firstRows.RowCount(), 5);
    EXPECT_EQ(firstRows.ColumnCount(), 11);

    // Up to the cap a sheet reads to its end (cells outside the bounds count too).
    WriteXlsx(file, DenseSheet(kWorkbookMaxCells / columns, columns));
    WorkbookReader atCap(file.string(), WorkbookBounds{kWorkbookMaxRows, 1});
    EXPECT_EQ(atCap.RowCount(), kWorkbookMaxCells / columns);
    EXPECT_EQ(atCap.ColumnCount(), 1);
    std::filesystem::remove_all(dir);
}

// The parent reads the helper's answer defensively: anything but one complete
// answer within the bounds is refused. Values become the reader's texts.
TEST(XlsHelperAnswer, OnlyACompleteAnswerWithinTheBoundsIsRead) {
    using namespace xls_helper;
    const WorkbookBounds bounds{10, 5};
    const std::vector<AnswerCell> cells = {
        {1, 1, kText, "文本"},
        {10, 5, kText, "x"},
        {2, 2, kText, ""},
        {2, 3, kNumber, DoubleValue(110101199003071234.0)},
        {2, 4, kNumber, DoubleValue(0.1 + 0.2)},
        {3, 1, kDate, DoubleValue(32939)},
        {3, 2, kDate, DoubleValue(31412.354166666668)},
        {3, 3, kBoolean, BooleanValue(true)},
        {3, 4, kBoolean, BooleanValue(false)},
    };
    const std::string good = Encode({"第一", "S2"}, cells);
    const Answer answer = Decode(good, bounds, cells.size());
    EXPECT_EQ(answer.Names, (std::vector<std::string>{"第一", "S2"}));
    const WorkbookReader::Cells expected = {
        {{1, 1}, "文本"}, {{10, 5}, "x"},         {{2, 3}, "110101199003071000"},
        {{2, 4}, "0.3"},  {{3, 1}, "1990-03-07"}, {{3, 2}, "1985-12-31 08:30:00"},
        {{3, 3}, "TRUE"}, {{3, 4}, "FALSE"},
    };
    EXPECT_EQ(answer.Cells, expected);
    // Dates of a workbook that counts from 1904.
    EXPECT_EQ(Decode(Encode({"S"}, {{1, 1, kDate, DoubleValue(0)}}, kFlag1904), bounds, 1)
                  .Cells.at({1, 1}),
              "1904-01-01");

    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_THROW(Decode(good.substr(0, cut), bounds, cells.size()), WorkbookError)
            << "cut at " << cut;
    const std::pair<const char*, std::string> bad[] = {
        {"trailing bytes", good + "x"},
        {"other magic", "PWXM" + good.substr(4)},
        {"other version", Encode({}, {}).replace(4, 1, "\x01")},
        {"unknown flags", Encode({}, {}, 2)},
        {"row past the bounds", Encode({"S"}, {{11, 1, kText, "x"}})},
        {"column past the bounds", Encode({"S"}, {{1, 6, kText, "x"}})},
        {"row 0", Encode({"S"}, {{0, 1, kText, "x"}})},
        {"kind 0", Encode({"S"}, {{1, 1, 0, "x"}})},
        {"kind 5", Encode({"S"}, {{1, 1, 5, "x"}})},
        {"short number", Encode({"S"}, {{1, 1, kNumber, "1234567"}})},
        {"long date", Encode({"S"}, {{1, 1, kDate, DoubleValue(1) + "x"}})},
        {"boolean 2", Encode({"S"}, {{1, 1, kBoolean, "\x02"}})},
        {"empty boolean", Encode({"S"}, {{1, 1, kBoolean, ""}})},
        {"overlong name", Encode({std::string(kMaxNameBytes + 1, 'n')}, {})},
        {"lengths beyond the answer",
         std::string("PWXL\x02\0\0\0\0\0\0\0\x01\0\0\0\xff\xff\xff\xff", 20)},
        {"too many sheets", std::string("PWXL\x02\0\0\0\0\0\0\0\xff\xff\xff\xff", 16)},
    };
    for (const auto& [name, bytes] : bad)
        EXPECT_THROW(Decode(bytes, bounds, 3), WorkbookError) << name;
    EXPECT_THROW(Decode(good, bounds, 1), WorkbookError) << "more cells than asked for";

    // A cell as long as Excel holds is read; one character more, or a sheet
    // whose texts together pass the sheet's bound, is refused as in an .xlsx.
    const std::string full(static_cast<size_t>(kWorkbookMaxCellChars), 'a');
    EXPECT_EQ(Decode(Encode({"S"}, {{1, 1, kText, full}}), bounds, 1).Cells.at({1, 1}), full);
    EXPECT_THROW(Decode(Encode({"S"}, {{1, 1, kText, full + "a"}}), bounds, 1), WorkbookError);
    std::vector<AnswerCell> many;
    const uint32_t rows = static_cast<uint32_t>(kWorkbookMaxSheetText / full.size()) + 1;
    for (uint32_t row = 1; row <= rows; ++row) many.push_back({row, 1, kText, full});
    EXPECT_THROW(Decode(Encode({"S"}, many), WorkbookBounds{static_cast<int>(rows), 1}, rows),
                 WorkbookError);
}

// A helper that hangs, crashes, floods or cannot start costs the reading only.
TEST(XlsHelperRun, HangsCrashesAndFloodsEndTheChildNotTheCaller) {
    using namespace xls_helper;
    auto dir =
        std::filesystem::temp_directory_path() / ("pwmt-wb-helper-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto script = [&](const std::string& name, const std::string& body) {
        const auto path = dir / name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path.c_str(), 0700);
        return path.string();
    };

    const RunResult echoed = xls_helper::Run(script("echo", "printf '%s|%s' \"$1\" \"$2\""),
                                             {"a b", "$(x)"}, 10000, 1024);
    EXPECT_TRUE(echoed.Exited);
    EXPECT_EQ(echoed.ExitCode, 0);
    EXPECT_EQ(echoed.Output, "a b|$(x)");  // arguments as given, no shell in between

    const RunResult hung = xls_helper::Run(script("hang", "exec sleep 60"), {}, 300, 1024);
    EXPECT_TRUE(hung.TimedOut);
    EXPECT_FALSE(hung.Exited);

    const RunResult closed =
        xls_helper::Run(script("closed", "exec >&-; exec sleep 60"), {}, 300, 1024);
    EXPECT_TRUE(closed.TimedOut);

    const RunResult crashed = xls_helper::Run(script("crash", "kill -SEGV $$"), {}, 10000, 1024);
    EXPECT_FALSE(crashed.Exited);
    EXPECT_EQ(crashed.Signal, SIGSEGV);

    const RunResult flood = xls_helper::Run(script("flood", "exec yes"), {}, 10000, 1 << 20);
    EXPECT_TRUE(flood.TooLarge);
    EXPECT_LE(flood.Output.size(), 1u << 20);

    const RunResult failed = xls_helper::Run(script("fail", "exit 3"), {}, 10000, 1024);
    EXPECT_TRUE(failed.Exited);
    EXPECT_EQ(failed.ExitCode, 3);

    EXPECT_THROW(xls_helper::Run((dir / "missing").string(), {}, 1000, 1024), WorkbookError);
    std::filesystem::remove_all(dir);
}

// The helper refuses a sheet with more cells than asked for, and a bad call.
TEST(XlsHelperRun, TheHelperKeepsToItsLimits) {
    using namespace xls_helper;
    ASSERT_TRUE(std::filesystem::is_regular_file(ProgramPath())) << ProgramPath();
    auto run = [](const std::vector<std::string>& args) {
        return xls_helper::Run(kInterpreter, HelperArguments(args), 20000, kMaxAnswerBytes);
    };
    const std::string file = Fixture("cells.xls");
    const RunResult whole = run({file, "0", "65536", "256", "100"});
    ASSERT_TRUE(whole.Exited);
    ASSERT_EQ(whole.ExitCode, kOk);
    EXPECT_EQ(Decode(whole.Output, {65536, 256}, 100).Cells.size(), 14u);

    const std::pair<std::vector<std::string>, int> cases[] = {
        {{file, "0", "65536", "256", "3"}, kTooManyCells},
        {{file, "0", "65536", "256"}, kUsage},
        {{file, "-1", "65536", "256", "3"}, kUsage},
        {{file, "0", "1x", "256", "3"}, kUsage},
        {{file, "0", "65536", "256", "3", "more"}, kUsage},
        {{Fixture("hostile-freexl.xls"), "0", "65536", "256", "100"}, -1},  // refused or crashed
        {{Fixture("nowhere.xls"), "0", "65536", "256", "100"}, kUnreadable},
    };
    for (const auto& [args, code] : cases) {
        const RunResult ran = run(args);
        if (code >= 0) {
            EXPECT_TRUE(ran.Exited) << args[0];
            EXPECT_EQ(ran.ExitCode, code) << args[0];
        } else {
            EXPECT_FALSE(ran.Exited && ran.ExitCode == kOk) << args[0];
        }
    }
}

// A folder of its own for one test, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder()
        : path_(std::filesystem::temp_directory_path() /
                ("pwmt-wb-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

std::string Repeat(const std::string& piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// UTF-8 of the BMP as UTF-16LE with its byte order mark.
std::string Utf16Le(const std::string& text) {
    std::string out = "\xFF\xFE";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned u;
        if (c < 0x80) {
            u = c, i += 1;
        } else if ((c & 0xE0) == 0xC0) {
            u = (c & 0x1Fu) << 6 | (text[i + 1] & 0x3Fu), i += 2;
        } else {
            u = (c & 0x0Fu) << 12 | (text[i + 1] & 0x3Fu) << 6 | (text[i + 2] & 0x3Fu), i += 3;
        }
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

// `levels` elements, each inside the one before.
std::string Nested(size_t levels) { return Repeat("<x>", levels) + Repeat("</x>", levels); }

std::string InlineCell(const std::string& ref, const std::string& text) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// A workbook whose parts are nested 100,000 levels deep (a few KB once
// deflated) is refused in whichever part it is, never a crash; a nesting a
// real workbook could have reads.
TEST(WorkbookReader, DeepNestingInAnyPartIsRefused) {
    ScratchFolder dir;
    const std::string deep = Nested(100000);
    const std::string firstRow = "<row r=\"1\">" + InlineCell("A1", "甲") + "</row>";
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const std::pair<const char*, std::pair<std::string, std::string>> cases[] = {
        {"between rows", {"xl/worksheets/sheet1.xml", ""}},
        {"in a cell", {"xl/worksheets/sheet1.xml", ""}},
        {"shared strings",
         {"xl/sharedStrings.xml", "<sst " + ns + "><si><t>a</t></si>" + deep + "</sst>"}},
        {"styles", {"xl/styles.xml", "<styleSheet " + ns + ">" + deep + "</styleSheet>"}},
        {"workbook", {"xl/workbook.xml", ""}},
        {"relationships", {"xl/_rels/workbook.xml.rels", ""}},
    };
    for (const auto& [name, part] : cases) {
        SCOPED_TRACE(name);
        auto parts = MinimalXlsxParts(firstRow);
        const std::string where = name;
        if (where == "between rows") {
            parts[part.first] = MinimalXlsxParts(firstRow + deep)[part.first];
        } else if (where == "in a cell") {
            parts[part.first] = MinimalXlsxParts("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>" +
                                                 deep + "</is></c></row>")[part.first];
        } else if (where == "workbook") {
            std::string& wb = parts[part.first];
            wb.insert(wb.rfind("</workbook>"), deep);
        } else if (where == "relationships") {
            std::string& rels = parts[part.first];
            rels.insert(rels.rfind("</Relationships>"), deep);
        } else {
            parts[part.first] = part.second;
        }
        const std::string file = dir.File("deep.xlsx");
        ASSERT_TRUE(WriteXlsxParts(file, parts));
        EXPECT_LT(std::filesystem::file_size(file), 64u * 1024u);
        EXPECT_THROW(WorkbookReader book(file), WorkbookError);
    }

    // 200 levels below the sheet's root read.
    auto parts = MinimalXlsxParts(firstRow);
    std::string& sheet = parts["xl/worksheets/sheet1.xml"];
    sheet.insert(sheet.rfind("</worksheet>"), Nested(200));
    const std::string file = dir.File("nested.xlsx");
    ASSERT_TRUE(WriteXlsxParts(file, parts));
    WorkbookReader book(file);
    EXPECT_EQ(book.Cell(1, 1), "甲");
}

// A shared string is named from many cells, a text is longer than a cell
// holds: each cell read counts its bytes, so a few KB can never cost
// gigabytes. A cell may hold 32,767 characters as Excel counts them (a
// character outside the BMP counts two); a sheet whose cells read hold more
// than the sheet's text allows is refused.
TEST(WorkbookReader, TextIsBoundedPerCellAndPerSheet) {
    ScratchFolder dir;
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    auto sharedStrings = [&](const std::vector<std::string>& strings) {
        std::string sst = "<sst " + ns + ">";
        for (const auto& s : strings) sst += "<si><t>" + s + "</t></si>";
        return sst + "</sst>";
    };
    // `cells` cells in column A, one per row, each naming string 0; `extra`
    // after them in row 1.
    auto naming = [](int cells, const std::string& extra = {}) {
        std::string data;
        for (int r = 1; r <= cells; ++r)
            data += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) +
                    "\" t=\"s\"><v>0</v></c>" + (r == 1 ? extra : "") + "</row>";
        return data;
    };
    const std::string big = std::string(4u << 20, 'x');  // 4 MB
    const std::string cjkFull = Repeat("长", 32767);
    const std::string astral = "\xF0\xA0\x80\x80";  // U+20000: two UTF-16 units
    const std::string ascii32k(32000, 'y');

    struct Case {
        const char* Name;
        std::string SheetData;
        std::vector<std::string> Strings;
        WorkbookBounds Bounds;
        bool Readable;
        std::string A1;  // what A1 reads when readable
    };
    const Case cases[] = {
        // The issue's 6 KB workbook: one 4 MB string named from 400 cells.
        {"4 MB string in 400 cells", naming(400), {big}, {}, false, ""},
        {"32,767 CJK characters", naming(3), {cjkFull}, {}, true, cjkFull},
        {"32,768 CJK characters", naming(1), {cjkFull + "长"}, {}, false, ""},
        {"16,383 astral characters and one more unit",
         naming(1),
         {Repeat(astral, 16383) + "a"},
         {},
         true,
         Repeat(astral, 16383) + "a"},
        {"16,384 astral characters", naming(1), {Repeat(astral, 16384)}, {}, false, ""},
        {"inline 32,767 characters",
         "<row r=\"1\">" + InlineCell("A1", cjkFull) + "</row>",
         {},
         {},
         true,
         cjkFull},
        {"inline 32,768 characters in runs",
         "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t>" + cjkFull +
             "</t></r><r><t>x</t></r></is></c></row>",
         {},
         {},
         false,
         ""},
        {"formula text of 32,768 characters",
         "<row r=\"1\"><c r=\"A1\" t=\"str\"><f>1</f><v>" + std::string(32768, 'v') +
             "</v></c></row>",
         {},
         {},
         false,
         ""},
        // A long string outside what is read costs nothing.
        {"too long but not read",
         naming(1, "<c r=\"L1\" t=\"s\"><v>1</v></c>"),
         {"甲", big},
         {kWorkbookMaxRows, 11},
         true,
         "甲"},
        {"too long and read",
         naming(1, "<c r=\"L1\" t=\"s\"><v>1</v></c>"),
         {"甲", big},
         {},
         false,
         ""},
        // 2,000 cells of 32,000 bytes fit the sheet's text; 2,200 do not.
        {"64 MB of cells", naming(2000), {ascii32k}, {}, true, ascii32k},
        {"70 MB of cells", naming(2200), {ascii32k}, {}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto parts = MinimalXlsxParts(c.SheetData);
        if (!c.Strings.empty()) parts["xl/sharedStrings.xml"] = sharedStrings(c.Strings);
        const std::string file = dir.File("text.xlsx");
        ASSERT_TRUE(WriteXlsxParts(file, parts));
        EXPECT_LT(std::filesystem::file_size(file), 256u * 1024u);
        if (!c.Readable) {
            EXPECT_THROW(WorkbookReader book(file, c.Bounds), WorkbookError);
            continue;
        }
        WorkbookReader book(file, c.Bounds);
        EXPECT_EQ(book.Cell(1, 1), c.A1);
        EXPECT_EQ(book.Cell(book.RowCount(), 1), c.A1);
        EXPECT_EQ(book.Cell(1, 12), "");
    }
}

// Error values read as Excel shows them, from .xls as from .xlsx, and are no
// numbers; a number of 18 digits shows them all, 15 of them kept.
TEST(WorkbookReader, ErrorValuesAndLongNumbersReadAlikeFromBothFormats) {
    ScratchFolder dir;
    using test::XlsCell;
    const std::pair<uint8_t, const char*> errors[] = {
        {0x00, "#NULL!"}, {0x07, "#DIV/0!"}, {0x0F, "#VALUE!"}, {0x17, "#REF!"},
        {0x1D, "#NAME?"}, {0x24, "#NUM!"},   {0x2A, "#N/A"},
    };
    std::vector<XlsCell> xls = {{XlsCell::NumberCell, 0, 0, "", 110101199003071234.0},
                                {XlsCell::NumberCell, 0, 1, "", 110101900307123.0},
                                {XlsCell::TextCell, 0, 2, "110101199003071234"}};
    std::string sheet =
        "<row r=\"1\"><c r=\"A1\"><v>1.10101199003071E+17</v></c>"
        "<c r=\"B1\"><v>110101900307123</v></c>"
        "<c r=\"C1\" t=\"inlineStr\"><is><t>110101199003071234</t></is></c></row>";
    for (size_t i = 0; i < std::size(errors); ++i) {
        const uint16_t row = static_cast<uint16_t>(i + 1);
        xls.push_back({XlsCell::ErrorCell, row, 0, "", 0, errors[i].first});
        sheet += "<row r=\"" + std::to_string(row + 1) + "\"><c r=\"A" + std::to_string(row + 1) +
                 "\" t=\"e\"><v>" + errors[i].second + "</v></c></row>";
    }
    const std::string xlsFile = dir.File("cells.xls"), xlsxFile = dir.File("cells.xlsx");
    std::ofstream(xlsFile, std::ios::binary) << test::XlsWithCells(xls);
    ASSERT_TRUE(WriteXlsxParts(xlsxFile, MinimalXlsxParts(sheet)));
    for (const std::string& file : {xlsFile, xlsxFile}) {
        SCOPED_TRACE(file);
        WorkbookReader book(file);
        EXPECT_EQ(book.Cell(1, 1), "110101199003071000");
        EXPECT_EQ(book.NumberDigits(1, 1), 18);
        EXPECT_EQ(book.Cell(1, 2), "110101900307123");
        EXPECT_EQ(book.NumberDigits(1, 2), 15);
        EXPECT_EQ(book.Cell(1, 3), "110101199003071234");
        EXPECT_EQ(book.NumberDigits(1, 3), 0);
        for (size_t i = 0; i < std::size(errors); ++i) {
            EXPECT_EQ(book.Cell(static_cast<int>(i) + 2, 1), errors[i].second);
            EXPECT_EQ(book.NumberDigits(static_cast<int>(i) + 2, 1), 0);
        }
        EXPECT_EQ(book.RowCount(), 1 + static_cast<int>(std::size(errors)));
    }
}

// A date format never hides lost digits: an 18-digit ID in a cell formatted
// as a date (the built-in format 14, a "yyyy" code of the workbook's own) is
// far past the last date, shows as a number and counts its digits; an honest
// date in the same formats shows as a date.
TEST(WorkbookReader, NumbersInDateFormatsCountTheirDigits) {
    ScratchFolder dir;
    using test::XlsCell;
    const double id = 110101199003010238.0;
    struct Case {
        uint16_t Xf;        // .xls: General, format 14, the workbook's "yyyy-mm-dd"
        const char* Style;  // .xlsx: the cell's s attribute, the same formats
        double Value;
        const char* Text;
        int Digits;
    };
    const Case cases[] = {
        {0, "0", id, "110101199003010000", 18},
        {1, "1", id, "110101199003010000", 18},
        {2, "2", id, "110101199003010000", 18},
        {1, "1", 45366, "2024-03-15", 5},
        {2, "2", 45366, "2024-03-15", 5},
        {1, "1", 110101900307123.0, "110101900307123", 15},
        {2, "2", 45366.5, "2024-03-15 12:00:00", 6},
    };
    std::vector<XlsCell> xls;
    std::string sheet;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        xls.push_back({XlsCell::NumberCell, static_cast<uint16_t>(i), 0, "", c.Value, 0, c.Xf});
        char v[40];
        std::snprintf(v, sizeof v, "%.15G", c.Value);
        const std::string r = std::to_string(i + 1);
        sheet += "<row r=\"" + r + "\"><c r=\"A" + r + "\" s=\"" + c.Style + "\"><v>" + v +
                 "</v></c></row>";
    }
    auto parts = MinimalXlsxParts(sheet);
    parts["xl/styles.xml"] =
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;年&quot;m&quot;月"
        "&quot;d&quot;日&quot;\"/></numFmts><cellXfs count=\"3\"><xf numFmtId=\"0\"/>"
        "<xf numFmtId=\"14\" applyNumberFormat=\"1\"/><xf numFmtId=\"164\" "
        "applyNumberFormat=\"1\"/></cellXfs></styleSheet>";
    const std::string xlsFile = dir.File("dates.xls"), xlsxFile = dir.File("dates.xlsx");
    std::ofstream(xlsFile, std::ios::binary) << test::XlsWithCells(xls);
    ASSERT_TRUE(WriteXlsxParts(xlsxFile, parts));
    for (const std::string& file : {xlsFile, xlsxFile}) {
        SCOPED_TRACE(file);
        WorkbookReader book(file);
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(i);
            const int row = static_cast<int>(i) + 1;
            EXPECT_EQ(book.Cell(row, 1), cases[i].Text);
            EXPECT_EQ(book.NumberDigits(row, 1), cases[i].Digits);
        }
    }
}

// Excel's escapes in cell text decode as Excel reads them, in shared and in
// inline strings; what is no escape, or names no character, stays as written.
TEST(WorkbookReader, EscapesInCellTextDecode) {
    ScratchFolder dir;
    const std::pair<const char*, const char*> cases[] = {
        {"棠陵市人民路_x000D_\n2号_x000B_楼", "棠陵市人民路\r\n2号\x0B楼"},
        {"_x005F_x000D_", "_x000D_"},
        {"_x005f_ lower _x000d_", "_ lower \r"},
        {"_xD83D__xDE00_", "😀"},
        {"_xFFFF_", "\xEF\xBF\xBF"},
        {"_x4E2D__x6587_", "中文"},
        {"_xD800_ lone", "_xD800_ lone"},
        {"_xDE00_", "_xDE00_"},
        {"_x0000_", "_x0000_"},
        {"_x00_ _x12G4_ _x1234", "_x00_ _x12G4_ _x1234"},
        {"__x0041__", "_A_"},
    };
    std::string shared, sheet;
    for (size_t i = 0; i < std::size(cases); ++i) {
        shared += std::string("<si><t xml:space=\"preserve\">") + cases[i].first + "</t></si>";
        const std::string r = std::to_string(i + 1);
        sheet += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"s\"><v>" + std::to_string(i) +
                 "</v></c><c r=\"B" + r + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
                 cases[i].first + "</t></is></c></row>";
    }
    auto parts = MinimalXlsxParts(sheet);
    parts["xl/sharedStrings.xml"] =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + shared +
        "</sst>";
    const std::string file = dir.File("escapes.xlsx");
    ASSERT_TRUE(WriteXlsxParts(file, parts));
    WorkbookReader book(file);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].first);
        EXPECT_EQ(book.Cell(static_cast<int>(i) + 1, 1), cases[i].second);
        EXPECT_EQ(book.Cell(static_cast<int>(i) + 1, 2), cases[i].second);
    }
}

// Two entries of one name, or of names that differ only in case, leave it
// open which one is the part: the file is refused as damaged. Each entry
// counts, whatever it is (a sheet, the workbook, a part never read).
TEST(WorkbookReader, TwinEntriesAreRefused) {
    ScratchFolder dir;
    const std::string honest = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    struct Case {
        const char* Name;
        std::map<std::string, std::string> Extra;  // added to the minimal parts
        bool Exact;  // the extra entry is renamed over its twin's exact name
    };
    const Case cases[] = {
        {"case twin of the sheet", {{"xl/worksheets/SHEET1.xml", "<worksheet/>"}}, false},
        {"case twin of the workbook", {{"XL/Workbook.xml", "<workbook/>"}}, false},
        {"exact twin of the sheet", {{"xl/worksheets/sheet9.xml", "<worksheet/>"}}, true},
        {"exact twin of an unread part",
         {{"docProps/app.xml", "<a/>"}, {"docProps/apq.xml", "<b/>"}},
         true},
    };
    {
        const std::string file = dir.File("honest.xlsx");
        ASSERT_TRUE(WriteXlsxParts(file, MinimalXlsxParts(honest)));
        EXPECT_EQ(WorkbookReader(file).Cell(1, 1), "1");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto parts = MinimalXlsxParts(honest);
        for (const auto& [name, text] : c.Extra) parts[name] = text;
        const std::string file = dir.File("twins.xlsx");
        ASSERT_TRUE(WriteXlsxParts(file, parts));
        if (c.Exact) {
            // Same-length renames in the local and central headers.
            std::string bytes = ReadAll(file);
            const std::pair<std::string, std::string> renames[] = {
                {"xl/worksheets/sheet9.xml", "xl/worksheets/sheet1.xml"},
                {"docProps/apq.xml", "docProps/app.xml"}};
            for (const auto& [from, to] : renames)
                for (size_t at = bytes.find(from); at != std::string::npos;
                     at = bytes.find(from, at + 1))
                    bytes.replace(at, from.size(), to);
            std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        }
        EXPECT_THROW(WorkbookReader{file}, WorkbookError);
    }
}

// Shapes that cost minutes and gigabytes while libxml2's limits were off and
// the parser was fed small reads: entities nested in an attribute, a 20 MiB
// comment, processing instruction, CDATA section or attribute value in the
// sheet, hundreds of MB of blanks in one part or spread over four, a tag of
// 100,000 attributes (libxml2 checks each against all before it). Each is
// refused (a document type in any part, with or without entities; a text,
// comment or attribute value over libxml2's 10 MB; more than the file's
// inflated bytes; a tag of more than 1,024 attributes or 2 MiB, in UTF-8 or UTF-16;
// an encoding that hides its markup); the same constructs of an ordinary
// size read.
TEST(WorkbookReader, CostlyShapesAreRefusedOrRead) {
    ScratchFolder dir;
    const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const std::string rel =
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const std::string firstRow = "<row r=\"1\">" + InlineCell("A1", "甲") + "</row>";
    const std::string secondRow = "<row r=\"2\">" + InlineCell("A2", "乙") + "</row>";
    const std::string sheetPart = "xl/worksheets/sheet1.xml";
    // Rows come in order: what is tried goes after the second.
    auto sheet = [&](const std::string& after) {
        return MinimalXlsxParts(firstRow + secondRow + after)[sheetPart];
    };
    // Ten entities, each naming the one before ten times: 10^10 characters.
    std::string entities = "<!DOCTYPE workbook [<!ENTITY e0 \"xxxxxxxxxx\">";
    for (int i = 1; i <= 9; ++i)
        entities += "<!ENTITY e" + std::to_string(i) + " \"" +
                    Repeat("&e" + std::to_string(i - 1) + ";", 10) + "\">";
    entities += "]>";
    const std::string nestedEntities =
        "<?xml version=\"1.0\"?>" + entities + "<workbook " + ns + " " + rel +
        "><sheets><sheet name=\"&e9;\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const std::string plainDoctype = "<!DOCTYPE x>";
    const size_t big = 20u << 20;  // 20 MiB
    const size_t small = 1u << 20;
    const uint64_t mib = 1u << 20;

    struct Case {
        const char* Name;
        std::map<std::string, std::string> Replace;  // parts
        std::map<std::string, test::RepeatedPart> Repeated;
        bool Readable;
    };
    auto blanks = [&](uint64_t count) {
        return test::RepeatedPart{"<worksheet " + ns + "><sheetData>" + firstRow, ' ', count,
                                  secondRow + "</sheetData></worksheet>"};
    };
    // A part that is whole XML of its own kind, `count` blanks inside its root.
    auto padded = [&](const char* root, uint64_t count, const std::string& inside = "") {
        return test::RepeatedPart{std::string("<") + root + " " + ns + ">" + inside, ' ', count,
                                  std::string("</") + root + ">"};
    };
    const std::string rels = MinimalXlsxParts("")["xl/_rels/workbook.xml.rels"];
    auto attributes = [](int count) {
        std::string tag = "<row r=\"3\"><c r=\"A3\"";
        for (int i = 0; i < count; ++i) tag += " a" + std::to_string(i) + "=\"\"";
        return tag + "><v>1</v></c></row>";
    };
    // In a comment and a CDATA section a quote and '=' are text, not a tag.
    const std::string equalsInText = "<!-- it's " + Repeat("a=\"1\" ", 2000) + " -->" +
                                     "<![CDATA[<x " + Repeat("b='2' ", 2000) + "]]>";
    const Case cases[] = {
        {"entities nested nine deep in the sheet name",
         {{"xl/workbook.xml", nestedEntities}},
         {},
         false},
        {"a document type without entities", {{sheetPart, plainDoctype + sheet("")}}, {}, false},
        {"a document type in the shared strings",
         {{"xl/sharedStrings.xml", plainDoctype + "<sst " + ns + "/>"}},
         {},
         false},
        {"a document type in the styles",
         {{"xl/styles.xml", plainDoctype + "<styleSheet " + ns + "/>"}},
         {},
         false},
        {"a document type in the relationships",
         {{"xl/_rels/workbook.xml.rels", plainDoctype + rels}},
         {},
         false},
        {"a 20 MiB comment",
         {{sheetPart, sheet("<!--" + std::string(big, 'x') + "-->")}},
         {},
         false},
        {"a 20 MiB processing instruction",
         {{sheetPart, sheet("<?pi " + std::string(big, 'x') + "?>")}},
         {},
         false},
        {"a 20 MiB CDATA section",
         {{sheetPart, sheet("<![CDATA[" + std::string(big, 'x') + "]]>")}},
         {},
         false},
        {"a 20 MiB attribute value on a cell",
         {{sheetPart, sheet("<row r=\"3\"><c r=\"A3\" x=\"" + std::string(big, 'x') +
                            "\"><v>1</v></c></row>")}},
         {},
         false},
        {"300 MiB of blanks between two rows", {}, {{sheetPart, blanks(300 * mib)}}, false},
        // libxml2 looks for the end of an open tag afresh at every read.
        {"30 MiB of blanks inside a start tag",
         {},
         {{sheetPart,
           test::RepeatedPart{"<worksheet " + ns + "><sheetData>" + firstRow + "<row r=\"2\"", ' ',
                              30 * mib,
                              ">" + InlineCell("A2", "乙") + "</row></sheetData></worksheet>"}}},
         false},
        {"a 20 MiB element name",
         {{sheetPart, sheet("<" + std::string(big, 'x') + "/>")}},
         {},
         false},
        {"four parts of 70 MiB of blanks",
         {{"xl/_rels/workbook.xml.rels", rels}},
         {{"xl/workbook.xml",
           padded("workbook", 70 * mib,
                  "<sheets><sheet name=\"S\" sheetId=\"1\" xmlns:r=\"http://schemas."
                  "openxmlformats.org/officeDocument/2006/relationships\" r:id=\"rId1\"/>"
                  "</sheets>")},
          {"xl/sharedStrings.xml", padded("sst", 70 * mib)},
          {"xl/styles.xml", padded("styleSheet", 70 * mib)},
          {sheetPart, blanks(70 * mib)}},
         false},
        {"100,000 attributes on a cell", {{sheetPart, sheet(attributes(100000))}}, {}, false},
        {"100,000 attributes on a cell in UTF-16",
         {{sheetPart, Utf16Le(sheet(attributes(100000)))}},
         {},
         false},
        {"a part in UTF-7",
         {{sheetPart, "<?xml version=\"1.0\" encoding=\"UTF-7\"?>" + sheet("")}},
         {},
         false},
        {"1,000 attributes on a cell", {{sheetPart, sheet(attributes(1000))}}, {}, false},
        {"65 attributes on a cell", {{sheetPart, sheet(attributes(64))}}, {}, false},
        // Within the limits the same constructs read.
        {"64 attributes on a cell", {{sheetPart, sheet(attributes(63))}}, {}, true},
        {"a part in UTF-16",
         {{sheetPart, Utf16Le("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + sheet(""))}},
         {},
         true},
        {"quotes and '=' in a comment and CDATA", {{sheetPart, sheet(equalsInText)}}, {}, true},
        {"a 1 MiB CDATA section",
         {{sheetPart, sheet("<![CDATA[" + std::string(small, 'x') + "]]>")}},
         {},
         true},
        {"a 1 MiB comment",
         {{sheetPart, sheet("<!--" + std::string(small, 'x') + "-->")}},
         {},
         true},
        {"a 1 MiB processing instruction",
         {{sheetPart, sheet("<?pi " + std::string(small, 'x') + "?>")}},
         {},
         true},
        {"a 1 MiB attribute value on a cell",
         {{sheetPart, sheet("<row r=\"3\"><c r=\"A3\" x=\"" + std::string(small, 'x') +
                            "\"><v>1</v></c></row>")}},
         {},
         true},
        {"20 MiB of blanks between two rows", {}, {{sheetPart, blanks(20 * mib)}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto parts = MinimalXlsxParts(firstRow + secondRow);
        for (const auto& [name, text] : c.Replace) parts[name] = text;
        const std::string file = dir.File("shape.xlsx");
        ASSERT_TRUE(test::WriteXlsxParts(file, parts, c.Repeated));
        EXPECT_LT(std::filesystem::file_size(file), 2u << 20);
        if (!c.Readable) {
            EXPECT_THROW(WorkbookReader book(file), WorkbookError);
            continue;
        }
        try {
            WorkbookReader book(file);
            EXPECT_EQ(book.Cell(1, 1), "甲");
            EXPECT_EQ(book.Cell(2, 1), "乙");
        } catch (const WorkbookError& e) {
            ADD_FAILURE() << "refused: " << e.what();
        }
    }
}

// Markup that costs many times its bytes, each tag within the old per-tag
// bounds: tags of a thousand attributes in the styles, tens of millions of
// empty elements or of one row named again, and a CDATA section whose end a
// scan of bytes misplaces in an encoding whose second bytes can be ASCII. Each
// is refused by what a spreadsheet program writes into such a part; the same
// markup in honest amounts reads, and so does a sheet of 65,536 rows (below).
struct DenseCase {
    const char* Name;
    test::CostlyWorkbook (*Make)();
    bool Readable;
};

const DenseCase kDenseCases[] = {
    {"tags of 1,020 attributes in the styles",
     [] { return test::StylesOfManyAttributes(1020, 2000); }, false},
    {"tags of 64 attributes past the styles' markup",
     [] { return test::StylesOfManyAttributes(64, 40000); }, false},
    {"65 million empty elements in the sheet", [] { return test::SheetFlood("<x/>", 65000000); },
     false},
    {"21 million rows numbered 1", [] { return test::SheetFlood("<row r=\"1\"/>", 21000000); },
     false},
    {"a row named again", [] { return test::SheetFlood("<row r=\"2\"/>", 1); }, false},
    {"GBK CDATA out of step", [] { return test::CdataOutOfStep("GBK", 150000); }, false},
    {"GB18030 CDATA out of step", [] { return test::CdataOutOfStep("GB18030", 100); }, false},
    {"Big5 CDATA out of step", [] { return test::CdataOutOfStep("Big5", 100); }, false},
    {"Shift_JIS CDATA out of step", [] { return test::CdataOutOfStep("Shift_JIS", 100); }, false},
    {"cp936 CDATA out of step", [] { return test::CdataOutOfStep("cp936", 100); }, false},
    {"a million empty elements in the sheet", [] { return test::SheetFlood("<x/>", 1000000); },
     false},
    {"20 million empty elements in the shared strings",
     [] { return test::SharedStrings("<x/>", 20000000); }, false},
    // Honest amounts of the same markup.
    {"styles of 1,000 tags of 64 attributes", [] { return test::StylesOfManyAttributes(64, 1000); },
     true},
    {"200,000 empty elements in the sheet", [] { return test::SheetFlood("<x/>", 200000); }, true},
    {"60,000 shared strings of two formatted runs",
     [] { return test::SharedStrings(test::RichSharedString(), 60000); }, true},
};

class DenseMarkup : public ::testing::TestWithParam<DenseCase> {};

TEST_P(DenseMarkup, CostsNoMoreThanAnHonestPart) {
    const DenseCase& c = GetParam();
    ScratchFolder dir;
    const test::CostlyWorkbook workbook = c.Make();
    const std::string file = dir.File("dense.xlsx");
    ASSERT_TRUE(test::WriteXlsxParts(file, workbook.Parts, workbook.Repeated));
    EXPECT_LT(std::filesystem::file_size(file), 2u << 20);
    if (!c.Readable) {
        EXPECT_THROW(WorkbookReader book(file), WorkbookError);
        return;
    }
    try {
        WorkbookReader book(file);
        EXPECT_EQ(book.Cell(1, 1), "甲");
        EXPECT_EQ(book.Cell(3, 1), "丙");
    } catch (const WorkbookError& e) {
        ADD_FAILURE() << "refused: " << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Workbook, DenseMarkup, ::testing::ValuesIn(kDenseCases),
                         [](const ::testing::TestParamInfo<DenseCase>& info) {
                             std::string name;
                             for (const char* c = info.param.Name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(WorkbookReader, ASheetOf65536RowsReads) {
    ScratchFolder dir;
    // 65,536 rows of eleven columns, as a batch template holds them.
    std::string rows;
    for (int r = 1; r <= 65536; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\">";
        rows += "<c r=\"A" + n + "\"><v>" + n + "</v></c>";
        rows += "<c r=\"B" + n + "\" t=\"inlineStr\"><is><t>1101011990" +
                std::to_string(10000000 + r) + "</t></is></c>";
        for (char col = 'C'; col <= 'K'; ++col)
            rows += std::string("<c r=\"") + col + n + "\" s=\"0\"><v>3000</v></c>";
        rows += "</row>";
    }
    const std::string file = dir.File("honest.xlsx");
    ASSERT_TRUE(WriteXlsxParts(file, MinimalXlsxParts(rows)));
    WorkbookReader book(file);
    EXPECT_EQ(book.RowCount(), 65536);
    EXPECT_EQ(book.ColumnCount(), 11);
    EXPECT_EQ(book.Cell(65536, 2), "110101199010065536");
}

// An .xls of 65,536 rows of 256 numbers (about 100 MB): a read of its first
// rows reads them without the helper parsing the rest, and a whole read is
// refused once past the cells a sheet may have, as an .xlsx of as many.
TEST(WorkbookReader, AnXlsFarLargerThanTheRowsReadCostsItsRows) {
    ScratchFolder dir;
    const std::string file = dir.File("numbers.xls");
    std::ofstream(file, std::ios::binary) << test::XlsOfNumbers(256, 65536);
    ASSERT_GT(std::filesystem::file_size(file), 96u << 20);
    {
        WorkbookReader header(file, WorkbookBounds{4, 11});
        EXPECT_EQ(header.RowCount(), 4);
        EXPECT_EQ(header.ColumnCount(), 11);
        EXPECT_EQ(header.Cell(1, 1), "1");
        EXPECT_EQ(header.Cell(4, 11), "11");
        EXPECT_EQ(header.Cell(5, 1), "");
    }
    EXPECT_THROW(WorkbookReader(file, WorkbookBounds{kWorkbookMaxRows, 11}), WorkbookError);
    // As many cells as a sheet may have read whole.
    const std::string fits = dir.File("fits.xls");
    std::ofstream(fits, std::ios::binary) << test::XlsOfNumbers(11, 65536);
    WorkbookReader book(fits, WorkbookBounds{kWorkbookMaxRows, 11});
    EXPECT_EQ(book.RowCount(), 65536);
    EXPECT_EQ(book.Cell(65536, 11), "11");
}

// An empty element opens nothing: text after <t/>, <v/> or <rPh/> (the
// writer's line breaks and indentation) is no part of the cell.
TEST(WorkbookReader, EmptyElementsEndNothing) {
    ScratchFolder dir;
    const std::pair<const char*, const char*> cases[] = {
        {"<c r=\"A1\" t=\"inlineStr\"><is><r><t>赵</t></r><r><t>六</t></r><r><rPr/><t/></r>"
         "</is>\n      </c>",
         "赵六"},
        {"<c r=\"A1\" t=\"inlineStr\"><is><t/>\n  <t>甲</t></is></c>", "甲"},
        {"<c r=\"A1\" t=\"inlineStr\"><is><r><t>甲</t></r><rPh sb=\"0\" eb=\"1\"/>"
         "<r><t>乙</t></r>\n</is></c>",
         "甲乙"},
        {"<c r=\"A1\" t=\"str\"><f>\"\"</f><v/>\n   </c>", ""},
        {"<c r=\"A1\"><v/>\n   <v>42</v></c>", "42"},
    };
    for (const auto& [cell, text] : cases) {
        SCOPED_TRACE(cell);
        const std::string file = dir.File("empty.xlsx");
        ASSERT_TRUE(WriteXlsxParts(
            file, MinimalXlsxParts(std::string("<row r=\"1\">") + cell +
                                   "<c r=\"B1\" t=\"inlineStr\"><is><t>next</t></is></c></row>")));
        WorkbookReader book(file);
        EXPECT_EQ(book.Cell(1, 1), text);
        EXPECT_EQ(book.Cell(1, 2), "next");
    }
}

// Gnumeric ends a rich-text cell with an empty run; the rest of its sheet
// reads as Excel shows it.
TEST(WorkbookReader, AGnumericWorkbookReadsAsExcelShowsIt) {
    WorkbookReader book(Fixture("gn-xlsx.xlsx"));
    const CellCase cases[] = {
        {4, 1, "序号"},   {4, 2, "身份证号码"}, {5, 4, "张三"},
        {9, 4, "赵六"},   {9, 5, "男"},         {9, 7, "0012"},
        {7, 4, " 王五 "}, {10, 7, "08:30:00"},  {5, 6, "1990-03-07"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(book.Cell(c.row, c.column), c.text)
            << "cell (" << c.row << ", " << c.column << ")";
}

TEST(WorkbookReader, NoSecondSheetIsAnError) {
    WorkbookReader book(Fixture("cells.xlsx"));
    EXPECT_THROW(book.SelectSheet(book.SheetCount() + 1), WorkbookError);
    EXPECT_THROW(book.SelectSheet(0), WorkbookError);
}

TEST(WorkbookText, NumbersAndDates) {
    using namespace workbook_detail;
    const std::pair<double, const char*> numbers[] = {
        {0, "0"},
        {42, "42"},
        {-7, "-7"},
        {4500.5, "4500.5"},
        {0.1 + 0.2, "0.3"},
        {1e20, "100000000000000000000"},
        {1.5e-5, "0.000015"},
        {320123199001011234.0, "320123199001011000"},
    };
    for (const auto& [v, text] : numbers) EXPECT_EQ(NumberText(v), text) << v;
    // The digits each shows, from the first that is not zero.
    const std::pair<double, int> digits[] = {
        {0, 1},
        {42, 2},
        {4500.5, 5},
        {0.1 + 0.2, 1},
        {1e20, 21},
        {1.5e-5, 2},
        {110101900307123.0, 15},
        {999999999999999.0, 15},
        {1e15, 16},
        {320123199001011234.0, 18},
        {-110101199003071234.0, 18},
    };
    for (const auto& [v, n] : digits) EXPECT_EQ(NumberDigits(v), n) << v;

    const std::tuple<double, bool, const char*> dates[] = {
        {45366, false, "2024-03-15"},       {36525, false, "1999-12-31"},
        {1, false, "1900-01-01"},           {59, false, "1900-02-28"},
        {61, false, "1900-03-01"},          {45366.5, false, "2024-03-15 12:00:00"},
        {0.25, false, "06:00:00"},          {0, true, "1904-01-01"},
        {43904, true, "2024-03-15"},        {8.5 / 24, true, "08:30:00"},
        {1.5, true, "1904-01-02 12:00:00"},
    };
    for (const auto& [serial, in1904, text] : dates)
        EXPECT_EQ(SerialDateText(serial, in1904), text) << serial;

    EXPECT_TRUE(IsDateFormat(14, ""));
    EXPECT_TRUE(IsDateFormat(176, "yyyy\\-mm\\-dd"));
    EXPECT_TRUE(IsDateFormat(177, "[$-804]yyyy\"年\"m\"月\"d\"日\""));
    EXPECT_FALSE(IsDateFormat(0, "General"));
    EXPECT_FALSE(IsDateFormat(49, "@"));
    EXPECT_FALSE(IsDateFormat(178, "0.00_ ;[Red]\\-0.00\\ "));
    EXPECT_FALSE(IsDateFormat(179, "\"day\"0"));
}

}  // namespace
}  // namespace pwmt
