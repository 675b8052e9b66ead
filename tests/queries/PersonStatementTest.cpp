// 个人缴费明细 and 个人权益查询: the blank refusal, the queries' exact bytes,
// the row limit, and the sealed statements signed with a SoftHSM2 key and
// checked by the local agency.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include "agency/QueryData.h"
#include "foundation/ui/GridHelpers.h"
#include "queries/CertificateFixture.h"
#include "queries/Unit_Grqy.h"
#include "queries/Unit_QueryGrjfDetail.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// Fixture for the two personal windows. Each is reached through menu navigation and then read back
// from its form global.
class PersonStatement : public CertificateTest {
protected:
    // These helpers use EXPECT because they return a value; each caller asserts that the pointer
    // is not null.
    TForm_QueryGrjfDetail* OpenDetail() {
        EXPECT_TRUE(Navigate("个人历年缴费信息打印"));
        return Form_QueryGrjfDetail;
    }
    TForm_QueryGrqy* OpenRights() {
        EXPECT_TRUE(Navigate("个人权益单打印"));
        return Form_QueryGrqy;
    }
    // Any query answers `count` yearly rows of one person.
    void Rows(const char* action, int count) {
        // Replaces the agency's answer for the action. Each call overrides the previous one, which
        // the 2049-then-2048 sequence relies on. The lambda captures count by value, so it stays
        // valid after Rows returns. Rows get AAC001 values P0, P1 and so on, all with the same ID.
        agency.OnAction(action, [count](const RecordedRequest&) {
            std::vector<XmlElement> rows;
            for (int i = 0; i < count; ++i)
                rows.push_back({"GRJF_LIST",
                                {{"AAC001", "P" + std::to_string(i)},
                                 {"AAC002", "110101198501010011"},
                                 {"AAE143", "1"}}});
            return XmlReply(rows);
        });
    }
    static void Type(QWidget* w, const char* name, const std::string& text) {
        Child<QLineEdit>(w, name)->setText(QString::fromStdString(text));
    }
    // The personal number of one of the local agency's last contributors.
    static std::string PersonalNo(size_t fromLast) {
        // With fromLast 0 this is the unit's last contributor, and with 1 the one before it. at()
        // throws if fromLast is not below the number of contributors.
        const auto people = agency::UnitContributors(kUnit);
        return people.at(people.size() - 1 - fromLast).PersonalNo;
    }
};

TEST_F(PersonStatement, BothBoxesBlankRefusesEverythingAndSendsNothing) {
    TForm_QueryGrjfDetail* w = OpenDetail();
    ASSERT_NE(w, nullptr);
    // A box of spaces and an empty personal-number box together count as both blank.
    Type(w, "edtIdd", "  ");
    // Each of the three buttons refuses with the same message before building any request.
    for (const char* button : {"BitBtn_Query", "btnSealExp", "BitBtn_Detail"}) {
        SCOPED_TRACE(button);
        user.ExpectMessage("身份证号和个人编号必须填一个!");
        Child<QPushButton>(w, button)->click();
    }
    TForm_QueryGrqy* r = OpenRights();
    ASSERT_NE(r, nullptr);
    for (const char* button : {"BitBtn_Query", "btnSealExp"}) {
        user.ExpectMessage("身份证号和个人编号必须填一个!");
        Child<QPushButton>(r, button)->click();
    }
    // No query, seal or GET_MESSAGE request left the window.
    EXPECT_TRUE(RequestsOf("QUERY_GRJF_DETAIL").empty());
    EXPECT_TRUE(RequestsOf("QUERY_GRQY_INFO_PRINT").empty());
    EXPECT_TRUE(RequestsOf("GET_MESSAGE").empty());
}

// A query by personal number alone sends an empty IDD and no months while
// the box is off; the codes show their texts; a click copies 个人编号.
TEST_F(PersonStatement, QueryByPersonalNumberAlone) {
    TForm_QueryGrjfDetail* w = OpenDetail();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "个人缴费明细");
    EXPECT_FALSE(Child<QCheckBox>(w, "CheckBox1")->isChecked());
    // Both pickers start on the same fixed day, 2026-02-05.
    EXPECT_EQ(Child<QDateEdit>(w, "DateTimePicker1")->date(), QDate(2026, 2, 5));
    EXPECT_EQ(Child<QDateEdit>(w, "DateTimePicker2")->date(), QDate(2026, 2, 5));
    EXPECT_EQ(Child<QPushButton>(w, "btnSealExp")->toolTip(), "按年统计的个人缴费信息");
    EXPECT_EQ(Child<QPushButton>(w, "BitBtn_Detail")->text(), "缴费明细盖章导出");

    Type(w, "edtGrbh", PersonalNo(0));
    // The handlers are called directly instead of through clicks.
    w->BitBtn_QueryClick();
    const auto sent = RequestsOf("QUERY_GRJF_DETAIL");
    ASSERT_EQ(sent.size(), 1u);
    // With only the personal number typed, IDD goes out empty. With the checkbox off, both months
    // go out empty.
    EXPECT_EQ(sent[0].Body, FormBody({"action=QUERY_GRJF_DETAIL", "UNIT_NO=100200300", "IDD=",
                                      "AAC001=" + PersonalNo(0), "BEGINDATE=", "ENDDATE="}));
    AdvStringGrid* grid = w->AdvStringGrid_Main();
    // The agency answers with 14 yearly rows starting at 2012, and the code column shows its text,
    // 代码一.
    EXPECT_EQ(DataRowCount(grid), 14);
    EXPECT_EQ(CellByTitle(grid, "缴费性质", 1), "代码一");
    EXPECT_EQ(CellByTitle(grid, "年度", 1), "2012");

    // After the box is cleared, a click on row 3 refills it with that row's personal number.
    Type(w, "edtGrbh", "");
    grid->SetRow(3);
    w->AdvStringGrid_MainClick();
    EXPECT_EQ(Child<QLineEdit>(w, "edtGrbh")->text().toStdString(), PersonalNo(0));

    // An unknown personal number leaves the query with no rows and brings up the 没有可导出的数据 message.
    // btnClear then empties the box.
    Type(w, "edtGrbh", "无此人");
    user.ExpectMessage("没有可导出的数据!");
    w->BitBtn_QueryClick();
    w->btnClearClick();
    EXPECT_EQ(Child<QLineEdit>(w, "edtGrbh")->text(), "");
}

