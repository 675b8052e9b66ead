// The three contribution-detail certificates, one table over the twins:
// their queries and pages against the local agency's 60 contributors, the
// ID list, and each sealed document signed with a SoftHSM2 key, checked by
// the agency and saved.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "foundation/ui/GridHelpers.h"
#include "platform/report/PdfText.h"
#include "queries/CertificateFixture.h"
#include "queries/Unit_QueryPaymentPrint.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// One row of the table that drives the three twin windows: the menu item to navigate to, the
// expected caption, how to reach the window, the query and seal actions with the lines each adds,
// the names of the advanced-query button and the template link, and the data type and kind that
// the sealed document carries.
struct TwinCase {
    const char* Item;
    const char* Caption;
    // This is a function rather than a stored pointer, because the form global is read only after
    // Navigate has opened the window; Open calls it in that order.
    TPaymentPrintWindow* (*Instance)();
    const char* QueryAction;
    // These lines are appended after the seven common lines that QueryLines builds. The list is
    // empty for pension and holds an AAE140 pair for the other two.
    std::vector<std::string> ExtraQueryLines;  // after ENDDATE
    const char* AdvancedButton;
    const char* Link;
    const char* SealAction;
    // These are the lines of the sealed body that follow NAME=. Only pension puts an empty YEAR=
    // before the months.
    std::vector<std::string> SealLinesAfterName;
    const char* DataType;
    const char* Kind;
};

// The order matters. The merged-export and empty-result tests take kTwins[0] as the pension
// window, and RowsWithoutSumsShowZero takes kTwins[1] and answers QUERY_GSJF_INFO_PRINT.
// Reordering this table changes which window those tests open.
const TwinCase kTwins[] = {
    {"养老保险缴费明细表",
     "养老保险缴费明细打印",
     []() -> TPaymentPrintWindow* { return Form_QueryYLPaymentPrint; },
     "QUERY_YLJF_INFO_PRINT",
     {},
     "BitBtn1",
     "Label3",
     "CREATE_YLJFMX_FILE",
     {"YEAR=", "BEGINDATE=202601", "ENDDATE=202602"},
     "00",
     "养老保险缴费明细表"},
    {"工伤保险缴费明细表",
     "工伤保险缴费明细打印",
     []() -> TPaymentPrintWindow* { return Form_QueryGSPaymentPrint; },
     "QUERY_GSJF_INFO_PRINT",
     {"AAE140=004"},
     "BitBtn2",
     "Label8",
     "CREATE_GSJFMX_FILE",
     {"BEGINDATE=202601", "ENDDATE=202602", "AAE140=004"},
     "01",
     "工伤保险缴费明细表"},
    {"生育保险缴费明细表",
     "生育保险缴费明细打印",
     []() -> TPaymentPrintWindow* { return Form_QuerySYPaymentPrint; },
     "QUERY_SYJF_INFO_PRINT",
     {"AAE140=005"},
     "BitBtn2",
     "Label8",
     "CREATE_SYJFMX_FILE",
     {"BEGINDATE=202601", "ENDDATE=202602", "AAE140=005"},
     "02",
     "生育保险缴费明细表"},
};

