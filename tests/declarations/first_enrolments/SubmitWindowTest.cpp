// The first-enrolment submit window: its query and grid, the ticks, the
// submission 40 at a time with its messages, and the list refreshed after.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "declarations/first_enrolments/FirstEnrolmentsFixture.h"
#include "declarations/first_enrolments/Unit_AddEmployeePsnlDetial.h"
#include "declarations/first_enrolments/Unit_SendAddEmployeePsnlInfo.h"
#include "foundation/ui/GridHelpers.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// Tests the first-enrolment submit window against the scripted agency. Submittable scripts
// QUERY_AC6A_LS to return count rows with serials from 10 upward. Open creates the window and runs
// pending events so its opening query has finished before anything is checked. The tests cover the
// grid's layout and query body, the select-all box, the confirmation that comes before the
// selection check, submission in requests of at most 40, and the open list's refresh, whose
// failure or absence leaves the submission standing.
class FirstEnrolmentSubmitWindow : public FirstEnrolmentWindowsFixture {
protected:
    void Submittable(int count) {
        agency.OnAction("QUERY_AC6A_LS", [count](const RecordedRequest&) {
            std::vector<XmlElement> rows;
            for (int i = 0; i < count; ++i)
                rows.push_back({"AC1A_LIST", Declaration(std::to_string(10 + i), "2")});
            return XmlReply(rows);
        });
    }
    TForm_SendAddEmployeePsnlInfo* Open() {
        TForm_SendAddEmployeePsnlInfo* w = OpenSendAddEmployeePsnlInfo();
        // Lets the window's queued opening query and grid fill run before the caller looks at
        // them.
        QApplication::processEvents();
        return w;
    }
};

TEST_F(FirstEnrolmentSubmitWindow, ListsTheUnsubmittedWithEveryRowTicked) {
    Submittable(2);
    TForm_SendAddEmployeePsnlInfo* send = Open();
    EXPECT_EQ(send->windowTitle(), "提交新增个人信息");
    AdvStringGrid* grid = Child<AdvStringGrid>(send, "AdvStringGrid_Main");
    // 78 columns; column 2 holds the tick boxes, and the code and serial columns from 13 on are
    // hidden.
    ASSERT_EQ(grid->AllColCount(), 78);
    EXPECT_EQ(send->SelectCol(), 2);
    EXPECT_EQ(grid->Cells(13, 0), "个人编号");
    EXPECT_EQ(grid->Cells(77, 0), "BAEA89");
    // Columns 1 to 12 are visible and 13 to 77 hidden; column 0 is not checked.
    for (int c = 1; c < 78; ++c) EXPECT_EQ(grid->IsHiddenColumn(c), c >= 13) << c;
    const auto queries = RequestsOf("QUERY_AC6A_LS");
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].Body,
              FormBody({"action=QUERY_AC6A_LS", "UNIT_NO=100200300", "IDD=", "BAEA86=1", "NAME="}));
    // Two data rows below title row 0.
    ASSERT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(CellByTitle(grid, "性别", 1), "女");
    EXPECT_EQ(CellByTitle(grid, "出生日期", 1), "1990-03-07");
    EXPECT_EQ(CellByTitle(grid, "流水号", 2), "11");
    EXPECT_TRUE(Child<QCheckBox>(send, "ChSelectAll")->isChecked());
    for (int row : {1, 2}) {
        bool ticked = false;
        // The ASSERT fails if column 2 of the row has no tick box at all, before the ticked state
        // is looked at.
        ASSERT_TRUE(grid->GetCheckBoxState(2, row, ticked));
        EXPECT_TRUE(ticked);
    }

    // 查询 with the edits as they stand; no list says so and unticks 全选.
    agency.OnAction("QUERY_AC6A_LS", XmlReply({}));
    Child<QLineEdit>(send, "EdtEmIdd")->setText("ID3");
    Child<QLineEdit>(send, "EdtEmName")->setText("赵六");
    // Registered before the click that raises it.
    user.ExpectMessage("没有任何需要提交的数据！");
    send->BitBtn_QueryClick();
    EXPECT_EQ(agency.LastRequest().Body, FormBody({"action=QUERY_AC6A_LS", "UNIT_NO=100200300",
                                                   "IDD=ID3", "BAEA86=1", "NAME=赵六"}));
    // An empty result leaves 全选 unticked.
    EXPECT_FALSE(Child<QCheckBox>(send, "ChSelectAll")->isChecked());
}

