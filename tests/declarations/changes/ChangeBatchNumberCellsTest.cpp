// The change batch import over number cells (an .xls as a spreadsheet
// program saves it): an ID or a phone number typed into a General cell that
// kept only 15 of its digits rejects its row, naming the column, and so does
// one in a date-formatted cell; numbers of up to 15 digits (a postcode, a
// mobile number) are exact and accepted. The error workbook keeps such a
// number a number: imported again as it is (its 检测结果 is not read),
// the same rows are refused for the same reasons.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <fstream>
#include <map>

#include "business/LostDigits.h"
#include "declarations/changes/Unit_BatchImportUpdateEmData.h"
#include "foundation/ui/AdvStringGrid.h"
#include "platform/workbook/Workbook.h"
#include "support/XlsParts.h"
#include "support/qt/BatchImportFixture.h"
#include "support/qt/LoggedInWindowTest.h"

using namespace pwmt;
using namespace pwmt::test;
namespace col = pwmt::change_batch_col;

namespace {

class ChangeBatchNumberCells : public LoggedInWindowTest {
protected:
    void TearDown() override {
        delete window.data();
        LoggedInWindowTest::TearDown();
    }
    QPointer<TForm_BatchImportUpdateEmData> window;

    // Every row the agency is asked about gets this verdict ("" accepts it).
    void AnswerEveryCheck(const std::string& verdict) {
        agency.OnAction("CHECK_UPDATE_EMPLYEE_PL", [verdict](const RecordedRequest& r) {
            std::vector<XmlElement> rows;
            for (size_t at = r.Body.find("&IDD="); at != std::string::npos;
                 at = r.Body.find("&IDD=", at + 1))
                rows.push_back({"RESULT_LIST", {{"ERROR", verdict}, {"AAC001", "P"}}});
            return XmlReply(rows);
        });
    }

    // Data row r: the ID cell as given, a name, a postcode and a phone number.
    static void AddRow(std::vector<XlsCell>& cells, uint16_t r, XlsCell id, const char* name,
                       double phone) {
        id.Row = r;
        cells.push_back(id);
        cells.push_back({XlsCell::TextCell, r, 2, name});
        cells.push_back({XlsCell::NumberCell, r, 5, "", 350001});
        cells.push_back({XlsCell::NumberCell, r, 6, "", phone});
    }

