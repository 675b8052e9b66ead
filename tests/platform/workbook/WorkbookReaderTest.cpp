#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Workbook.h"

namespace pwmt {
namespace {

std::string Fixture(const std::string& name) { return std::string(PWMT_WORKBOOK_FIXTURES) + "/" + name; }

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
        EXPECT_EQ(book.Cell(c.row, c.column), c.text) << "cell (" << c.row << ", " << c.column << ")";
    }
    EXPECT_EQ(book.RowCount(), 4);
    EXPECT_EQ(book.ColumnCount(), 5);
    EXPECT_GE(book.SheetCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Workbook, ReaderFormats, ::testing::Values("xls", "xlsx"));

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

TEST(WorkbookReader, NoSecondSheetIsAnError) {
    WorkbookReader book(Fixture("cells.xlsx"));
    EXPECT_THROW(book.SelectSheet(book.SheetCount() + 1), WorkbookError);
    EXPECT_THROW(book.SelectSheet(0), WorkbookError);
}

TEST(WorkbookText, NumbersAndDates) {
    using namespace workbook_detail;
    const std::pair<double, const char*> numbers[] = {
        {0, "0"},           {42, "42"},       {-7, "-7"}, {4500.5, "4500.5"}, {0.1 + 0.2, "0.3"},
        {1e20, "100000000000000000000"}, {1.5e-5, "0.000015"}, {320123199001011234.0, "320123199001011000"},
    };
    for (const auto& [v, text] : numbers) EXPECT_EQ(NumberText(v), text) << v;

    const std::tuple<double, bool, const char*> dates[] = {
        {45366, false, "2024-03-15"},  {36525, false, "1999-12-31"}, {1, false, "1900-01-01"},
        {59, false, "1900-02-28"},     {61, false, "1900-03-01"},    {45366.5, false, "2024-03-15 12:00:00"},
        {0.25, false, "06:00:00"},     {0, true, "1904-01-01"},      {43904, true, "2024-03-15"},
    };
    for (const auto& [serial, in1904, text] : dates) EXPECT_EQ(SerialDateText(serial, in1904), text) << serial;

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