class PaymentPrint : public CertificateTest {
protected:
    // Opens the twin's window through the menu and stores it in w for the other helpers, which all
    // read from w.
    void Open(const TwinCase& c) {
        ASSERT_TRUE(Navigate(c.Item));
        w = c.Instance();
        ASSERT_NE(w, nullptr);
    }
    // Tries a label first and falls back to a line edit. This lets one helper read both the page
    // and record labels and the sum boxes.
    std::string Text(const char* name) {
        if (auto* l = w->findChild<QLabel*>(name)) return l->text().toStdString();
        return Child<QLineEdit>(w, name)->text().toStdString();
    }
    bool Enabled(const char* name) { return Child<QPushButton>(w, name)->isEnabled(); }
    // Reads the main grid's cell under the column with this title. Data rows count from 1, so
    // Cell("序号", 1) is the first row shown.
    std::string Cell(const char* title, int row) {
        return CellByTitle(w->AdvStringGrid_Main(), title, row);
    }
    // The pickers show only year and month (the format is yyyyMM), so the day is fixed at 1. For
    // example, 2026-02-01 is sent as 202602.
    void SetMonth(const char* picker, int year, int month) {
        Child<QDateEdit>(w, picker)->setDate(QDate(year, month, 1));
    }
    // Builds the expected form lines in the order the window sends them: action, unit, IDD, NAME,
    // page, the two months, then the twin's extras. For work-injury page 2 of February the tail is
    // CURRENTPAGE=2, BEGINDATE=202602, ENDDATE=202602, AAE140=004.
    std::vector<std::string> QueryLines(const TwinCase& c, const std::string& ids,
                                        const std::string& name, const char* page,
                                        const char* begin, const char* end) {
        std::vector<std::string> lines{std::string("action=") + c.QueryAction,
                                       "UNIT_NO=100200300",
                                       "IDD=" + ids,
                                       "NAME=" + name,
                                       std::string("CURRENTPAGE=") + page,
                                       std::string("BEGINDATE=") + begin,
                                       std::string("ENDDATE=") + end};
        lines.insert(lines.end(), c.ExtraQueryLines.begin(), c.ExtraQueryLines.end());
        return lines;
    }
    // Each pass of the first test reassigns this after the previous window has been closed and
    // deleted.
    TPaymentPrintWindow* w = nullptr;
};

