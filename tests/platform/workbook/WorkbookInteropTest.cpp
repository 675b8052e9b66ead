// Workbooks written by other spreadsheet programs (LibreOffice, Gnumeric,
// xlwt, xlsxwriter) read as those programs show them: every cell of the
// sheet each file holds (expected.txt beside them), and nothing else.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/workbook/Workbook.h"

namespace pwmt {
namespace {

std::string Interop(const std::string& name) {
    return std::string(PWMT_WORKBOOK_INTEROP) + "/" + name;
}

using Sheet = std::map<std::pair<int, int>, std::string>;

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    }
    return out;
}

// The sheets of expected.txt by name.
const std::map<std::string, Sheet>& ExpectedSheets() {
    static const std::map<std::string, Sheet> sheets = [] {
        std::map<std::string, Sheet> all;
        std::ifstream in(Interop("expected.txt"), std::ios::binary);
        Sheet* sheet = nullptr;
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("= ", 0) == 0) {
                sheet = &all[line.substr(2)];
                continue;
            }
            const size_t tab1 = line.find('\t');
            const size_t tab2 = line.find('\t', tab1 + 1);
            if (!sheet || tab1 == std::string::npos || tab2 == std::string::npos) continue;
            (*sheet)[{std::stoi(line.substr(0, tab1)),
                      std::stoi(line.substr(tab1 + 1, tab2 - tab1 - 1))}] =
                Unescape(line.substr(tab2 + 1));
        }
        return all;
    }();
    return sheets;
}

// Every non-blank cell the reader gives.
Sheet ReadAll(const WorkbookReader& book) {
    Sheet cells;
    for (int r = 1; r <= book.RowCount(); ++r)
        for (int c = 1; c <= book.ColumnCount(); ++c)
            if (std::string text = book.Cell(r, c); !text.empty()) cells[{r, c}] = std::move(text);
    return cells;
}

// A long text shown by its length and its ends (cut between UTF-8 characters).
std::string Shown(const std::string& text) {
    if (text.size() <= 60) return "\"" + text + "\"";
    auto boundary = [&](size_t at) {
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
        return at;
    };
    const size_t head = boundary(24), tail = boundary(text.size() - 24);
    return std::to_string(text.size()) + " bytes \"" + text.substr(0, head) + "…" +
           text.substr(tail) + "\"";
}

// The differences between what was read and what was expected, one line each.
std::vector<std::string> Differences(const Sheet& read, const Sheet& expected) {
    std::vector<std::string> out;
    auto note = [&](std::pair<int, int> at, const std::string& got, const std::string& want) {
        out.push_back("(" + std::to_string(at.first) + ", " + std::to_string(at.second) +
                      "): read " + Shown(got) + ", expected " + Shown(want));
    };
    for (const auto& [at, want] : expected) {
        auto it = read.find(at);
        const std::string got = it == read.end() ? std::string() : it->second;
        if (got != want) note(at, got, want);
    }
    for (const auto& [at, got] : read)
        if (!expected.count(at)) note(at, got, "");
    return out;
}

// The long remark of the case sheet: a cell holds at most 32,767 characters,
// so every writer cut it there; the files named nl- leave it out.
enum class LongCell { Cut, Absent };

struct Differs {
    int Row, Column;
    const char* Text;  // "" when the cell reads blank
};

struct InteropFile {
    const char* Name;
    const char* Sheet;
    LongCell Long = LongCell::Cut;
    int OnlyRow = 0;                // the file holds only this row of its sheet
    std::vector<Differs> Stored{};  // where the file's bytes differ from its sheet
};

const InteropFile kFiles[] = {
    {"nl-lo.xlsx", "case", LongCell::Absent},
    {"lo-src.xlsx", "case"},
    {"gn-xlsx.xlsx", "case"},
    {"xlsxwriter-inline.xlsx", "case"},
    // LibreOffice stores 0 as the last value of the text formula =D5&"x" in
    // BIFF8 (no string result follows the formula record): what the file holds.
    {"nl-lo.xls", "case", LongCell::Absent, 0, {{7, 11, "0"}}},
    {"lo-src.xls", "case", LongCell::Cut, 0, {{7, 11, "0"}}},
    {"nl-gn-excel_biff8.xls", "case", LongCell::Absent},
    // xlwt writes its formulas without a last value.
    {"nl-xlwt.xls", "case", LongCell::Absent, 0, {{7, 10, ""}, {7, 11, ""}}},
    {"y-long+after.xls", "case", LongCell::Cut, 10},
    {"long-cn-8300.xls", "long-cn"},
    {"add-lo.xls", "add"},
    {"add-lo.xlsx", "add"},
};