    // The template's title row.
    static std::vector<XlsCell> TitleCells() {
        std::vector<XlsCell> cells;
        const char* titles[] = {"序号",       "身份证号码", "姓名",     "婚姻状态",
                                "户口所在地", "邮编",       "联系电话", "通讯地址"};
        for (uint16_t c = 0; c < 8; ++c) cells.push_back({XlsCell::TextCell, 0, c, titles[c]});
        return cells;
    }
};

TEST_F(ChangeBatchNumberCells, NumbersThatLostDigitsRejectTheirRowNamingTheColumn) {
    AnswerEveryCheck("");
    using C = XlsCell;
    std::vector<XlsCell> cells = TitleCells();
    struct Row {
        XlsCell Id;
        const char* Name;
        double Phone;
        std::string Result;
        const char* IdText;  // as the grid and the error workbook show it
    };
    const std::string lostId = LostDigitsText("身份证号码");
    const Row rows[] = {
        {{C::TextCell, 0, 1, IdNo(1)}, "甲", 13800138000.0, "", nullptr},
        {{C::TextCell, 0, 1, IdNo(2)},
         "乙",
         13800000005123456.0,
         LostDigitsText("联系电话"),
         nullptr},
        {{C::NumberCell, 0, 1, "", 110101199003071234.0},
         "丙",
         13900139000.0,
         lostId,
         "110101199003071000"},
        // The same in cells formatted as dates: the built-in format, the
        // workbook's own "yyyy-mm-dd".
        {{C::NumberCell, 0, 1, "", 110101199003010238.0, 0, 1},
         "丁",
         13900139001.0,
         lostId,
         "110101199003010000"},
        {{C::NumberCell, 0, 1, "", 110101199003010238.0, 0, 2},
         "戊",
         13900139002.0,
         lostId,
         "110101199003010000"},
    };
    for (uint16_t i = 0; i < std::size(rows); ++i)
        AddRow(cells, static_cast<uint16_t>(i + 1), rows[i].Id, rows[i].Name, rows[i].Phone);
    const std::string path = home.File("changes.xls").string();
    std::ofstream(path, std::ios::binary) << XlsWithCells(cells);

    OpenBatchImportUpdateEmData();
    window = Form_BatchImportUpdateEmData.data();
    ASSERT_NE(window, nullptr);
    auto& grid = *Child<AdvStringGrid>(window, "Adv_AddEmployee");
    // The clerk's workbook gives every row, the error workbook the refused ones.
    auto query = [&](const std::string& file, bool refusedOnly) {
        Child<QLineEdit>(window, "EdtOpenFilePath")->setText(QString::fromStdString(file));
        Child<QPushButton>(window, "btnQuery")->click();
        int expected = 0;
        for (const Row& row : rows) expected += refusedOnly && row.Result.empty() ? 0 : 1;
        ASSERT_EQ(grid.RowCount(), 1 + expected);
        for (const Row& row : rows) {
            if (refusedOnly && row.Result.empty()) continue;
            SCOPED_TRACE(row.Name);
            int at = -1;
            for (int r = 1; r < grid.RowCount(); ++r)
                if (grid.Cells(col::Name, r) == row.Name) at = r;
            ASSERT_GT(at, 0);
            EXPECT_EQ(grid.Cells(col::Result, at), row.Result);
            EXPECT_EQ(grid.Cells(col::Postcode, at), "350001");
            if (row.IdText) {
                EXPECT_EQ(grid.Cells(col::IdNumber, at), row.IdText);
            }
        }
    };
    {
        SCOPED_TRACE("the clerk's workbook");
        query(path, false);
    }

    // The error workbook: the refused rows, the numbers that lost digits
    // still numbers of more than 15 digits, the rest text.
    const std::string errors = home.File("错误.xlsx").string();
    user.ExpectSave(errors);
    Child<QPushButton>(window, "btnOut")->click();
    {
        WorkbookReader book(errors);
        ASSERT_EQ(book.RowCount(), 5);
        std::map<std::string, int> rowOf;
        for (int r = 2; r <= 5; ++r) rowOf[book.Cell(r, 3)] = r;
        ASSERT_EQ(rowOf.size(), 4u);
        EXPECT_EQ(book.NumberDigits(rowOf.at("乙"), 2), 0);  // its ID was text
        EXPECT_EQ(book.Cell(rowOf.at("乙"), 7), "13800000005123500");
        EXPECT_EQ(book.NumberDigits(rowOf.at("乙"), 7), 17);
        for (const char* name : {"丙", "丁", "戊"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(book.NumberDigits(rowOf.at(name), 2), 18);
            EXPECT_EQ(book.NumberDigits(rowOf.at(name), 7), 0);  // a phone that kept its digits
        }
    }
    {
        SCOPED_TRACE("the error workbook imported again");
        query(errors, true);
    }
}

// The agency's verdict and the program's own text stay two sentences: an
// accepted row shows only the program's text, a refused one the verdict,
// "；" and the program's text.
TEST_F(ChangeBatchNumberCells, TheAgencysVerdictAndTheProgramsOwnTextAreTwoSentences) {
    for (const std::string verdict : {"", "不是本单位职工"}) {
        SCOPED_TRACE(verdict);
        AnswerEveryCheck(verdict);
        using C = XlsCell;
        std::vector<XlsCell> cells = TitleCells();
        struct Row {
            XlsCell Id;
            const char* Name;
            double Phone;
            std::string Own;  // the program's own text
        };
        const Row rows[] = {
            {{C::TextCell, 0, 1, IdNo(1)}, "甲", 13800138000.0, ""},
            {{C::TextCell, 0, 1, IdNo(2)}, "乙", 138001380001234567.0, LostDigitsText("联系电话")},
            {{C::NumberCell, 0, 1, "", 110101199003071234.0},
             "丙",
             13900139000.0,
             LostDigitsText("身份证号码")},
        };
        for (uint16_t i = 0; i < std::size(rows); ++i)
            AddRow(cells, static_cast<uint16_t>(i + 1), rows[i].Id, rows[i].Name, rows[i].Phone);
        const std::string path = home.File("changes.xls").string();
        std::ofstream(path, std::ios::binary) << XlsWithCells(cells);

        delete window.data();
        OpenBatchImportUpdateEmData();
        window = Form_BatchImportUpdateEmData.data();
        ASSERT_NE(window, nullptr);
        Child<QLineEdit>(window, "EdtOpenFilePath")->setText(QString::fromStdString(path));
        Child<QPushButton>(window, "btnQuery")->click();
        auto& grid = *Child<AdvStringGrid>(window, "Adv_AddEmployee");
        ASSERT_EQ(grid.RowCount(), 1 + static_cast<int>(std::size(rows)));
        for (const Row& row : rows) {
            SCOPED_TRACE(row.Name);
            int at = -1;
            for (int r = 1; r < grid.RowCount(); ++r)
                if (grid.Cells(col::Name, r) == row.Name) at = r;
            ASSERT_GT(at, 0);
            const std::string expected = verdict.empty()   ? row.Own
                                         : row.Own.empty() ? verdict
                                                           : verdict + "；" + row.Own;
            EXPECT_EQ(grid.Cells(col::Result, at), expected);
            EXPECT_EQ(grid.Cells(col::Postcode, at), "350001");
        }
    }
}

}  // namespace
