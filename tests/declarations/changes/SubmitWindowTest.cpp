// The change submit windows: their query and grid, 全选, the submission of
// the ticked rows 40 at a time without a question, a failure on the way,
// and the open list of the kind asking again.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "declarations/changes/ChangeListFixture.h"
#include "declarations/changes/ChangeNavigation.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

class ChangeSubmitWindow : public ChangeListFixture {
protected:
    void Submittable(int count) {
        agency.OnAction("QUERY_AC6A_LS", [count](const RecordedRequest&) {
            std::vector<XmlElement> rows;
            for (int i = 0; i < count; ++i) rows.push_back({"AC1A_LIST", ChangeRow(i + 1, "2")});
            return XmlReply(rows);
        });
    }
    TChangeSubmitWindow* Open(bool retirees) {
        TChangeSubmitWindow* w =
            retirees ? static_cast<TChangeSubmitWindow*>(OpenSendUpdateEmployeeTxInfo())
                     : OpenSendUpdateEmployeeInfo();
        QApplication::processEvents();
        return w;
    }
    static std::vector<std::string> Serials(const RecordedRequest& r) {
        std::vector<std::string> out;
        const std::string& body = r.Body;
        for (size_t at = body.find("BAEBA6="); at != std::string::npos;
             at = body.find("BAEBA6=", at + 1))
            out.push_back(body.substr(at + 7, body.find('&', at) - at - 7));
        return out;
    }
};

