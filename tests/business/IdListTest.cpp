// ID lists: memo lines to the ID text, the origin text's "|", and the
// workbook read from A2 (.xls and .xlsx).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QPlainTextEdit>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "business/IdList.h"
#include "business/LostDigits.h"
#include "support/WorkbookParts.h"
#include "support/XlsParts.h"

using namespace pwmt;

namespace {

const std::string kFixtures = PWMT_WORKBOOK_FIXTURES;

TEST(IdText, FromMemoLines) {
    using V = std::vector<std::string>;
    const struct {
        V Lines;
        std::string Ids;
        std::string Origin;
    } cases[] = {
        {{}, "", ""},
        {{"A"}, "A", "A"},
        {{"A", "B", "C"}, "A,B,C", "A|B|C"},
        {{"A", "", "C"}, "A,,C", "A||C"},      // a later blank line is an empty entry
        {{"", "  ", "A", "B"}, "A,B", "A|B"},  // blanks before the first ID are skipped
        {{" A ", "B "}, " A ,B ", " A |B "},   // lines as they stand
        {{"A,B", "C"}, "A,B,C", "A|B|C"},      // a typed comma is one more separator
        {{"", "A", ""}, "A,", "A|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ids);
        EXPECT_EQ(IdTextFromLines(c.Lines), c.Ids);
        EXPECT_EQ(OriginIdText(IdTextFromLines(c.Lines)), c.Origin);
    }
    QPlainTextEdit memo;
    EXPECT_EQ(IdTextFromMemo(&memo), "");
    memo.setPlainText("\nA\n\nB");
    EXPECT_EQ(IdTextFromMemo(&memo), "A,,B");
    memo.setPlainText("A\nB\n");
    EXPECT_EQ(IdTextFromMemo(&memo), "A,B");
    memo.setPlainText("A\n\n");
    EXPECT_EQ(IdTextFromMemo(&memo), "A,");
}

TEST(IdColumn, ReadFromRowTwoToTheFirstBlank) {
    // A number keeps all its digits, values stay untrimmed, A6 after the
    // blank A5 is not read, column B is ignored.
    for (const char* file : {"/id-list.xls", "/id-list.xlsx"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ReadIdColumn(kFixtures + file),
                  (std::vector<std::string>{"110101198501015001", "110101850202501",
                                            " 11010119850303502X "}));
    }
    EXPECT_TRUE(ReadIdColumn(kFixtures + "/id-list-empty.xls").empty());
}

// An ID typed into a General cell is the number 1.10101199003071E+17: it
// lost its last digits, is left out and its row told; a 15-digit number is
// exact and kept; an error value reads as its text from both formats.
TEST(IdColumn, NumbersThatLostDigitsAreLeftOut) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("pwmt-idlist-digits-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    using test::XlsCell;
    const std::string xls = (dir / "ids.xls").string();
    std::ofstream(xls, std::ios::binary) << test::XlsWithCells({
        {XlsCell::TextCell, 0, 0, "身份证号码"},
        {XlsCell::NumberCell, 1, 0, "", 110101199003071234.0},
        {XlsCell::NumberCell, 2, 0, "", 110101900307123.0},
        {XlsCell::TextCell, 3, 0, "110101199003074514"},
        {XlsCell::NumberCell, 4, 0, "", 110101199003075015.0},
        {XlsCell::ErrorCell, 5, 0, "", 0, 0x2A},
    });
    const std::string xlsx = (dir / "ids.xlsx").string();
    ASSERT_TRUE(test::WriteXlsxParts(
        xlsx, test::MinimalXlsxParts(
                  "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>身份证号码</t></is></c></row>"
                  "<row r=\"2\"><c r=\"A2\"><v>1.10101199003071E+17</v></c></row>"
                  "<row r=\"3\"><c r=\"A3\"><v>110101900307123</v></c></row>"
                  "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>110101199003074514</t></is>"
                  "</c></row>"
                  "<row r=\"5\"><c r=\"A5\"><v>110101199003075015</v></c></row>"
                  "<row r=\"6\"><c r=\"A6\" t=\"e\"><v>#N/A</v></c></row>")));
    for (const std::string& file : {xls, xlsx}) {
        SCOPED_TRACE(file);
        std::vector<int> lost;
        EXPECT_EQ(ReadIdColumn(file, &lost),
                  (std::vector<std::string>{"110101900307123", "110101199003074514", "#N/A"}));
        EXPECT_EQ(lost, (std::vector<int>{2, 5}));
    }
    EXPECT_EQ(LostRowsText({2, 5}),
              "第2行、第5行的" + LostDigitsText("身份证号码") + "这些行未读入列表。");
    EXPECT_EQ(LostDigitsText("身份证号码"),
              "身份证号码超过15位数字，电子表格已丢失其末几位，请将该列设置为文本格式后重新输入。");
    std::filesystem::remove_all(dir);
}

}  // namespace