// Per twin: the form, a month's query of every contributor over two pages
// numbered across them, an advanced query of two IDs over two months, and the
// sealed document of that last query after the boxes were edited.
TEST_F(PaymentPrint, EachTwinQueriesPagesAndSealsTheLastQuery) {
    // Sealing signs with a SoftHSM2 token, so without one the test is skipped instead of failing.
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    UseSoftHsm();
    for (const TwinCase& c : kTwins) {
        SCOPED_TRACE(c.Caption);
        // Clearing the recorded requests makes the counts 1, 2 and 3 below count only this twin's
        // requests.
        agency.ClearRequests();
        Open(c);
        EXPECT_EQ(w->windowTitle().toStdString(), c.Caption);
        EXPECT_TRUE(Child<QCheckBox>(w, "CheckBox1")->isChecked());
        EXPECT_FALSE(Child<QCheckBox>(w, "CheckBox1")->isEnabled());
        EXPECT_FALSE(Child<QDateEdit>(w, "DateTimePicker2")->isVisible());
        EXPECT_EQ(Child<QDateEdit>(w, "DateTimePicker1")->displayFormat(), "yyyyMM");
        EXPECT_EQ(Child<QDateEdit>(w, "DateTimePicker1")->date(), QDate::currentDate());
        QLabel* link = Child<QLabel>(w, c.Link);
        EXPECT_EQ(link->text(), "身份证列表模板下载");
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(Text("lblCount"), "第【0】页/共【0】页");
        EXPECT_EQ(Child<QPushButton>(w, "BitBtn_Detail")->text(), "盖章导出");
        // BitBtn3, the merged export, exists only in the pension twin, whose seal action is
        // CREATE_YLJFMX_FILE.
        EXPECT_EQ(w->findChild<QPushButton*>("BitBtn3") != nullptr,
                  std::string(c.SealAction) == "CREATE_YLJFMX_FILE");

        // Setting the plain month also moves the hidden second picker to that month. That is why
        // the plain query sends 202602 as both begin and end.
        SetMonth("DateTimePicker1", 2026, 2);
        EXPECT_EQ(Child<QDateEdit>(w, "DateTimePicker2")->date(), QDate(2026, 2, 1));
        Child<QPushButton>(w, "BitBtn_Query")->click();
        auto sent = RequestsOf(c.QueryAction);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].Body, FormBody(QueryLines(c, "", "", "1", "202602", "202602")));
        // The 60 contributors fill two pages of 30. On page 1 BtnNext is on and btnLast is off; on
        // page 2 it is the other way round.
        EXPECT_EQ(Text("lblCount"), "第【1】页/共【2】页");
        EXPECT_EQ(Text("lRowCount"), "共有【60】条记录");
        EXPECT_TRUE(Enabled("BtnNext"));
        EXPECT_FALSE(Enabled("btnLast"));
        EXPECT_EQ(Cell("序号", 1), "1");
        EXPECT_EQ(Cell("参保年月", 1), "2026-02-01");
        EXPECT_EQ(Cell("备注", 1), "");
        EXPECT_NE(Text("edtSjjfDw"), "0.00");
        // The IDs of the first two rows are kept for the advanced query and for the seal.
        const std::string id1 = Cell("公民身份号码", 1), id2 = Cell("公民身份号码", 2);

        Child<QPushButton>(w, "BtnNext")->click();
        sent = RequestsOf(c.QueryAction);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[1].Body, FormBody(QueryLines(c, "", "", "2", "202602", "202602")));
        // Serial numbers run on across pages, so page 2 starts at 31 and ends at 60.
        EXPECT_EQ(Cell("序号", 1), "31");
        EXPECT_EQ(Cell("序号", 30), "60");
        EXPECT_FALSE(Enabled("BtnNext"));
        EXPECT_TRUE(Enabled("btnLast"));

        // The advanced query takes its IDs from the memo, one per line, and sends them joined by a
        // comma. Its range comes from pickers 3 and 4, here 202601 to 202602.
        Child<QPlainTextEdit>(w, "StringMemo")
            ->setPlainText(QString::fromStdString(id1 + "\n" + id2));
        SetMonth("DateTimePicker3", 2026, 1);
        SetMonth("DateTimePicker4", 2026, 2);
        Child<QPushButton>(w, c.AdvancedButton)->click();
        sent = RequestsOf(c.QueryAction);
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[2].Body,
                  FormBody(QueryLines(c, id1 + "," + id2, "", "1", "202601", "202602")));
        // Two people over two months give 4 records.
        EXPECT_EQ(Text("lRowCount"), "共有【4】条记录");

        // Edited since: the seal still carries the last query.
        Child<QLineEdit>(w, "edtIdd")->setText("110101190001010000");
        Child<QLineEdit>(w, "EdtName")->setText("别人");
        SetMonth("DateTimePicker3", 2020, 1);
        // The path returned here is read back as PDF text after the seal.
        const std::string target = ExpectSealedSave(std::string("sealed-") + c.DataType + ".edc");
        Child<QPushButton>(w, "BitBtn_Detail")->click();
        const auto sealed = RequestsOf(c.SealAction);
        ASSERT_EQ(sealed.size(), 1u);
        // The sealed body starts with the unit's number and name, then the comma-joined IDs and an
        // empty NAME=, then the twin's own lines.
        std::vector<std::string> leading{"UNIT_NO=100200300", "UNIT_NAME=棠陵测试单位",
                                         "IDD=" + id1 + "," + id2, "NAME="};
        leading.insert(leading.end(), c.SealLinesAfterName.begin(), c.SealLinesAfterName.end());
        // The origin text separates the IDs with "|" and the conditions with "\r", while IDD joins
        // the same IDs with a comma.
        const std::string origin =
            SentOrigin(c.Kind, "身份证号码：" + id1 + "|" + id2 +
                                   "\r姓名：\r申报开始时间：202601\r申报截止时间：202602");
        EXPECT_EQ(sealed[0].Body,
                  SealedBody(sealed[0], c.SealAction, leading, origin, c.DataType, "03"));
        EXPECT_EQ(sealed[0].Fields().at("CERT_CODE"), token->CertBase64());
        // The proposed file name begins with the kind, the seal action and the unit number, each
        // followed by "_".
        EXPECT_EQ(ProposedName().rfind(std::string(c.Kind) + "_" + c.SealAction + "_100200300_", 0),
                  0u)
            << ProposedName();
        // The saved file must hold the data type followed by "/03", and the comma-joined IDs after
        // the 身份证号码 title. It must not hold the raw IDD= pair.
        const std::string file = PdfText(target);
        EXPECT_NE(file.find(std::string(c.DataType) + "/03"), std::string::npos) << file;
        // The conditions under their titles.
        const size_t title = file.find("身份证号码");
        EXPECT_NE(title, std::string::npos) << file;
        EXPECT_NE(file.find(id1 + "," + id2, title), std::string::npos) << file;
        EXPECT_EQ(file.find("IDD="), std::string::npos) << file;
        // Closing the window and flushing deferred deletes lets the next pass's Navigate open a
        // fresh window.
        w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The merged export of the pension window: its own action, the same pairs,
