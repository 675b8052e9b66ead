#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/workbook/Workbook.h"
#include "platform/workbook/WorkbookModule.h"
#include "support/FileSizeLimit.h"
#include "support/WorkbookParts.h"

namespace pwmt {
namespace {

using test::Part;
using test::ScopedFileSizeLimit;

std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A workbook of many distinct cells (a compressed size far above 8 KB).
void FillLarge(WorkbookWriter& w) {
    std::uint32_t x = 12345;
    for (int row = 1; row <= 400; ++row)
        for (int column = 1; column <= 16; ++column) {
            x = x * 1103515245u + 12345u;
            w.SetCell(row, column, "值" + std::to_string(x));
        }
}

class WorkbookWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() /
            ("pwmt-wb-writer-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

// Texts XML cannot hold as they are (control characters, U+FFFE, U+FFFF) and
// texts that read like Excel's escapes are written so that they read back as
// they were; a NUL is dropped and bytes that are no UTF-8 become U+FFFD. A
// refused row holding them once failed the whole workbook as "disk full".
TEST_F(WorkbookWriterTest, TextsXmlCannotHoldReadBackAsWritten) {
    const std::pair<std::string, std::string> cases[] = {
        {"棠陵市人民路\r\n2号\x0B楼", "棠陵市人民路\r\n2号\x0B楼"},
        {"a\tb\x01"
         "c\x1F",
         "a\tb\x01"
         "c\x1F"},
        {"甲\xEF\xBF\xBE乙\xEF\xBF\xBF丙", "甲\xEF\xBF\xBE乙\xEF\xBF\xBF丙"},  // U+FFFE, U+FFFF
        {"_x000D_ and _x005F_ as typed", "_x000D_ and _x005F_ as typed"},
        {"__x0041__x", "__x0041__x"},
        {"😀 _xD83D__xDE00_", "😀 _xD83D__xDE00_"},
        {std::string("a\0b", 3), "ab"},
        {"bad \xFF\xC0\x80 bytes", "bad \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD bytes"},
    };
    const auto file = (dir_ / "texts.xlsx").string();
    WorkbookWriter w(file);
    for (size_t i = 0; i < std::size(cases); ++i)
        w.SetCell(static_cast<int>(i) + 1, 1, cases[i].first);
    ASSERT_NO_THROW(w.Save());
    WorkbookReader book(file);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(book.Cell(static_cast<int>(i) + 1, 1), cases[i].second) << i;
}

// A number cell reads back as the number it is, its lost digits included; a
// text set over it is text again.
TEST_F(WorkbookWriterTest, NumberCellsReadBackAsNumbers) {
    const auto file = (dir_ / "numbers.xlsx").string();
    WorkbookWriter w(file);
    w.SetColumnTextFormat(1);
    w.SetNumberCell(1, 1, 110101199003071234.0);
    w.SetNumberCell(2, 1, 13800000005123456.0);
    w.SetNumberCell(3, 1, 42);
    w.SetNumberCell(4, 1, 7);
    w.SetCell(4, 1, "110101199003071000");
    EXPECT_THROW(w.SetNumberCell(5, 1, std::nan("")), WorkbookError);
    ASSERT_NO_THROW(w.Save());
    WorkbookReader book(file);
    const std::tuple<int, const char*, int> cases[] = {{1, "110101199003071000", 18},
                                                       {2, "13800000005123500", 17},
                                                       {3, "42", 2},
                                                       {4, "110101199003071000", 0},
                                                       {5, "", 0}};
    for (const auto& [row, text, digits] : cases) {
        EXPECT_EQ(book.Cell(row, 1), text) << row;
        EXPECT_EQ(book.NumberDigits(row, 1), digits) << row;
    }
}

// Rows are written as they are set: a cell of a row already written is
// refused, cells of the row being set come in any order, aligned blanks in
// rows without cells keep their alignment, and the formatting set before the
// rows applies to them.
TEST_F(WorkbookWriterTest, RowsAreWrittenInOrderAsTheyAreSet) {
    const auto file = (dir_ / "rows.xlsx").string();
    WorkbookWriter w(file);
    w.SetHorizontalAlignment("A1:C1", HorizontalAlign::Center);
    w.SetHorizontalAlignment("B3", HorizontalAlign::Right);
    w.SetColumnTextFormat(2);
    w.SetCell(2, 3, "c2");
    w.SetCell(2, 1, "a2");
    w.SetNumberCell(2, 2, 110101199003071234.0);
    w.SetCell(5, 2, "b5");
    EXPECT_THROW(w.SetCell(2, 4, "late"), WorkbookError);
    EXPECT_THROW(w.SetCell(4, 1, "late"), WorkbookError);
    w.SetCell(5, 1, "a5");
    ASSERT_NO_THROW(w.Save());
    WorkbookReader book(file);
    EXPECT_EQ(book.Cell(2, 1), "a2");
    EXPECT_EQ(book.Cell(2, 2), "110101199003071000");
    EXPECT_EQ(book.NumberDigits(2, 2), 18);
    EXPECT_EQ(book.Cell(2, 3), "c2");
    EXPECT_EQ(book.Cell(2, 4), "");
    EXPECT_EQ(book.Cell(4, 1), "");
    EXPECT_EQ(book.Cell(5, 1), "a5");
    EXPECT_EQ(book.Cell(5, 2), "b5");
    const std::string sheet = Part(file, "xl/worksheets/sheet1.xml");
    // Row 1 and row 3 hold only their aligned blanks.
    for (const char* ref : {"A1", "B1", "C1", "B3"})
        EXPECT_NE(sheet.find(std::string("<c r=\"") + ref + "\" s="), std::string::npos) << ref;
    EXPECT_LT(sheet.find("r=\"1\""), sheet.find("r=\"2\""));
    EXPECT_LT(sheet.find("r=\"3\""), sheet.find("r=\"5\""));
}

TEST_F(WorkbookWriterTest, EveryValueReadsBackAsTheTextWritten) {
    const auto file = (dir_ / "错误信息表.xlsx").string();
    WorkbookWriter w(file);
    w.SetFontColorIndex(5);
    w.SetHorizontalAlignment("A1:E1", HorizontalAlign::Center);
    w.SetColumnTextFormat(2);
    w.SetColumnWidth(2, 20);
    const char* values[] = {"身份证号码", "110101199003071234",
                            "=1+1",       "0012",
                            "3.2E+17",    "",
                            "2024-03-15", "@x",
                            " 前空格",    "后空格 ",
                            "两行\n文字", "<&>\"'"};
    int row = 1;
    for (const char* v : values) w.SetCell(row++, 2, v);
    w.Save();

    WorkbookReader back(file);
    row = 1;
    for (const char* v : values) EXPECT_EQ(back.Cell(row++, 2), v);  // "=1+1" stays text
    EXPECT_EQ(Part(file, "xl/worksheets/sheet1.xml").find("<f>"), std::string::npos);
}

TEST_F(WorkbookWriterTest, TheFileCarriesTextFormatColourAndWidths) {
    const auto file = (dir_ / "fmt.xlsx").string();
    WorkbookWriter w(file);
    w.SetFontColorIndex(5);
    w.SetHorizontalAlignment("A1:E1", HorizontalAlign::Center);
    for (int c : {1, 2, 3}) w.SetColumnTextFormat(c);
    w.SetColumnWidth(1, 13);
    w.SetColumnWidth(2, 20);
    w.SetCell(1, 1, "单位编号");
    w.SetCell(2, 2, "110101199003071234");
    w.Save();
    const std::string styles = Part(file, "xl/styles.xml");
    const std::string sheet = Part(file, "xl/worksheets/sheet1.xml");
    EXPECT_NE(styles.find("formatCode=\"@\""), std::string::npos) << styles;  // "@"
    EXPECT_NE(styles.find("FF0000FF"), std::string::npos);                    // colour index 5
    EXPECT_NE(styles.find("horizontal=\"center\""), std::string::npos);
    EXPECT_NE(sheet.find("<col min=\"1\" max=\"1\" width=\"13.7"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<col min=\"2\" max=\"2\" width=\"20.7"), std::string::npos);
    EXPECT_EQ(sheet.find("<f>"), std::string::npos);
    EXPECT_EQ(sheet.find("t=\"n\""), std::string::npos);
    WorkbookReader back(file);
    EXPECT_EQ(back.Cell(1, 1), "单位编号");
    EXPECT_EQ(back.Cell(2, 2), "110101199003071234");
}

TEST_F(WorkbookWriterTest, AWriteFailingHalfWayLeavesTheOldFileAsItWas) {
    const auto file = dir_ / "增员错误信息表.xlsx";
    {
        WorkbookWriter old(file.string());
        old.SetCell(1, 1, "单位编号");
        old.SetCell(2, 1, "the user's earlier workbook");
        old.Save();
    }
    std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    const std::string before = Bytes(file);
    ASSERT_FALSE(before.empty());

    {
        // Past 8 KB every write fails, as on a disk that fills up half-way
        // (the rows are written as they are set).
        ScopedFileSizeLimit full(8192);
        try {
            WorkbookWriter w(file.string());
            FillLarge(w);
            w.Save();
            ADD_FAILURE() << "the write did not fail";
        } catch (const WorkbookError& e) {
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(Bytes(file), before);
    // Nothing else is left in the folder.
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        files.push_back(entry.path().filename());
    EXPECT_EQ(files, std::vector<std::filesystem::path>{file.filename()});

    // With room again the same workbook replaces the old one whole, keeping
    // its permissions.
    WorkbookWriter w(file.string());
    FillLarge(w);
    w.Save();
    // The rows are not kept: a second Save has nothing to write.
    EXPECT_THROW(w.Save(), WorkbookError);
    EXPECT_THROW(w.SetCell(401, 1, "x"), WorkbookError);
    WorkbookReader back(file.string());
    EXPECT_EQ(back.Cell(400, 16).rfind("值", 0), 0u);
    EXPECT_EQ(back.Cell(2, 1).rfind("值", 0), 0u);
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
    files.clear();
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        files.push_back(entry.path().filename());
    EXPECT_EQ(files, std::vector<std::filesystem::path>{file.filename()});
}

// The check a saved file passes before it replaces anything: a written
// workbook passes; one cut short, one whose part fails its CRC, one whose
// sheet is not whole XML, one without its sheet do not.
TEST_F(WorkbookWriterTest, TheCheckOfTheSavedFileRefusesWhatIsNotWhole) {
    const auto file = (dir_ / "whole.xlsx").string();
    WorkbookWriter w(file);
    FillLarge(w);
    w.Save();
    const auto isWhole = WorkbookFormats().IsWholeXlsx;
    EXPECT_TRUE(isWhole(file));

    const std::string bytes = Bytes(file);
    auto variant = [&](const std::string& name, const std::string& content) {
        const auto path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    };
    EXPECT_FALSE(isWhole(variant("cut.xlsx", bytes.substr(0, bytes.size() / 2))));

    // A byte of the sheet's deflated data changed: its CRC no longer holds
    // (or it no longer inflates).
    std::string flipped = bytes;
    const std::string sheetName = "xl/worksheets/sheet1.xml";
    const size_t header = flipped.find(sheetName);
    ASSERT_NE(header, std::string::npos);
    flipped[header + sheetName.size() + 200] ^= 0x55;
    EXPECT_FALSE(isWhole(variant("crc.xlsx", flipped)));

    const std::map<std::string, std::string> parts = test::AllParts(file);
    ASSERT_FALSE(parts.at("xl/worksheets/sheet1.xml").empty());
    auto cutSheet = parts;
    std::string& sheet = cutSheet["xl/worksheets/sheet1.xml"];
    sheet.resize(sheet.size() - 40);
    const auto cut = (dir_ / "cut-sheet.xlsx").string();
    ASSERT_TRUE(test::WriteXlsxParts(cut, cutSheet));
    EXPECT_FALSE(isWhole(cut));

    auto noSheet = parts;
    noSheet.erase("xl/worksheets/sheet1.xml");
    const auto missing = (dir_ / "no-sheet.xlsx").string();
    ASSERT_TRUE(test::WriteXlsxParts(missing, noSheet));
    EXPECT_FALSE(isWhole(missing));

    const auto again = (dir_ / "again.xlsx").string();
    ASSERT_TRUE(test::WriteXlsxParts(again, parts));
    EXPECT_TRUE(isWhole(again));
}

TEST_F(WorkbookWriterTest, ATargetThatCannotBeReplacedIsAnErrorAndLeavesNoTemporaryFile) {
    // A folder where the file should go: the rename over it fails.
    const auto blocked = dir_ / "blocked.xlsx";
    std::filesystem::create_directories(blocked / "inside");
    WorkbookWriter w(blocked.string());
    w.SetCell(1, 1, "a");
    try {
        w.Save();
        ADD_FAILURE() << "no failure";
    } catch (const WorkbookError& e) {
        EXPECT_NE(std::string(e.what()).find(blocked.string()), std::string::npos) << e.what();
    }
    EXPECT_TRUE(std::filesystem::is_directory(blocked / "inside"));
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        files.push_back(entry.path().filename());
    EXPECT_EQ(files, std::vector<std::filesystem::path>{"blocked.xlsx"});
}

// Excel's cells hold 32,767 characters (UTF-16 units): a longer text is cut
// at a whole character and said so; the rest of the workbook is written.
TEST_F(WorkbookWriterTest, ATextLongerThanACellHoldsIsCutAndTheRestWritten) {
    const std::string astral = "\xF0\xA0\x80\x80";  // U+20000: two UTF-16 units
    auto repeat = [](const std::string& piece, size_t times) {
        std::string out;
        for (size_t i = 0; i < times; ++i) out += piece;
        return out;
    };
    struct Case {
        const char* Name;
        std::string Text;
        std::string Written;
    };
    const Case cases[] = {
        {"32,767 CJK characters", repeat("错", 32767), repeat("错", 32767)},
        {"40,000 CJK characters", repeat("错", 40000), repeat("错", 32767)},
        {"an astral character across the limit", std::string(32766, 'a') + astral + "b",
         std::string(32766, 'a')},
        {"astral characters", repeat(astral, 20000), repeat(astral, 16383)},
        // What XML cannot hold is written as seven characters, which count.
        {"32,767 characters, one a control character", "\x01" + std::string(32766, 'a'),
         "\x01" + std::string(32760, 'a')},
        {"5,000 control characters", std::string(5000, '\x0B'), std::string(4681, '\x0B')},
    };
    const auto file = (dir_ / "long.xlsx").string();
    WorkbookWriter w(file);
    int row = 1;
    for (const Case& c : cases) {
        w.SetCell(row, 16, c.Text);
        w.SetCell(row, 1, c.Name);
        ++row;
    }
    EXPECT_EQ(w.CutCells(),
              (std::vector<std::pair<int, int>>{{2, 16}, {3, 16}, {4, 16}, {5, 16}, {6, 16}}));
    ASSERT_NO_THROW(w.Save());
    WorkbookReader back(file);
    row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(back.Cell(row, 16), c.Written);
        EXPECT_EQ(back.Cell(row, 1), c.Name);
        ++row;
    }
}

TEST_F(WorkbookWriterTest, AFolderThatCannotBeWrittenIsAnError) {
    WorkbookWriter w((dir_ / "no-such-folder" / "x.xlsx").string());
    w.SetCell(1, 1, "a");
    EXPECT_THROW(w.Save(), WorkbookError);
    EXPECT_THROW(w.SetCell(0, 1, "a"), WorkbookError);
    EXPECT_THROW(w.SetHorizontalAlignment("1A", HorizontalAlign::Center), WorkbookError);
}

}  // namespace
}  // namespace pwmt
