// The retiree query as a user meets it: the navigation item, 查询 against
// the local agency's 35 retirees, three pages, no match, and the rows'
// preparation shared with the retiree roster.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include "foundation/UnitUtilBasicData.h"
#include "foundation/ui/GridHelpers.h"
#include "queries/QueryFixture.h"
#include "queries/RetireeList.h"
#include "queries/Unit_QueryLTXInfo.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// Fixture for the retiree query. Open reaches the window through navigation, and the helpers read
// labels, buttons and grid cells of w by name or by column title.
class RetireeQuery : public QueryWindowTest {
protected:
    // Uses EXPECT rather than ASSERT because the function returns a value. The result is
    // Form_QueryLTXInfo, which callers check before use.
    TForm_QueryLTXInfo* Open() {
        EXPECT_TRUE(Navigate("退休人员查询"));
        return Form_QueryLTXInfo;
    }
    std::string Label(const char* name) { return Child<QLabel>(w, name)->text().toStdString(); }
    bool Enabled(const char* name) { return Child<QPushButton>(w, name)->isEnabled(); }
    std::string Cell(const char* title, int row) {
        return CellByTitle(w->AdvStringGrid_Main(), title, row);
    }
    TForm_QueryLTXInfo* w = nullptr;
};

// 35 retirees at 15 rows per page give 3 pages holding 15, 15 and 5 rows. Every page is a separate
// QUERY_LTX_INFO request.
TEST_F(RetireeQuery, PagesThroughTheUnitsRetirees) {
    w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "离退休人员信息查询");
    EXPECT_TRUE(w->isMaximized());
    AdvStringGrid* grid = w->AdvStringGrid_Main();
    ASSERT_EQ(grid->AllColCount(), 26);
    EXPECT_EQ(grid->Cells(1, 0), "序号");
    EXPECT_EQ(grid->Cells(2, 0), "单位名称");
    EXPECT_EQ(grid->Cells(25, 0), "待遇发放状态");
    EXPECT_FALSE(Child<QPushButton>(w, "BitBtn_Detail")->isVisible());
    EXPECT_EQ(Child<QPushButton>(w, "BitBtn2")->text(), "导出");
    EXPECT_EQ(Child<QPushButton>(w, "BitBtn2")->toolTip(), "当无查询条件时为导出全部");
    // Before any 查询 the counter reads 0 of 0 and both paging buttons are disabled.
    EXPECT_EQ(Label("lblCount"), "第【0】页/共【0】页");
    EXPECT_FALSE(Enabled("btnLast"));
    EXPECT_FALSE(Enabled("BtnNext"));
    EXPECT_TRUE(RequestsOf("QUERY_LTX_INFO").empty()) << "no query at opening";

    w->BitBtn_Query()->click();
    auto sent = RequestsOf("QUERY_LTX_INFO");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Body, FormBody({"action=QUERY_LTX_INFO", "UNIT_NO=100200300",
                                      "IDD=", "NAME=", "CURRENTPAGE=1"}));
    // 35 / 15 rounded up gives 3 pages, and page 1 holds 15 rows.
    EXPECT_EQ(Label("lblCount"), "第【1】页/共【3】页");
    EXPECT_EQ(Label("lRowCount"), "共有【35】条记录");
    EXPECT_FALSE(Enabled("btnLast"));
    EXPECT_TRUE(Enabled("BtnNext"));
    EXPECT_EQ(DataRowCount(grid), 15);
    const std::pair<const char*, const char*> cells[] = {{"序号", "1"},
                                                         {"单位编号", "100200300"},
                                                         {"姓名", "王建国"},
                                                         {"公民身份号码", "110101195001010017"},
                                                         {"性别", "代码一"},
                                                         {"出生日期", "1950-01-01"},
                                                         {"参加工作时间", "1970-07-01"},
                                                         {"退休类别", "代码一"},
                                                         {"待遇调整金额", "100.00"},
                                                         {"待遇发放状态", "正常发放"}};
    for (const auto& [title, value] : cells) EXPECT_EQ(Cell(title, 1), value) << title;

    // Two steps forward reach page 3: 35 - 30 = 5 rows, the forward button disabled, and three
    // requests in total.
    Child<QPushButton>(w, "BtnNext")->click();
    Child<QPushButton>(w, "BtnNext")->click();
    EXPECT_EQ(Label("lblCount"), "第【3】页/共【3】页");
    EXPECT_EQ(DataRowCount(grid), 5);
    EXPECT_TRUE(Enabled("btnLast"));
    EXPECT_FALSE(Enabled("BtnNext"));
    sent = RequestsOf("QUERY_LTX_INFO");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].Fields().at("CURRENTPAGE"), "3");
    // btnLast steps back one page, from 3 to 2, and both buttons are then enabled.
    Child<QPushButton>(w, "btnLast")->click();
    EXPECT_EQ(Label("lblCount"), "第【2】页/共【3】页");
    EXPECT_TRUE(Enabled("btnLast"));
    EXPECT_TRUE(Enabled("BtnNext"));

    // A comma list of IDs and a name that matches none of them.
    Child<QLineEdit>(w, "EdtIdd")->setText(" 110101195001010017,110101195102020126 ");
    // The comma list is sent trimmed and matches two retirees.
    w->BitBtn_Query()->click();
    EXPECT_EQ(Label("lRowCount"), "共有【2】条记录");
    EXPECT_EQ(RequestsOf("QUERY_LTX_INFO").back().Fields().at("IDD"),
              "110101195001010017,110101195102020126");
    // Adding the name filter narrows the match to nobody. Both filters are still sent, and the
    // labels and buttons return to their empty state.
    Child<QLineEdit>(w, "EdtName")->setText("无此人");
    user.ExpectMessage("未检索到满足条件的数据！");
    w->BitBtn_Query()->click();
    EXPECT_EQ(
        RequestsOf("QUERY_LTX_INFO").back().Body,
        FormBody({"action=QUERY_LTX_INFO", "UNIT_NO=100200300",
                  "IDD=110101195001010017,110101195102020126", "NAME=无此人", "CURRENTPAGE=1"}));
    EXPECT_EQ(Label("lblCount"), "第【0】页/共【0】页");
    EXPECT_EQ(Label("lRowCount"), "共有【0】条记录");
    EXPECT_FALSE(Enabled("btnLast"));
    EXPECT_FALSE(Enabled("BtnNext"));
    EXPECT_FALSE(HasDataRow(grid));
}