// 81 ticked rows go out as 40, 40 and 1 by serial with the unit's mark; the
// window asks again and the open list runs its 查询.
TEST_F(FirstEnrolmentSubmitWindow, SubmitsFortyAtATimeThenTheListAsksAgain) {
    // The list is opened first, with one row, so its refresh after the submission can be counted.
    agency.OnAction("QUERY_AC6A", XmlReply({{"AC1A_LIST", Declaration("10", "3")}}));
    TForm_AddEmployeePsnlDetial* list = OpenAddEmployeePsnlDetial();
    QApplication::processEvents();
    Submittable(81);
    TForm_SendAddEmployeePsnlInfo* send = Open();

    // Nothing ticked: nothing sent.
    Child<QCheckBox>(send, "ChSelectAll")->setChecked(false);
    // The handler is called after setChecked so the row ticks follow the box.
    send->ChSelectAllClick();
    // The confirmation comes first; only after a Yes is the missing selection reported.
    user.ExpectQuestion(true, "请认真核对提交数据，数据提交后无法更改和撤销！");
    user.ExpectMessage("请选择要提交的记录！");
    send->btnSubmitClick();
    // A No sends nothing either.
    Child<QCheckBox>(send, "ChSelectAll")->setChecked(true);
    send->ChSelectAllClick();
    user.ExpectQuestion(false, "请认真核对");
    send->btnSubmitClick();
    // Neither the empty selection nor the No sent a submission.
    EXPECT_TRUE(RequestsOf("SUBMIT_AC6A_LS").empty());

    agency.OnAction("SUBMIT_AC6A_LS", XmlReply({}));
    // From here on, the counts cover this submission only.
    agency.ClearRequests();
    // With both insurances off, the records carry XGBZ=0.
    Login().HasInjuryInsurance = Login().HasMaternityInsurance = false;
    user.ExpectQuestion(true, "请认真核对");
    user.ExpectMessage("提交数据成功！");
    send->btnSubmitClick();
    const auto submits = RequestsOf("SUBMIT_AC6A_LS");
    // 81 ticked rows split into ceil(81/40) = 3 requests of 40, 40 and 1; BAEBA6 appears once per
    // record.
    ASSERT_EQ(submits.size(), 3u);
    EXPECT_EQ(Occurrences(submits[0].Body, "BAEBA6="), 40);
    EXPECT_EQ(Occurrences(submits[1].Body, "BAEBA6="), 40);
    EXPECT_EQ(Occurrences(submits[2].Body, "BAEBA6="), 1);
    EXPECT_EQ(submits[0].Fields().at("BAEBA6"), "10");
    // The 81st row's serial is 10 + 80 = 90.
    EXPECT_EQ(submits[2].Fields().at("BAEBA6"), "90");
    EXPECT_EQ(submits[2].Fields().at("XGBZ"), "0");
    // The submit window ran its own query once more after the submission.
    EXPECT_EQ(RequestsOf("QUERY_AC6A_LS").size(), 1u);
    const auto listQueries = RequestsOf("QUERY_AC6A");
    ASSERT_EQ(listQueries.size(), 1u);
    EXPECT_EQ(listQueries[0].Fields().at("BAEA86"), "1");
    (void)list;
}

// The list's refresh failing, or the list closed, never spoils a submission.
TEST_F(FirstEnrolmentSubmitWindow, TheSubmissionStandsWhateverTheList) {
    agency.OnAction("SUBMIT_AC6A_LS", XmlReply({}));
    for (bool listOpen : {true, false}) {
        SCOPED_TRACE(listOpen);
        if (listOpen) {
            agency.OnAction("QUERY_AC6A", XmlReply({}));
            OpenAddEmployeePsnlDetial();
            QApplication::processEvents();
            // Once the list is open, its refresh is scripted to fail.
            agency.OnAction("QUERY_AC6A", [](const RecordedRequest&) {
                Reply r;
                r.Body = XmlFailure("-1", "库忙");
                return r;
            });
        }
        Submittable(1);
        TForm_SendAddEmployeePsnlInfo* send = Open();
        agency.ClearRequests();
        user.ExpectQuestion(true, "请认真核对");
        user.ExpectMessage("提交数据成功！");
        // The failed refresh does not escape the click, and the success message still comes.
        EXPECT_NO_THROW(send->btnSubmitClick());
        EXPECT_EQ(RequestsOf("SUBMIT_AC6A_LS").size(), 1u);
        EXPECT_EQ(RequestsOf("QUERY_AC6A").size(), listOpen ? 1u : 0u);
        // The list is closed and its deletion flushed, so the second pass, which opens none, finds
        // no list.
        if (Form_AddEmployeePsnlDetial) Form_AddEmployeePsnlDetial->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
