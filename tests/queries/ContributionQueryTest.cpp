// The pension contribution query against the local agency's two years of
// monthly records of 60 staff: the pairs (stored filters, the pickers as
// they stand, the unticked box), numbering across pages, the totals, the
// cell click, and the month-by-month detail.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "agency/QueryData.h"
#include "foundation/ui/GridHelpers.h"
#include "queries/QueryFixture.h"
#include "queries/Unit_QueryYLPayment.h"
#include "queries/Unit_QueryYLPaymentDetial.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

class ContributionQuery : public QueryWindowTest {
protected:
    void SetUp() override {
        QueryWindowTest::SetUp();
        y0 = agency::ContributionYears()[0];
        ASSERT_TRUE(Navigate("养老缴费查询"));
        w = Form_QueryYLPayment;
        ASSERT_NE(w, nullptr);
    }
    QDateEdit* Picker(const char* name) { return Child<QDateEdit>(w, name); }
    void Months(const QDate& from, const QDate& to) {
        Picker("DateTimePicker1")->setDate(from);
        Picker("DateTimePicker2")->setDate(to);
    }
    std::string Text(const char* name) { return Child<QLineEdit>(w, name)->text().toStdString(); }
    std::string Label(const char* name) { return Child<QLabel>(w, name)->text().toStdString(); }
    std::string Cell(const char* title, int row) {
        return CellByTitle(w->AdvStringGrid_Main(), title, row);
    }
    std::string Ym(int year, int month) {
        return QDate(year, month, 1).toString("yyyyMM").toStdString();
    }
    std::string LastBody() { return RequestsOf("QUERY_YLJF_INFO").back().Body; }

    TForm_QueryYLPayment* w = nullptr;
    int y0 = 0;
};

TEST_F(ContributionQuery, PagesWithStoredFiltersAndCurrentMonths) {
    EXPECT_EQ(w->windowTitle(), "养老缴费查询");
    EXPECT_TRUE(Child<QCheckBox>(w, "CheckBox1")->isChecked());
    EXPECT_EQ(Child<QCheckBox>(w, "CheckBox1")->text(), "申报日期从");
    // The server date's previous month.
    EXPECT_EQ(Picker("DateTimePicker1")->text(), "202602");
    EXPECT_EQ(Picker("DateTimePicker2")->text(), "202602");
    AdvStringGrid* grid = w->AdvStringGrid_Main();
    EXPECT_EQ(grid->Cells(2, 0), "收费ID");
    EXPECT_EQ(grid->Cells(18, 0), "被冲销或被更正的收费ID");
    EXPECT_EQ(grid->Cells(28, 0), "资料类别");
    for (int c = 1; c < 29; ++c) EXPECT_EQ(grid->IsHiddenColumn(c), c == 2 || c == 18) << c;

    Months(QDate(y0, 1, 1), QDate(y0, 3, 1));
    w->BitBtn_Query()->click();
    EXPECT_EQ(LastBody(), FormBody({"action=QUERY_YLJF_INFO", "UNIT_NO=100200300",
                                    "IDD=", "NAME=", "CURRENTPAGE=1", "BEGINDATE=" + Ym(y0, 1),
                                    "ENDDATE=" + Ym(y0, 3)}));
    EXPECT_EQ(Label("lblCount"), "第【1】页/共【6】页");
    EXPECT_EQ(Label("lRowCount"), "共有【180】条记录");
    // 60 bases of 3000 + 50 i, three months: 16 % by the unit, 8 % by the person.
    const std::pair<const char*, const char*> totals[] = {
        {"edtSjjfDw", "128880.00"},  {"edtSjjfYg", "64440.00"}, {"edtSjjfTotal", "193320.00"},
        {"edtDwhbbfJe", "24165.00"}, {"edtLjyf", "180"},        {"edtLjjs", "805500.00"},
        {"edtDwjs", "805500.00"}};
    for (const auto& [name, value] : totals) EXPECT_EQ(Text(name), value) << name;
    EXPECT_EQ(Cell("序号", 1), "1");
    EXPECT_EQ(Cell("申报日期", 1), Ym(y0, 1));

    // Paging keeps the ID and name of the last 查询 but reads the pickers now.
    Child<QLineEdit>(w, "EdtIdd")->setText("11010119900307651X");
    Picker("DateTimePicker2")->setDate(QDate(y0, 2, 1));
    Child<QPushButton>(w, "BtnNext")->click();
    EXPECT_EQ(LastBody(), FormBody({"action=QUERY_YLJF_INFO", "UNIT_NO=100200300",
                                    "IDD=", "NAME=", "CURRENTPAGE=2", "BEGINDATE=" + Ym(y0, 1),
                                    "ENDDATE=" + Ym(y0, 2)}));
    EXPECT_EQ(Cell("序号", 1), "31");
    Child<QPushButton>(w, "BtnNext")->click();
    EXPECT_EQ(Label("lblCount"), "第【3】页/共【4】页");
    EXPECT_EQ(Cell("序号", 1), "61");
    EXPECT_EQ(Cell("序号", 30), "90");

    // Unticked, the months go empty; 查询 stores the edits.
    Child<QCheckBox>(w, "CheckBox1")->setChecked(false);
    Child<QLineEdit>(w, "EdtName")->setText("张伟");
    w->BitBtn_Query()->click();
    EXPECT_EQ(LastBody(),
              FormBody({"action=QUERY_YLJF_INFO", "UNIT_NO=100200300", "IDD=11010119900307651X",
                        "NAME=张伟", "CURRENTPAGE=1", "BEGINDATE=", "ENDDATE="}));
    EXPECT_EQ(Label("lRowCount"), "共有【24】条记录");
    EXPECT_FALSE(Child<QPushButton>(w, "BtnNext")->isEnabled());
}

