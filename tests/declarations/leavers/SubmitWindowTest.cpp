// The leaver submit window: its query and grid, the ticks, the submission
// 40 at a time against the local agency's store, and the list refreshed
// after.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "agency/Ac6dStore.h"
#include "declarations/leavers/LeaverListFixture.h"
#include "declarations/leavers/Unit_ReduceEmployeeDetial.h"
#include "declarations/leavers/Unit_SendReduceEmployeeInfo.h"
#include "foundation/ui/GridHelpers.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// Extends the leaver fixture with a helper that opens the submit window and a helper that seeds
// the local agency's store directly.
class LeaverSubmitWindow : public LeaverWindowsFixture {
protected:
    // Pending events are processed after opening so that any work queued while the window opens
    // has run before a test reads the grid.
    TForm_SendReduceEmployeeInfo* Open() {
        TForm_SendReduceEmployeeInfo* w = OpenSendReduceEmployeeInfo();
        QApplication::processEvents();
        return w;
    }
    // Unsubmitted leavers of the unit in the local agency's store.
    std::vector<std::string> Store(int count, const std::string& unit = kUnit) {
        std::vector<std::string> serials;
        for (int i = 0; i < count; ++i) {
            // For i = 0, n is "100", so the leaver gets personal number "10000100" and ID number
            // "110101199003074100". Each i gives distinct values.
            const std::string n = std::to_string(100 + i);
            // The serial returned by the store is kept in insertion order, and a later test relies
            // on the first serial opening the first batch.
            serials.push_back(agency::Ac6dStoreOf(agency)->Add({{"AAB001", unit},
                                                                {"AAC001", "10000" + n},
                                                                {"AAC002", "110101199003074" + n},
                                                                {"AAC003", "张" + n},
                                                                {"BAEA26", "2026-03-01"},
                                                                {"AAE161", "11"},
                                                                {"AAB034", "857100"}}));
        }
        return serials;
    }
};

TEST_F(LeaverSubmitWindow, ListsTheUnsubmittedWithEveryRowTicked) {
    // Two rows are scripted for the query that the window sends when it opens, so the grid should
    // end up with a header plus two data rows.
    ListRows({"2", "2"}, "QUERY_AC6D_LS");
    TForm_SendReduceEmployeeInfo* send = Open();
    EXPECT_EQ(send->windowTitle(), "提交单位减员信息");
    EXPECT_EQ(Child<QPushButton>(send, "BitBtn_Detail")->text(), "提交");
    EXPECT_EQ(Child<QCheckBox>(send, "ChSelectAll")->text(), "全选");
    EXPECT_EQ(Child<QLineEdit>(send, "EdtUnitCode")->text(), kUnit);
    AdvStringGrid* grid = Child<AdvStringGrid>(send, "AdvStringGrid_Main");
    const std::vector<std::string> titles = {
        "",         "序号",     "选择",   "单位编号", "个人编号", "身份证号码", "姓名",
        "减员时间", "减员原因", "流水号", "数据状态", "传送日期", "修改标志",   "社保机构代码"};
    ASSERT_EQ(grid->AllColCount(), static_cast<int>(titles.size()));
    for (int c = 0; c < grid->AllColCount(); ++c) EXPECT_EQ(grid->Cells(c, 0), titles[c]);
    EXPECT_EQ(send->SelectCol(), 2);
    // Only columns 8 to 12 (reason through modify mark) are hidden; column 0 is not checked. The
    // streamed c names the failing column.
    for (int c = 1; c < 14; ++c) EXPECT_EQ(grid->IsHiddenColumn(c), c >= 8 && c <= 12) << c;
    const auto queries = RequestsOf("QUERY_AC6D_LS");
    ASSERT_EQ(queries.size(), 1u);
    // With the ID and name edits empty, the query still carries IDD and NAME with no values.
    // UNIT_NO comes from the unit edit.
    EXPECT_EQ(queries[0].Body,
              FormBody({"action=QUERY_AC6D_LS", "UNIT_NO=100200300", "IDD=", "NAME="}));
    ASSERT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(CellByTitle(grid, "减员时间", 1), "2026-03-01");
    EXPECT_EQ(CellByTitle(grid, "减员原因", 1), "解除劳动关系(含调动)");
    EXPECT_EQ(CellByTitle(grid, "流水号", 2), "11");
    EXPECT_EQ(CellByTitle(grid, "传送日期", 2), "2026-03-01");
    EXPECT_TRUE(Child<QCheckBox>(send, "ChSelectAll")->isChecked());
    for (int row : {1, 2}) {
        bool ticked = false;
        // The ASSERT stops the test if the cell has no checkbox, before ticked is read.
        ASSERT_TRUE(grid->GetCheckBoxState(2, row, ticked));
        EXPECT_TRUE(ticked);
    }

    // 查询 with the edits as they stand; no list says so and unticks 全选.
    agency.OnAction("QUERY_AC6D_LS", XmlReply({}));
    Child<QLineEdit>(send, "EdtEmIdd")->setText("ID3");
    Child<QLineEdit>(send, "EdtEmName")->setText("赵六");
    // The expected message is registered before the click so that the message box it raises is
    // answered.
    user.ExpectMessage("没有任何需要提交的数据！");
    Child<QPushButton>(send, "BitBtn_Query")->click();
    EXPECT_EQ(agency.LastRequest().Body,
              FormBody({"action=QUERY_AC6D_LS", "UNIT_NO=100200300", "IDD=ID3", "NAME=赵六"}));
    EXPECT_FALSE(Child<QCheckBox>(send, "ChSelectAll")->isChecked());
}

