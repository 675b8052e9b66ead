// The change batch import over number cells (an .xls as a spreadsheet
// program saves it): an ID or a phone number typed into a General cell that
// kept only 15 of its digits rejects its row, naming the column; numbers of
// up to 15 digits (a postcode, a mobile number) are exact and accepted.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <fstream>

#include "business/LostDigits.h"
#include "declarations/changes/Unit_BatchImportUpdateEmData.h"
#include "foundation/ui/AdvStringGrid.h"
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
};

// The agency's verdict and the program's own text stay two sentences: an
// accepted row shows only the program's text, a refused one the verdict,
// "；" and the program's text.
TEST_F(ChangeBatchNumberCells, NumbersThatLostDigitsRejectTheirRowNamingTheColumn) {
    for (const std::string verdict : {"", "不是本单位职工"}) {
        SCOPED_TRACE(verdict);
        // Every row the agency is asked about gets the same verdict.
        agency.OnAction("CHECK_UPDATE_EMPLYEE_PL", [verdict](const RecordedRequest& r) {
            std::vector<XmlElement> rows;
            for (size_t at = r.Body.find("&IDD="); at != std::string::npos;
                 at = r.Body.find("&IDD=", at + 1))
                rows.push_back({"RESULT_LIST", {{"ERROR", verdict}, {"AAC001", "P"}}});
            return XmlReply(rows);
        });
        using C = XlsCell;
        std::vector<XlsCell> cells;
        const char* titles[] = {"序号",       "身份证号码", "姓名",     "婚姻状态",
                                "户口所在地", "邮编",       "联系电话", "通讯地址"};
        for (uint16_t c = 0; c < 8; ++c) cells.push_back({C::TextCell, 0, c, titles[c]});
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
        for (uint16_t i = 0; i < std::size(rows); ++i) {
            const uint16_t r = static_cast<uint16_t>(i + 1);
            XlsCell id = rows[i].Id;
            id.Row = r;
            cells.push_back(id);
            cells.push_back({C::TextCell, r, 2, rows[i].Name});
            cells.push_back({C::NumberCell, r, 5, "", 350001});
            cells.push_back({C::NumberCell, r, 6, "", rows[i].Phone});
        }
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