// Both statements query again with the boxes as they stand and seal them:
// the ID text as typed with "|" in the origin, months only while the box is
// ticked.
TEST_F(PersonStatement, YearlyAndMonthlyStatementsAreSealed) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    UseSoftHsm();
    // Three rows keep the seal under the 2048-row limit.
    Rows("QUERY_GRJF_DETAIL", 3);
    TForm_QueryGrjfDetail* w = OpenDetail();
    ASSERT_NE(w, nullptr);
    // Both boxes are given, with IDs joined by a comma and a personal number padded with spaces.
    // AAC001 goes out trimmed as P1, and the origin text joins the IDs with "|".
    Type(w, "edtIdd", "A,B");
    Type(w, "edtGrbh", " P1 ");
    Child<QCheckBox>(w, "CheckBox1")->setChecked(true);
    Child<QDateEdit>(w, "DateTimePicker1")->setDate(QDate(2025, 1, 1));
    Child<QDateEdit>(w, "DateTimePicker2")->setDate(QDate(2025, 12, 1));
    ExpectSealedSave("yearly.edc");
    // The seal first queries again with the boxes as they stand: exactly one QUERY_GRJF_DETAIL,
    // then one CREATE_GRJFMX_FILE.
    w->btnSealExpClick();
    auto queries = RequestsOf("QUERY_GRJF_DETAIL");
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].Body, FormBody({"action=QUERY_GRJF_DETAIL", "UNIT_NO=100200300", "IDD=A,B",
                                         "AAC001=P1", "BEGINDATE=202501", "ENDDATE=202512"}));
    auto sealed = RequestsOf("CREATE_GRJFMX_FILE");
    ASSERT_EQ(sealed.size(), 1u);
    EXPECT_EQ(sealed[0].Body,
              SealedBody(sealed[0], "CREATE_GRJFMX_FILE",
                         {"UNIT_NO=100200300", "IDD=A,B", "AAC001=P1", "BEGINDATE=202501",
                          "ENDDATE=202512"},
                         SentOrigin("个人缴费明细(按年统计)",
                                    "身份证号码：A|B\r个人编号：P1\r申报开始时间：202501\r"
                                    "申报截止时间：202512"),
                         "04", "01"));
    EXPECT_EQ(ProposedName().rfind("个人缴费明细表_", 0), 0u) << ProposedName();

    // With the box unticked, the monthly seal sends empty months both in its pairs and in the
    // origin text.
    Child<QCheckBox>(w, "CheckBox1")->setChecked(false);
    ExpectSealedSave("monthly.edc");
    w->BitBtn_DetailClick();
    sealed = RequestsOf("CREATE_GRJFMX_DETAIL_FILE");
    ASSERT_EQ(sealed.size(), 1u);
    EXPECT_EQ(
        sealed[0].Body,
        SealedBody(sealed[0], "CREATE_GRJFMX_DETAIL_FILE",
                   {"UNIT_NO=100200300", "IDD=A,B", "AAC001=P1", "BEGINDATE=", "ENDDATE="},
                   SentOrigin("个人缴费明细(按月统计)",
                              "身份证号码：A|B\r个人编号：P1\r申报开始时间：\r申报截止时间："),
                   "04", "01"));
    EXPECT_EQ(sealed[0].Fields().at("CERT_CODE"), token->CertBase64());
}

