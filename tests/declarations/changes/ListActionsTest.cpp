// What the change lists do with a row: the status gate of 修改 and 删除,
// the deletion with its question, its request and its refresh, and 提交
// opening the submit window of the kind.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "declarations/changes/ChangeListFixture.h"
#include "shell/UnitPagedList.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

class ChangeListActions : public ChangeListFixture {
protected:
    static const char* ModifyName(bool retirees) { return retirees ? "BitBtn2" : "BitBtn_Detail"; }
    static const char* SubmitName(bool retirees) { return retirees ? "BitBtn6" : "BitBtn3"; }
};

// Submitted, approved and refused declarations are neither changed nor
// deleted; nothing is sent.
TEST_F(ChangeListActions, SubmittedOrAuditedRowsAreRefused) {
    pager.Statuses = {"3", "0", "1"};
    for (bool retirees : {false, true}) {
        TChangeListWindow* w = Open(retirees);
        for (int row : {1, 2}) {
            SCOPED_TRACE(std::to_string(row) + (retirees ? " retirees" : " active"));
            Grid(w)->SetRow(row);
            agency.ClearRequests();
            user.ExpectMessage("已提交或已审核的不能修改！");
            Child<QPushButton>(w, ModifyName(retirees))->click();
            user.ExpectMessage("已提交或已审核的记录不能删除！");
            Child<QPushButton>(w, "BitBtn_del")->click();
            EXPECT_TRUE(agency.Requests().empty());
        }
        // The third status is on page 2.
        Child<QPushButton>(w, "BtnNext")->click();
        Grid(w)->SetRow(1);
        EXPECT_EQ(CellByTitle(Grid(w), "社保处理状态", 1), "审核不通过");
        agency.ClearRequests();
        user.ExpectMessage("已提交或已审核的不能修改！");
        Child<QPushButton>(w, ModifyName(retirees))->click();
        user.ExpectMessage("已提交或已审核的记录不能删除！");
        Child<QPushButton>(w, "BitBtn_del")->click();
        EXPECT_TRUE(agency.Requests().empty());
        w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// An empty grid: 修改, 明细 and 删除 do nothing.
TEST_F(ChangeListActions, AnEmptyListDoesNothing) {
    pager.Rows = 0;
    TChangeListWindow* w = Open(false);
    agency.ClearRequests();
    for (const char* name : {"BitBtn1", "BitBtn_del"}) Child<QPushButton>(w, name)->click();
    w->ModifyClick();
    EXPECT_TRUE(agency.Requests().empty());
}

// 删除 asks; No sends nothing. Yes deletes the row by its values with the
// unit's mark, then lists page 1 of the declarations with the filters (the
// page labels describe it) and says so.
TEST_F(ChangeListActions, DeleteAsksThenDeletesAndListsPageOne) {
    for (bool retirees : {false, true}) {
        SCOPED_TRACE(retirees ? "retirees" : "active");
        TChangeListWindow* w = Open(retirees);
        Child<QPushButton>(w, "BtnNext")->click();
        Grid(w)->SetRow(2);
        agency.ClearRequests();
        user.ExpectQuestion(false, "是否要删除选择的记录！");
        Child<QPushButton>(w, "BitBtn_del")->click();
        EXPECT_TRUE(agency.Requests().empty());

        Login().HasInjuryInsurance = false;
        Login().HasMaternityInsurance = !retirees;
        agency.OnAction("DELETE_NEW_ADD_EMPLOYEE_INFO", XmlReply({}));
        Child<QLineEdit>(w, "EdtName")->setText("人");
        user.ExpectQuestion(true, "是否要删除选择的记录！");
        user.ExpectMessage("删除数据成功！");
        Child<QPushButton>(w, "BitBtn_del")->click();
        const auto deletes = RequestsOf("DELETE_NEW_ADD_EMPLOYEE_INFO");
        ASSERT_EQ(deletes.size(), 1u);
        EXPECT_EQ(deletes[0].Body, FormBody({"action=DELETE_NEW_ADD_EMPLOYEE_INFO", "BAEBA6=704",
                                             std::string("AAB001=") + kUnit, "AAC001=50004",
                                             "AAC002=110101199003070004", "AAC003=人4",
                                             std::string("XGBZ=") + (retirees ? "0" : "1")}));
        const auto refresh = RequestsOf("QUERY_MODIFYED_INFO");
        ASSERT_EQ(refresh.size(), 1u);
        EXPECT_EQ(refresh[0].Fields().at("CURRENT_PAGE"), "1");
        EXPECT_EQ(refresh[0].Fields().at("NAME"), "人");
        EXPECT_EQ(w->PageNo(), 1);
        EXPECT_EQ(Child<QLabel>(w, "lblCount")->text(), "第【1】页/共【3】页");
        EXPECT_FALSE(Child<QPushButton>(w, "btnLast")->isEnabled());
        // The message is the last thing the user sees.
        EXPECT_EQ(user.Prompts().back().Text, "删除数据成功！");
        w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Login().HasInjuryInsurance = Login().HasMaternityInsurance = true;
    }
}

// A deletion the agency accepted stands even when the list cannot be
// asked again: the user is told it was deleted.
TEST_F(ChangeListActions, AFailedRefreshAfterADeleteIsIgnored) {
    TChangeListWindow* w = Open(false);
    agency.OnAction("DELETE_NEW_ADD_EMPLOYEE_INFO", XmlReply({}));
    agency.OnAction("QUERY_MODIFYED_INFO", [](const RecordedRequest&) {
        Reply r;
        r.Body = XmlFailure("-1", "库忙");
        return r;
    });
    user.ExpectQuestion(true, "是否要删除");
    user.ExpectMessage("删除数据成功！");
    EXPECT_NO_THROW(Child<QPushButton>(w, "BitBtn_del")->click());
    EXPECT_EQ(RequestsOf("DELETE_NEW_ADD_EMPLOYEE_INFO").size(), 1u);

    // A refused deletion is the user's to see, and nothing is refreshed.
    Serve();
    w->BitBtn_QueryClick();
    agency.ClearRequests();
    agency.OnAction("DELETE_NEW_ADD_EMPLOYEE_INFO", [](const RecordedRequest&) {
        Reply r;
        r.Body = XmlFailure("-1", "记录已锁定");
        return r;
    });
    user.ExpectQuestion(true, "是否要删除");
    EXPECT_THROW(w->DeleteClick(), std::exception);
    EXPECT_TRUE(RequestsOf("QUERY_MODIFYED_INFO").empty());
}

// 提交 opens the submit window of the kind, which outlives the list.
TEST_F(ChangeListActions, SubmitOpensTheSubmitWindowOfTheKind) {
    agency.OnAction("QUERY_AC6A_LS", XmlReply({}));
    for (bool retirees : {false, true}) {
        TChangeListWindow* w = Open(retirees);
        agency.ClearRequests();
        Child<QPushButton>(w, SubmitName(retirees))->click();
        QApplication::processEvents();
        const auto sent = RequestsOf("QUERY_AC6A_LS");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].Fields().at("BAEA86"), retirees ? "3" : "2");
        w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(retirees ? !Form_SendUpdateEmployeeTxInfo.isNull()
                             : !Form_SendUpdateEmployeeInfo.isNull());
    }
}

}  // namespace
