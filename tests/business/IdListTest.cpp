// ID lists: memo lines to the ID text, the origin text's "|", and the
// workbook read from A2 (.xls and .xlsx).
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <string>
#include <vector>

#include "business/IdList.h"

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

}  // namespace