// A click copies the row's ID and name into the filters; 清空 empties them;
// neither queries. No match: the message, totals emptied, row buttons off.
TEST_F(ContributionQuery, CellClickClearAndNothingFound) {
    Months(QDate(y0, 5, 1), QDate(y0, 5, 1));
    w->BitBtn_Query()->click();
    const size_t sent = RequestsOf("QUERY_YLJF_INFO").size();
    emit w->AdvStringGrid_Main()->ClickCell(3, 5);
    EXPECT_EQ(Text("EdtIdd"), Cell("公民身份号码", 3));
    EXPECT_EQ(Text("EdtName"), Cell("姓名", 3));
    Child<QPushButton>(w, "btnClear")->click();
    EXPECT_EQ(Text("EdtIdd"), "");
    EXPECT_EQ(Text("EdtName"), "");
    EXPECT_EQ(RequestsOf("QUERY_YLJF_INFO").size(), sent);

    Child<QLineEdit>(w, "EdtName")->setText("无此人");
    user.ExpectMessage("未检索到满足条件的数据！");
    w->BitBtn_Query()->click();
    for (const char* name : {"edtSjjfDw", "edtSjjfYg", "edtLjyf", "edtDwjs"})
        EXPECT_EQ(Text(name), "") << name;
    EXPECT_FALSE(w->BitBtn_Detail()->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(w, "btn_lnjf")->isEnabled());
    EXPECT_EQ(Label("lblCount"), "第【0】页/共【0】页");
    // 明细 and the yearly page do nothing on an empty grid.
    w->BitBtn_DetailClick();
    w->btn_lnjfClick();
}

// Without YLJF_TOTAL the four sums read "0.00" and the other three are
// emptied rather than left from the last reply.
TEST_F(ContributionQuery, TotalsNeverOutliveTheirReply) {
    Months(QDate(y0, 5, 1), QDate(y0, 5, 1));
    w->BitBtn_Query()->click();
    ASSERT_EQ(Text("edtLjyf"), "60");
    agency.OnAction("QUERY_YLJF_INFO", [](const RecordedRequest&) {
        return XmlReply({{"AC10A_LIST", {{"AAC002", "11010119900307651X"}, {"AAC003", "张伟"}}},
                         {"TOTAL_PAGE", {{"TOTAL_PAGE", "1"}}},
                         {"TOTAL_NUM", {{"TOTAL_NUM", "1"}}}});
    });
    w->BitBtn_Query()->click();
    for (const char* name : {"edtSjjfDw", "edtSjjfYg", "edtSjjfTotal", "edtDwhbbfJe"})
        EXPECT_EQ(Text(name), "0.00") << name;
    for (const char* name : {"edtLjyf", "edtLjjs", "edtDwjs"}) EXPECT_EQ(Text(name), "") << name;
}