// 45 ticked leavers go to the local agency as 40 and 5 by serial with the
// unit's mark, all of them become submitted; the window asks again (nothing
// left) and the open list runs its 查询.
TEST_F(LeaverSubmitWindow, FortyFiveTickedGoAsFortyAndFive) {
    const std::vector<std::string> serials = Store(45);
    // This leaver belongs to a different unit, so the window's query must leave it out, which is
    // why 45 rows are expected and not 46.
    Store(1, "100200399");  // another unit's leaver stays as it is
    TForm_ReduceEmployeeDetial* list = OpenReduceEmployeeDetial();
    QApplication::processEvents();
    TForm_SendReduceEmployeeInfo* send = Open();
    AdvStringGrid* grid = Child<AdvStringGrid>(send, "AdvStringGrid_Main");
    ASSERT_EQ(DataRowCount(grid), 45);

    // Nothing ticked: nothing sent; a No sends nothing either.
    Child<QCheckBox>(send, "ChSelectAll")->setChecked(false);
    // The handler is called directly after setChecked so that the rows follow the box.
    send->ChSelectAllClick();
    user.ExpectQuestion(true, "请认真核对提交数据，数据提交后无法更改和撤销！");
    user.ExpectMessage("请选择要提交的记录！");
    send->BitBtn_DetailClick();
    Child<QCheckBox>(send, "ChSelectAll")->setChecked(true);
    send->ChSelectAllClick();
    // The question is answered No. The text given is the start of the confirmation shown above.
    user.ExpectQuestion(false, "请认真核对");
    send->BitBtn_DetailClick();
    EXPECT_TRUE(RequestsOf("SUBMIT_AC6D_LS").empty());

    // Requests are cleared so that the counts below see only the real submission and what follows
    // it.
    agency.ClearRequests();
    Login().HasInjuryInsurance = false;
    Login().HasMaternityInsurance = true;
    user.ExpectQuestion(true, "请认真核对");
    user.ExpectMessage("提交数据成功！");
    Child<QPushButton>(send, "BitBtn_Detail")->click();
    const auto submits = RequestsOf("SUBMIT_AC6D_LS");
    // 45 ticked rows split into a batch of 40 and a batch of 5, one request each.
    ASSERT_EQ(submits.size(), 2u);
    // Each row adds one BAEBA8 (serial) field to its batch's body, so counting that field counts
    // rows.
    EXPECT_EQ(Occurrences(submits[0].Body, "BAEBA8="), 40);
    EXPECT_EQ(Occurrences(submits[1].Body, "BAEBA8="), 5);
    EXPECT_EQ(Occurrences(submits[1].Body, "XGBZ=1"), 5);
    EXPECT_EQ(submits[0].Fields().at("BAEBA8"), serials.front());
    for (const std::string& s : serials)
        EXPECT_EQ(agency::Ac6dStoreOf(agency)->Find(s)->Status, "3") << s;
    EXPECT_EQ(DataRowCount(grid), 0);
    // After the requests were cleared, the window re-queried once and the list ran its own query
    // once.
    EXPECT_EQ(RequestsOf("QUERY_AC6D_LS").size(), 1u);
    EXPECT_EQ(RequestsOf("QUERY_AC6D").size(), 1u);
    (void)list;
}

// The agency refuses what is no longer unsubmitted; the list's refresh
// failing never spoils a submission.
TEST_F(LeaverSubmitWindow, OnlyUnsubmittedLeaversAreTakenAndTheListMayFail) {
    const std::vector<std::string> serials = Store(2);
    TForm_SendReduceEmployeeInfo* send = Open();
    // Submitting serials[1] straight in the store leaves the window's grid still showing it as
    // unsubmitted.
    ASSERT_FALSE(agency::Ac6dStoreOf(agency)->Submit(serials[1]).has_value());
    user.ExpectQuestion(true, "请认真核对");
    // The agency refuses the batch, so the click throws and serials[0], sent in the same batch,
    // stays unsubmitted.
    EXPECT_ANY_THROW(send->BitBtn_DetailClick());
    EXPECT_EQ(agency::Ac6dStoreOf(agency)->Find(serials[0])->Status, "2");

    // An empty reply lets the list open normally before later queries are made to fail.
    agency.OnAction("QUERY_AC6D", XmlReply({}));
    OpenReduceEmployeeDetial();
    QApplication::processEvents();
    agency.OnAction("QUERY_AC6D", [](const RecordedRequest&) {
        Reply r;
        r.Body = XmlFailure("-1", "库忙");
        return r;
    });
    send = Open();
    // Re-querying drops the leaver that is already submitted, leaving one row.
    Child<QPushButton>(send, "BitBtn_Query")->click();
    agency.ClearRequests();
    ASSERT_EQ(DataRowCount(Child<AdvStringGrid>(send, "AdvStringGrid_Main")), 1);
    user.ExpectQuestion(true, "请认真核对");
    user.ExpectMessage("提交数据成功！");
    // The list's failing refresh after the submission does not make the click throw.
    EXPECT_NO_THROW(send->BitBtn_DetailClick());
    EXPECT_EQ(RequestsOf("SUBMIT_AC6D_LS").size(), 1u);
    EXPECT_EQ(RequestsOf("QUERY_AC6D").size(), 1u);
    EXPECT_EQ(agency::Ac6dStoreOf(agency)->Find(serials[0])->Status, "3");
    // Closing the submit window brings the list to the front, which asks again.
    agency.OnAction("QUERY_AC6D", XmlReply({}));
}

}  // namespace