// The page counter is the window class's: closed on page 2 and opened
// again, 查询 starts from page 1.
TEST_F(RetireeQuery, TheCounterOutlivesTheWindow) {
    // PageNoOf keeps the counter per window class, so the reopened window still reports page 2. 查询
    // nevertheless asks for page 1.
    w = Open();
    w->BitBtn_Query()->click();
    Child<QPushButton>(w, "BtnNext")->click();
    EXPECT_EQ(w->Paged()->PageNo(), 2);
    w->close();
    // Runs the deferred delete so the closed window is really gone and Open builds a new instance.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(Form_QueryLTXInfo.isNull());
    w = Open();
    EXPECT_EQ(w->Paged()->PageNo(), 2);
    w->BitBtn_Query()->click();
    EXPECT_EQ(RequestsOf("QUERY_LTX_INFO").back().Fields().at("CURRENTPAGE"), "1");
}

// Dates with one-digit months and days become yyyy-mm-dd; codes follow
// the dictionary in their order, the pension flags with the BAEAF1 table.
TEST_F(RetireeQuery, PreparationRewritesDatesAndCodes) {
    // Runs PrepareRetireeList on a one-record table, the same preparation the retiree roster uses.
    TDataTable list("IC10A_LIST");
    auto r = std::make_unique<TDataRecord>();
    // A one-digit month and day are padded, so "1955-3-1" becomes "1955-03-01". "1975-7-01" gets
    // only its month padded.
    r->SetValue("AAC006", "1955-3-1");
    r->SetValue("AAC007", "1975-7-01");
    r->SetValue("AAC004", "1");
    r->SetValue("AIC161", "1");
    r->SetValue("BAEAP3", "2");
    r->SetValue("AAC015", "9");  // no entry: stays as sent
    list.AddRecord(std::move(r));
    PrepareRetireeList(&list);
    const TDataRecord& row = *list.GetRecord(0);
    EXPECT_EQ(row.GetValue("AAC006"), "1955-03-01");
    EXPECT_EQ(row.GetValue("AAC007"), "1975-07-01");
    EXPECT_EQ(row.GetValue("AAC004"), "代码一");
    EXPECT_EQ(row.GetValue("AIC161"), "代码一");
    EXPECT_EQ(row.GetValue("BAEAP3"), "暂停缴费");
    EXPECT_EQ(row.GetValue("AAC015"), "9");
    EXPECT_EQ(RetireeColumnTitles().size(), 24u);
}

// A failed request is logged and raised; the labels keep their text.
TEST_F(RetireeQuery, AFailedQueryIsRaised) {
    w = Open();
    agency.OnAction("QUERY_LTX_INFO", [](const RecordedRequest&) {
        Reply r;
        r.Body = XmlFailure("0002", "连接超时");
        return r;
    });
    // queryLTXInfo is called directly so the exception reaches the test. The counter label keeps
    // its opening text.
    EXPECT_ANY_THROW(w->queryLTXInfo("1"));
    EXPECT_EQ(Label("lblCount"), "第【0】页/共【0】页");
}

// Every query item of the navigation opens its window.
TEST_F(RetireeQuery, NavigationOpensEveryQueryWindow) {
    // Pairs each navigation caption with the title its window must show. Only the retiree item
    // differs from its title.
    const std::pair<const char*, const char*> items[] = {
        {"退休人员查询", "离退休人员信息查询"},
        {"养老缴费查询", "养老缴费查询"},
        {"参保单位缴费工资统计", "参保单位缴费工资统计"},
        {"个人账户记账分解", "个人账户记账分解"}};
    for (const auto& [item, title] : items) {
        ASSERT_TRUE(Navigate(item)) << item;
        // After each Navigate, the main window's active MDI subwindow must be the one just opened.
        QMdiSubWindow* active = main->findChild<QMdiArea*>()->activeSubWindow();
        ASSERT_NE(active, nullptr) << item;
        EXPECT_EQ(active->windowTitle().toStdString(), title);
    }
}

}  // namespace