void PrintTo(const InteropFile& file, std::ostream* out) { *out << file.Name; }

Sheet ExpectedOf(const InteropFile& file) {
    Sheet sheet = ExpectedSheets().at(file.Sheet);
    if (std::string(file.Sheet) == "case") {
        if (file.Long == LongCell::Absent) sheet.erase({10, 4});
        // 10 CJK and 10 ASCII characters repeat: 32,767 characters end after 7 CJK.
        if (file.Long == LongCell::Cut) sheet.at({10, 4}).resize(32760 / 20 * 40 + 7 * 3);
    }
    if (file.OnlyRow)
        std::erase_if(sheet, [&](const auto& cell) { return cell.first.first != file.OnlyRow; });
    for (const Differs& d : file.Stored) {
        if (*d.Text)
            sheet[{d.Row, d.Column}] = d.Text;
        else
            sheet.erase({d.Row, d.Column});
    }
    return sheet;
}

class InteropWorkbook : public ::testing::TestWithParam<InteropFile> {};

TEST_P(InteropWorkbook, EveryCellReadsAsItsWriterShowsIt) {
    const InteropFile& file = GetParam();
    const Sheet expected = ExpectedOf(file);
    ASSERT_GT(expected.size(), 5u) << "no sheet " << file.Sheet << " in expected.txt";
    WorkbookReader book(Interop(file.Name));
    const std::vector<std::string> wrong = Differences(ReadAll(book), expected);
    for (size_t i = 0; i < wrong.size() && i < 20; ++i) ADD_FAILURE() << wrong[i];
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " cells differ";
}

std::string FileTestName(const ::testing::TestParamInfo<InteropFile>& info) {
    std::string name;
    for (const char* p = info.param.Name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Writers, InteropWorkbook, ::testing::ValuesIn(kFiles), FileTestName);

// A text long enough to span several continuation records never shifts or
// breaks what follows it, and reads the same every time.
TEST(InteropWorkbook, LongTextsReadTheSameEveryTime) {
    for (const char* name : {"long-cn-8300.xls", "y-long+after.xls", "lo-src.xls"}) {
        SCOPED_TRACE(name);
        const Sheet first = ReadAll(WorkbookReader(Interop(name)));
        ASSERT_FALSE(first.empty());
        for (int round = 0; round < 4; ++round)
            EXPECT_TRUE(ReadAll(WorkbookReader(Interop(name))) == first) << "round " << round;
    }
}

// Dates of a workbook that counts them from 1904 read as the same days.
TEST(InteropWorkbook, DatesCountedFrom1904ReadAsTheSameDays) {
    const Sheet read = ReadAll(WorkbookReader(Interop("xlwt-1904.xls")));
    const Sheet& cases = ExpectedSheets().at("case");
    for (const auto& at : {std::pair{5, 6}, {6, 6}, {7, 6}, {5, 2}, {6, 8}}) {
        ASSERT_TRUE(read.count(at)) << at.first << ", " << at.second;
        EXPECT_EQ(read.at(at), cases.at(at)) << at.first << ", " << at.second;
    }
}

// An Excel 5.0/95 workbook keeps its texts in its code page (936 here).
TEST(InteropWorkbook, AnExcel95WorkbookReadsItsCodePage) {
    WorkbookReader book(Interop("gbk-biff5.xls"));
    EXPECT_EQ(book.SheetName(1), "人员名单");
    const Sheet expected = {{{1, 1}, "张三丰"},
                            {{1, 2}, "3000.5"},
                            {{1, 3}, "TRUE"},
                            {{1, 4}, "1990-03-07"},
                            {{2, 1}, "备注：第二行"}};
    EXPECT_EQ(ReadAll(book), expected);
}

}  // namespace
}  // namespace pwmt