TEST_F(PersonStatement, AtMost2048RowsAreSealed) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    UseSoftHsm();
    TForm_QueryGrjfDetail* w = OpenDetail();
    ASSERT_NE(w, nullptr);
    Type(w, "edtGrbh", "P");
    // The handler is consulted on each click, so setting the rows after the window opens still
    // takes effect.
    Rows("QUERY_GRJF_DETAIL", 2049);
    // With 2049 rows the seal is refused before any GET_MESSAGE or seal request. Exactly 2048 rows
    // pass, so the limit is inclusive.
    user.ExpectMessage(
        "单次盖章导出记录数不能超过2048条！请调整查询条件，减少单次盖章导出记录数！");
    w->btnSealExpClick();
    EXPECT_TRUE(RequestsOf("GET_MESSAGE").empty());
    EXPECT_TRUE(RequestsOf("CREATE_GRJFMX_FILE").empty());

    Rows("QUERY_GRJF_DETAIL", 2048);
    ExpectSealedSave("limit.edc");
    w->btnSealExpClick();
    EXPECT_EQ(RequestsOf("CREATE_GRJFMX_FILE").size(), 1u);
}

// The rights statement: its form, the year's months, the monthly list alone
// is a result, the limit on the lower grid, and its sealed document.
TEST_F(PersonStatement, RightsStatementQueriesTheYearAndSeals) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    UseSoftHsm();
    TForm_QueryGrqy* r = OpenRights();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->windowTitle(), "个人权益查询");
    // The rights window hides the checkbox, both month pickers, btnClear and the detail button,
    // and leaves only 导出 for sealing.
    for (const char* hidden :
         {"CheckBox1", "DateTimePicker1", "DateTimePicker2", "btnClear", "BitBtn_Detail"})
        EXPECT_FALSE(Child<QWidget>(r, hidden)->isVisible()) << hidden;
    EXPECT_EQ(Child<QPushButton>(r, "btnSealExp")->text(), "导出");
    EXPECT_EQ(Child<QDateEdit>(r, "DateTimePicker3")->date().year(), 2026);
    ASSERT_NE(r->AdvStringGrid1(), nullptr);
    // The upper grid's column 12 is 缴费性质, and the main grid's column 11 is 生育单位缴费基数.
    EXPECT_EQ(r->AdvStringGrid1()->Cells(12, 0), "缴费性质");
    EXPECT_EQ(r->AdvStringGrid_Main()->Cells(11, 0), "生育单位缴费基数");

    Type(r, "edtGrbh", PersonalNo(1));
    // Any day in 2025 makes the query cover the whole year, 202501 to 202512.
    Child<QDateEdit>(r, "DateTimePicker3")->setDate(QDate(2025, 6, 1));
    r->BitBtn_QueryClick();
    auto sent = RequestsOf("QUERY_GRQY_INFO_PRINT");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Body,
              FormBody({"action=QUERY_GRQY_INFO_PRINT", "UNIT_NO=100200300",
                        "IDD=", "AAC001=" + PersonalNo(1), "BEGINDATE=202501", "ENDDATE=202512"}));
    // The agency's reply fills one row in the upper grid and twelve monthly rows in the main grid.
    EXPECT_EQ(DataRowCount(r->AdvStringGrid1()), 1);
    EXPECT_EQ(CellByTitle(r->AdvStringGrid1(), "缴费性质", 1), "代码一");
    EXPECT_EQ(DataRowCount(r->AdvStringGrid_Main()), 12);
    Type(r, "edtGrbh", "");
    r->AdvStringGrid_Main()->SetRow(2);
    r->AdvStringGrid1()->SetRow(1);
    // With rows set in both grids and the box cleared, a cell click on the upper grid refills the
    // personal number box with the queried person's number.
    emit r->AdvStringGrid1()->ClickCell(1, 3);
    EXPECT_EQ(Child<QLineEdit>(r, "edtGrbh")->text().toStdString(), PersonalNo(1));

    // The monthly list alone counts.
    Rows("QUERY_GRQY_INFO_PRINT", 2);
    r->BitBtn_QueryClick();
    EXPECT_EQ(DataRowCount(r->AdvStringGrid1()), 0);
    EXPECT_EQ(DataRowCount(r->AdvStringGrid_Main()), 2);

    ExpectSealedSave("rights.edc");
    r->btnSealExpClick();
    const auto sealed = RequestsOf("CREATE_GRQYD_FILE");
    ASSERT_EQ(sealed.size(), 1u);
    EXPECT_EQ(sealed[0].Body,
              SealedBody(sealed[0], "CREATE_GRQYD_FILE",
                         {"UNIT_NO=100200300", "IDD=", "AAC001=" + PersonalNo(1),
                          "BEGINDATE=202501", "ENDDATE=202512"},
                         SentOrigin("个人权益单导出", "身份证号码：\r个人编号：" + PersonalNo(1) +
                                                          "\r申报开始时间：202501\r"
                                                          "申报截止时间：202512"),
                         "04", "01"));
    EXPECT_EQ(ProposedName().rfind("个人权益单_", 0), 0u) << ProposedName();

    // With 2049 monthly rows the seal is refused with the shorter message, and the count of
    // CREATE_GRQYD_FILE requests stays at 1.
    Rows("QUERY_GRQY_INFO_PRINT", 2049);
    user.ExpectMessage("单次盖章导出记录数不能超过2048条！");
    r->btnSealExpClick();
    EXPECT_EQ(RequestsOf("CREATE_GRQYD_FILE").size(), 1u);
}

}  // namespace