// kind and prefix.
TEST_F(PaymentPrint, PensionMergedExportSealsTheSameConditions) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    UseSoftHsm();
    Open(kTwins[0]);
    SetMonth("DateTimePicker1", 2026, 2);
    // The name box holds only spaces. The origin below keeps both spaces, while NAME= goes out
    // empty.
    Child<QLineEdit>(w, "EdtName")->setText("  ");
    Child<QPushButton>(w, "BitBtn_Query")->click();
    ExpectSealedSave("merged.edc");
    Child<QPushButton>(w, "BitBtn3")->click();
    // The merged export has its own action, but it sends the same pairs as the pension seal,
    // including the empty YEAR= and the queried month as both begin and end.
    const auto sealed = RequestsOf("CREATE_JFFJHB_FILE");
    ASSERT_EQ(sealed.size(), 1u);
    // The name as typed in the origin text; the request layer trims it.
    const std::string origin = SentOrigin(
        "养老保险缴费明细表", "身份证号码：\r姓名：  \r申报开始时间：202602\r申报截止时间：202602");
    EXPECT_EQ(sealed[0].Body, SealedBody(sealed[0], "CREATE_JFFJHB_FILE",
                                         {"UNIT_NO=100200300", "UNIT_NAME=棠陵测试单位", "IDD=",
                                          "NAME=", "YEAR=", "BEGINDATE=202602", "ENDDATE=202602"},
                                         origin, "00", "03"));
    EXPECT_EQ(ProposedName().rfind("养老保险缴费明细表_", 0), 0u) << ProposedName();
}

// Nothing found: the message after 查询 only, the labels at zero, 盖章导出
// and the page buttons off, the sums emptied; 合并数据导出 stays on and
// refuses without a query's rows, sending nothing.
TEST_F(PaymentPrint, AnEmptyResultResetsTheWindowAndTheGuardRefuses) {
    // The first query gets the agency's normal rows and fills the sums. Only then is the reply
    // replaced by an empty list.
    Open(kTwins[0]);
    SetMonth("DateTimePicker1", 2026, 2);
    Child<QPushButton>(w, "BitBtn_Query")->click();
    // This confirms the sums were filled, so their emptying further down is a real change.
    ASSERT_EQ(Text("edtSjjfDw").empty(), false);
    agency.OnAction("QUERY_YLJF_INFO_PRINT", XmlReply({}));
    user.ExpectMessage("未检索到满足条件的数据！");
    Child<QPushButton>(w, "BitBtn_Query")->click();
    EXPECT_EQ(Text("lblCount"), "第【0】页/共【0】页");
    EXPECT_EQ(Text("lRowCount"), "共有【0】条记录");
    EXPECT_FALSE(Enabled("BitBtn_Detail"));
    EXPECT_FALSE(Enabled("BtnNext"));
    EXPECT_FALSE(Enabled("btnLast"));
    EXPECT_EQ(Text("edtSjjfDw"), "");
    EXPECT_EQ(Text("edtSjjfYg"), "");
    // 合并数据导出 stays enabled with no rows and refuses by message. Neither GET_MESSAGE nor the export
    // request goes out.
    EXPECT_TRUE(Enabled("BitBtn3"));
    user.ExpectMessage("请查询需要盖章导出的数据！");
    Child<QPushButton>(w, "BitBtn3")->click();
    EXPECT_TRUE(RequestsOf("GET_MESSAGE").empty());
    EXPECT_TRUE(RequestsOf("CREATE_JFFJHB_FILE").empty());
}

// A reply with rows but without sums shows "0.00" in both.
TEST_F(PaymentPrint, RowsWithoutSumsShowZero) {
    // The work-injury twin gets one row on one page with no sum elements in the reply.
    Open(kTwins[1]);
    agency.OnAction("QUERY_GSJF_INFO_PRINT",
                    XmlReply({{"AC10A_LIST", {{"AAC002", "X1"}, {"BAEAF2", "20260201"}}},
                              {"TOTAL_PAGE", {{"TOTAL_PAGE", "1"}}},
                              {"TOTAL_NUM", {{"TOTAL_NUM", "1"}}}}));
    Child<QPushButton>(w, "BitBtn_Query")->click();
    EXPECT_EQ(Text("edtSjjfDw"), "0.00");
    EXPECT_EQ(Text("edtSjjfYg"), "0.00");
    EXPECT_FALSE(Enabled("BtnNext"));
}

}  // namespace