TEST_F(ChangeSubmitWindow, ListsTheUnsubmittedOfTheKindWithEveryRowTicked) {
    Submittable(2);
    for (bool retirees : {false, true}) {
        SCOPED_TRACE(retirees ? "retirees" : "active");
        agency.ClearRequests();
        TChangeSubmitWindow* w = Open(retirees);
        EXPECT_EQ(w->windowTitle(), retirees ? "提交退休人员修改信息" : "提交在职人员修改信息");
        EXPECT_EQ(Child<QPushButton>(w, "BitBtn_Detail")->text(), "提交");
        EXPECT_FALSE(Child<QPushButton>(w, "BitBtn_Detail")->isHidden());
        EXPECT_EQ(Child<QPushButton>(w, "BitBtn_Query")->text(), "查询");
        EXPECT_EQ(Child<QCheckBox>(w, "ChSelectAll")->text(), "全选");
        EXPECT_FALSE(Child<QLineEdit>(w, "EdtUnitNo")->isEnabled());
        AdvStringGrid* grid = Child<AdvStringGrid>(w, "AdvStringGrid_Main");
        ASSERT_EQ(grid->AllColCount(), 74);
        EXPECT_EQ(w->SelectCol(), 2);
        EXPECT_EQ(grid->Cells(13, 0), "联系电话");
        EXPECT_EQ(grid->Cells(70, 0), "流水号");
        for (int c = 1; c < 74; ++c) EXPECT_EQ(grid->IsHiddenColumn(c), c >= 14) << c;
        const auto queries = RequestsOf("QUERY_AC6A_LS");
        ASSERT_EQ(queries.size(), 1u);
        EXPECT_EQ(queries[0].Body,
                  FormBody({"action=QUERY_AC6A_LS", std::string("UNIT_NO=") + kUnit,
                            "IDD=", std::string("BAEA86=") + (retirees ? "3" : "2"), "NAME="}));
        EXPECT_EQ(CellByTitle(grid, "流水号", 2), "702");
        EXPECT_EQ(CellByTitle(grid, "个人编号", 1), "50001");
        EXPECT_EQ(CellByTitle(grid, "出生日期", 1), "1990-03-07");
        EXPECT_TRUE(Child<QCheckBox>(w, "ChSelectAll")->isChecked());

        // 全选 acts on every change of its state, also one made by a program.
        Child<QCheckBox>(w, "ChSelectAll")->setChecked(false);
        for (int row : {1, 2}) {
            bool ticked = true;
            ASSERT_TRUE(grid->GetCheckBoxState(2, row, ticked));
            EXPECT_FALSE(ticked);
        }
        // 查询 with the filters as typed ticks every new row again.
        Child<QLineEdit>(w, "EdtIdd")->setText("1101");
        Child<QLineEdit>(w, "EdtName")->setText("人");
        w->BitBtn_QueryClick();
        EXPECT_EQ(agency.LastRequest().Fields().at("IDD"), "1101");
        EXPECT_EQ(agency.LastRequest().Fields().at("NAME"), "人");
        bool ticked = false;
        ASSERT_TRUE(grid->GetCheckBoxState(2, 2, ticked));
        EXPECT_TRUE(ticked);
        w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    agency.OnAction("QUERY_AC6A_LS", XmlReply({}));
    TChangeSubmitWindow* w = Open(false);
    user.ExpectMessage("没有任何需要提交的数据！");
    Child<QPushButton>(w, "BitBtn_Query")->click();
    EXPECT_FALSE(Child<QCheckBox>(w, "ChSelectAll")->isChecked());
}

// 85 ticked rows go as 40, 40 and 5 in grid order, without a question; then
// the window and the open list of its kind ask again.
TEST_F(ChangeSubmitWindow, EightyFiveTickedRowsGoAsFortyFortyAndFive) {
    for (bool retirees : {false, true}) {
        SCOPED_TRACE(retirees ? "retirees" : "active");
        TChangeListWindow* list = ChangeListFixture::Open(retirees);
        Submittable(85);
        TChangeSubmitWindow* w = Open(retirees);
        agency.OnAction("SUBMIT_AC6A_LS", XmlReply({}));
        agency.ClearRequests();
        Login().HasInjuryInsurance = Login().HasMaternityInsurance = retirees;
        user.ExpectMessage("提交数据成功！");
        Child<QPushButton>(w, "BitBtn_Detail")->click();
        const auto submits = RequestsOf("SUBMIT_AC6A_LS");
        ASSERT_EQ(submits.size(), 3u);
        std::vector<std::string> all;
        const size_t sizes[] = {40, 40, 5};
        for (size_t i = 0; i < 3; ++i) {
            const auto serials = Serials(submits[i]);
            EXPECT_EQ(serials.size(), sizes[i]);
            all.insert(all.end(), serials.begin(), serials.end());
            EXPECT_EQ(Occurrences(submits[i].Body, std::string("XGBZ=") + (retirees ? "1" : "0")),
                      static_cast<int>(sizes[i]));
        }
        ASSERT_EQ(all.size(), 85u);
        for (int i = 0; i < 85; ++i) EXPECT_EQ(all[i], "70" + std::to_string(i + 1));
        EXPECT_EQ(RequestsOf("QUERY_AC6A_LS").size(), 1u);
        EXPECT_EQ(RequestsOf("QUERY_MODIFYED_INFO").size(), 1u);
        list->close();
        w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Nothing ticked: "请选择要提交的记录！", nothing sent, no success.
TEST_F(ChangeSubmitWindow, NothingTickedSendsNothing) {
    Submittable(3);
    TChangeSubmitWindow* w = Open(false);
    Child<QCheckBox>(w, "ChSelectAll")->setChecked(false);
    agency.ClearRequests();
    user.ExpectMessage("请选择要提交的记录！");
    Child<QPushButton>(w, "BitBtn_Detail")->click();
    EXPECT_TRUE(agency.Requests().empty());
    EXPECT_EQ(user.Prompts().back().Text, "请选择要提交的记录！");
}

// Ticked rows only at the end: one request when the last row is reached.
// A failure in the second request: the first stays sent, no third, no
// refresh of either window, and the user sees the failure.
TEST_F(ChangeSubmitWindow, AFailureStopsTheRest) {
    Submittable(85);
    TChangeSubmitWindow* w = Open(false);
    AdvStringGrid* grid = Child<AdvStringGrid>(w, "AdvStringGrid_Main");
    Child<QCheckBox>(w, "ChSelectAll")->setChecked(false);
    for (int row : {84, 85}) grid->SetCheckBoxState(2, row, true);
    agency.OnAction("SUBMIT_AC6A_LS", XmlReply({}));
    agency.ClearRequests();
    user.ExpectMessage("提交数据成功！");
    Child<QPushButton>(w, "BitBtn_Detail")->click();
    ASSERT_EQ(RequestsOf("SUBMIT_AC6A_LS").size(), 1u);
    EXPECT_EQ(Serials(RequestsOf("SUBMIT_AC6A_LS")[0]), (std::vector<std::string>{"7084", "7085"}));

    TChangeListWindow* list = ChangeListFixture::Open(false);
    w = Open(false);  // the list was in front; the submit window again
    Child<QCheckBox>(w, "ChSelectAll")->setChecked(true);
    int calls = 0;
    agency.OnAction("SUBMIT_AC6A_LS", [&calls](const RecordedRequest&) {
        Reply r;
        r.Body = ++calls == 2 ? XmlFailure("-1", "提交失败") : XmlReply({}).Body;
        return r;
    });
    agency.ClearRequests();
    // The 40 submitted are told with the reason for the rest, and both
    // windows ask again for what is now on the server.
    user.ExpectMessage("已提交40条，其余45条没有提交。\n原因：提交失败");
    w->BitBtn_DetailClick();
    EXPECT_EQ(RequestsOf("SUBMIT_AC6A_LS").size(), 2u);
    EXPECT_EQ(RequestsOf("QUERY_AC6A_LS").size(), 1u);
    EXPECT_FALSE(RequestsOf("QUERY_MODIFYED_INFO").empty());
    (void)list;
}

// The list asking again after a submission never spoils it.
TEST_F(ChangeSubmitWindow, AFailedListRefreshIsIgnored) {
    TChangeListWindow* list = ChangeListFixture::Open(true);
    agency.OnAction("QUERY_MODIFYED_INFO", [](const RecordedRequest&) {
        Reply r;
        r.Body = XmlFailure("-1", "库忙");
        return r;
    });
    Submittable(1);
    TChangeSubmitWindow* w = Open(true);
    agency.OnAction("SUBMIT_AC6A_LS", XmlReply({}));
    agency.ClearRequests();
    user.ExpectMessage("提交数据成功！");
    EXPECT_NO_THROW(w->BitBtn_DetailClick());
    EXPECT_EQ(RequestsOf("SUBMIT_AC6A_LS").size(), 1u);
    EXPECT_EQ(RequestsOf("QUERY_MODIFYED_INFO").size(), 1u);
    (void)list;
}

// The navigation items open the submit windows of both kinds.
TEST_F(ChangeSubmitWindow, NavigationItemsOpenThem) {
    Submittable(1);
    RegisterChangeNavigation(*main);
    main->NavigationItem("上传在职人员修改信息")->click();
    ASSERT_TRUE(waitUntil(
        [] { return Form_SendUpdateEmployeeInfo && Form_SendUpdateEmployeeInfo->isVisible(); }));
    main->NavigationItem("上传退休人员修改信息")->click();
    ASSERT_TRUE(waitUntil([] {
        return Form_SendUpdateEmployeeTxInfo && Form_SendUpdateEmployeeTxInfo->isVisible();
    }));
    const auto queries = RequestsOf("QUERY_AC6A_LS");
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_EQ(queries[0].Fields().at("BAEA86"), "2");
    EXPECT_EQ(queries[1].Fields().at("BAEA86"), "3");
}

}  // namespace