class ContributionDetail : public ContributionQuery {
protected:
    // 明细 on the current row; act runs on the detail window while it is up.
    void Detail(const std::function<void(TForm_QueryYLPaymentDetial*)>& act) {
        bool shown = false;
        onNextModal([&](QWidget* m) {
            auto* d = qobject_cast<TForm_QueryYLPaymentDetial*>(m);
            shown = d != nullptr;
            if (d) act(d);
            m->close();
        });
        w->BitBtn_Detail()->click();
        EXPECT_TRUE(shown) << "no detail window";
    }
    static std::string Month(TForm_QueryYLPaymentDetial* d) {
        return d->Picker()->date().toString("yyyyMM").toStdString();
    }
};

TEST_F(ContributionDetail, StepsMonthByMonth) {
    const int y1 = y0 + 1;
    Child<QLineEdit>(w, "EdtIdd")->setText("11010119900307651X");
    Months(QDate(y1, 1, 1), QDate(y1, 1, 1));
    w->BitBtn_Query()->click();
    ASSERT_EQ(Cell("申报日期", 1), Ym(y1, 1));
    Detail([&](TForm_QueryYLPaymentDetial* d) {
        EXPECT_EQ(d->windowTitle(), "养老缴费查询明细");
        EXPECT_EQ(Child<QLineEdit>(d, "edtAAC002")->text(), "11010119900307651X");
        EXPECT_EQ(Child<QLineEdit>(d, "edtAAC003")->text(), "张伟");
        EXPECT_EQ(Child<QLineEdit>(d, "edtAAB080")->text().toStdString(), Ym(y1, 1));
        EXPECT_EQ(Child<QLineEdit>(d, "edtBAEAH4")->text(), "480.00");
        EXPECT_EQ(Month(d), Ym(y1, 1));
        // 上个月 from January asks for the December before, one month, page 1.
        Child<QPushButton>(d, "Button2")->click();
        EXPECT_EQ(LastBody(), FormBody({"action=QUERY_YLJF_INFO", "UNIT_NO=100200300",
                                        "IDD=11010119900307651X", "NAME=", "CURRENTPAGE=1",
                                        "BEGINDATE=" + Ym(y0, 12), "ENDDATE=" + Ym(y0, 12)}));
        EXPECT_EQ(Month(d), Ym(y0, 12));
        EXPECT_EQ(Child<QLineEdit>(d, "edtAAB080")->text().toStdString(), Ym(y0, 12));
        Child<QPushButton>(d, "Button3")->click();
        EXPECT_EQ(Month(d), Ym(y1, 1));
        // A month without a record: the message, and the picker stays.
        d->Picker()->setDate(QDate(y0, 1, 1));
        user.ExpectMessage("未检索到满足条件的数据！");
        Child<QPushButton>(d, "Button2")->click();
        EXPECT_EQ(RequestsOf("QUERY_YLJF_INFO").back().Fields().at("BEGINDATE"), Ym(y0 - 1, 12));
        EXPECT_EQ(Month(d), Ym(y0, 1));
    });
    // Closed, the window is kept for the next 明细.
    QPointer<TForm_QueryYLPaymentDetial> kept = Form_QueryYLPaymentDetial;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(kept.isNull());
}

// The 申报日期 of the row moves the picker only when it is a month of six
// characters; otherwise the picker shows the server date.
TEST_F(ContributionDetail, OnlyAMonthMovesThePicker) {
    Months(QDate(y0, 4, 1), QDate(y0, 4, 1));
    w->BitBtn_Query()->click();
    AdvStringGrid* grid = w->AdvStringGrid_Main();
    const int col = TitleColumn(grid, "申报日期");
    const std::pair<const char*, const char*> cases[] = {
        {" 202407 ", "202407"}, {"2024071", "202603"}, {"2024AB", "202603"}, {"202413", "202603"}};
    for (const auto& [value, month] : cases) {
        grid->SetCells(col, 1, value);
        grid->SetRow(1);
        SCOPED_TRACE(value);
        Detail([&](TForm_QueryYLPaymentDetial* d) { EXPECT_EQ(Month(d), month) << value; });
    }
}

}  // namespace
