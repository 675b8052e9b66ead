// The wage statistics against the local agency's 60 insured: the pairs and
// totals, the print (report and numbering per page, the exact page-count
// compare), the server's workbook export and the person's detail.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <fstream>

#include "agency/QueryData.h"
#include "foundation/ui/GridHelpers.h"
#include "platform/report/PdfText.h"
#include "platform/report/ReportEngine.h"
#include "platform/workbook/Workbook.h"
#include "queries/QueryFixture.h"
#include "queries/Unit_JFFJ.h"
#include "queries/Unit_JFFJDetail.h"

using namespace pwmt;
using namespace pwmt::test;
namespace fs = std::filesystem;

namespace {

// Tests of the wage statistics window, run against a fake agency. SetUp takes the first of the
// agency's contribution years as y0, opens the window through the navigation and keeps it in w.
// QueryYear sets the year picker and presses the query button, and Y builds the year-prefixed
// strings the checks compare against. The tests follow one query through its request body, the
// unit's totals and paging, the per-page print and its report choice, the export that fetches a
// file the server builds, and the person's detail dialog. StatisticsExport adds helpers that pick
// out download requests and read the saved file back.
class WageStatistics : public QueryWindowTest {
protected:
    void SetUp() override {
        QueryWindowTest::SetUp();
        // Every year the tests use is derived from y0, so they follow the agency data: y0 - 5 is
        // expected to have no records at all.
        y0 = agency::ContributionYears()[0];
        ASSERT_TRUE(Navigate("参保单位缴费工资统计"));
        w = Form_JFFJ;
        ASSERT_NE(w, nullptr);
    }
    std::string Text(const char* name) { return Child<QLineEdit>(w, name)->text().toStdString(); }
    std::string Label(const char* name) { return Child<QLabel>(w, name)->text().toStdString(); }
    void QueryYear(int year) {
        // The request always asks for months 01 to 12 of the picked year (see BEGINDATE and
        // ENDDATE below), so the month and day here only need to form a valid date.
        Child<QDateEdit>(w, "DateTimePicker1")->setDate(QDate(year, 2, 1));
        w->BitBtn_Query()->click();
    }
    // For example, with y0 = 2020, Y("01") gives "202001" and Y("") gives "2020".
    std::string Y(const char* suffix) { return std::to_string(y0) + suffix; }

    TForm_JFFJ* w = nullptr;
    int y0 = 0;
};

TEST_F(WageStatistics, QueriesTheYearPageByPageWithTheUnitsTotals) {
    EXPECT_EQ(w->windowTitle(), "参保单位缴费工资统计");
    // No query has run yet, and the picker shows only a year.
    EXPECT_EQ(Child<QDateEdit>(w, "DateTimePicker1")->text(), "2026");
    EXPECT_EQ(w->BitBtn_Detail()->text(), "打印");
    EXPECT_FALSE(Child<QDateEdit>(w, "DateTimePicker2")->isVisible());
    EXPECT_EQ(w->AdvStringGrid_Main()->Cells(2, 0), "公民身份证号码");
    EXPECT_EQ(w->AdvStringGrid_Main()->Cells(9, 0), "其它补缴月数");

    QueryYear(y0);
    ASSERT_EQ(RequestsOf("QUERY_JFFJ_INFO").size(), 1u);
    EXPECT_EQ(RequestsOf("QUERY_JFFJ_INFO")[0].Body,
              FormBody({"action=QUERY_JFFJ_INFO", "UNIT_NO=100200300", "CURRENT_PAGE=1",
                        "BEGINDATE=" + Y("01"), "ENDDATE=" + Y("12")}));
    // 60 insured at 25 rows a page gives three pages (25 + 25 + 10), and the first query shows
    // page 1.
    EXPECT_EQ(Label("lblCount"), "第【1】页/共【3】页");
    const std::pair<const char*, const char*> totals[] = {
        {"edtUnitName", "棠陵测试单位"}, {"edtUnitNo", "100200300"},  {"edtNum", "60"},
        {"edtSalary", "3222000.00"},     {"edtSalary_Z", "81900.00"}, {"edtSalary_Q", "21750.00"}};
    for (const auto& [name, value] : totals) EXPECT_EQ(Text(name), value) << name;
    // Only page 1's 25 rows are on the grid, while the totals above cover all 60 people.
    EXPECT_EQ(DataRowCount(w->AdvStringGrid_Main()), 25);

    // A year without records: the message, the totals emptied, 打印 off.
    user.ExpectMessage("未检索到满足条件的数据！");
    // The message is expected before this query, because the window raises it while the query is
    // running.
    QueryYear(y0 - 5);
    for (const char* name : {"edtNum", "edtSalary", "edtSalary_Z", "edtSalary_Q"})
        EXPECT_EQ(Text(name), "") << name;
    EXPECT_FALSE(w->BitBtn_Detail()->isEnabled());
}

// Without YLJF_TOTAL the salary is the page's sum of column 4.
TEST_F(WageStatistics, WithoutTotalsTheSalaryIsThePagesSum) {
    // Replaces the agency's reply with four rows and no YLJF_TOTAL table, so the window has no
    // server totals to show.
    agency.OnAction("QUERY_JFFJ_INFO", [](const RecordedRequest&) {
        return XmlReply({{"AC10A_LIST", {{"AAC002", "1"}, {"AAB121", "100.5"}}},
                         {"AC10A_LIST", {{"AAC002", "2"}, {"AAB121", "200.25"}}},
                         {"AC10A_LIST", {{"AAC002", "3"}, {"AAB121", "0.1"}}},
                         {"AC10A_LIST", {{"AAC002", "4"}, {"AAB121", "0.2"}}},
                         {"TOTAL_PAGE", {{"TOTAL_PAGE", "1"}}},
                         {"TOTAL_NUM", {{"TOTAL_NUM", "4"}}}});
    });
    QueryYear(y0);
    // 100.5 + 200.25 + 0.1 + 0.2 = 301.05, shown with two decimals. The other totals have no
    // source and stay empty.
    EXPECT_EQ(Text("edtSalary"), "301.05");
    EXPECT_EQ(Text("edtSalary_Z"), "");
    EXPECT_EQ(Text("edtNum"), "4");
}

// The print's data and report per page: records numbered from
// (page - 1) * 25 + 1, the last page's report only when the counter's text
// equals the kept page count exactly.
TEST_F(WageStatistics, PrintNumbersRowsAndPicksTheReportPerPage) {
    QueryYear(y0);
    // Each case gives the page, the text of the kept page count, the report expected, and the
    // number of the page's first record.
    struct Case {
        int page;
        std::string pageCount;
        const char* report;
        const char* firstNo;
    } cases[] = {{1, "3", "JiaoFeiNewReport", "1"},
                 {2, "3", "JiaoFeiNewReport", "26"},
                 {3, "3", "JiaoFeiNewLastReport", "51"},
                 {3, "03", "JiaoFeiNewReport", "51"},
                 {3, " 3", "JiaoFeiNewReport", "51"}};
    for (const Case& c : cases) {
        ReportEngine engine;
        engine.SetProjectFolder(PWMT_REPORTS_SOURCE_DIR);
        // The print works from the grid's current page; only the page and the page-count text
        // differ between cases.
        PrepareWageStatistics(engine, *w->AdvStringGrid_Main(),
                              {c.page, c.pageCount, Y(""), "60", "3222000.00", "81900.00", "0"});
        // "03" and " 3" equal 3 as numbers, yet they do not select the last-page report, because
        // the check compares the text exactly.
        EXPECT_EQ(engine.SelectedReport(), c.report) << c.page << " of " << c.pageCount;
        const MemTable& t = engine.Table("ClientDataSet3");
        ASSERT_EQ(t.RecordCount(), 25);
        EXPECT_EQ(t.Value(0, "no"), c.firstNo);
        EXPECT_EQ(t.Value(0, "aab121"), "36000.00");
        // The field is 20 wide whatever the page, so long sums are not cut.
        EXPECT_EQ(t.FieldSize("aab121_z"), 20);
        EXPECT_EQ(engine.Param("title"), Y("年度参保单位缴费工资1--12月份统计表"));
        EXPECT_EQ(engine.Param("page"), std::to_string(c.page));
    }

    // Through the button to a file: the last page with its totals.
    fs::copy(PWMT_REPORTS_SOURCE_DIR, home.File("Reports"));
    // Two presses move from page 1 to page 3, the last of the three.
    Child<QPushButton>(w, "BtnNext")->click();
    Child<QPushButton>(w, "BtnNext")->click();
    const std::string pdf = home.File("jffj.pdf").string();
    // The next print goes to this PDF instead of a printer, so its text can be searched.
    onNextPrintToFile(pdf);
    w->BitBtn_Detail()->click();
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("缴费人数：60"), std::string::npos) << text;
    EXPECT_NE(text.find("第3页"), std::string::npos) << text;
}

// Each page prints on its own, so each proposes a file of its own: printing
// page 3 after page 1 does not offer to replace page 1's file.
TEST_F(WageStatistics, EachPageProposesAFileOfItsOwn) {
    fs::copy(PWMT_REPORTS_SOURCE_DIR, home.File("Reports"));
    QueryYear(y0);
    // Runs the print button and returns the file name the print offers for saving.
    auto proposal = [&] { return ProposedPrintFile([&] { w->BitBtn_Detail()->click(); }); };
    const std::string first = proposal();
    Child<QPushButton>(w, "BtnNext")->click();
    Child<QPushButton>(w, "BtnNext")->click();
    const std::string last = proposal();
    // The two names differ only in the page number, so page 3 does not offer to replace page 1's
    // file.
    EXPECT_EQ(first, Y("年度参保单位缴费工资1--12月份统计表（参保单位缴费工资统计 第1页）.pdf"));
    EXPECT_EQ(last, Y("年度参保单位缴费工资1--12月份统计表（参保单位缴费工资统计 第3页）.pdf"));
}

class StatisticsExport : public WageStatistics {
protected:
    // Only the requests to the download path, which the fetch of the built workbook uses.
    std::vector<RecordedRequest> Downloads() const {
        std::vector<RecordedRequest> out;
        for (const auto& r : agency.Requests())
            if (r.Path == "/sbsb/yl_downfile.jsp") out.push_back(r);
        return out;
    }
    std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file as bytes; a file that is missing reads as an empty string.
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
};

TEST_F(StatisticsExport, SavesTheServersWorkbook) {
    QueryYear(y0);
    // Moving to page 2 shows that the export asks again for the page on screen rather than page 1.
    Child<QPushButton>(w, "BtnNext")->click();
    const std::string target = home.File("out.xls").string();
    user.ExpectSave(target);
    user.ExpectMessage("导出参保单位缴费工资成功！");
    w->btnOutClick();
    // The page on screen is asked again, then the file is built.
    EXPECT_EQ(RequestsOf("QUERY_JFFJ_INFO").back().Fields().at("CURRENT_PAGE"), "2");
    ASSERT_EQ(RequestsOf("CREATE_JFFJ_FILE").size(), 1u);
    EXPECT_EQ(RequestsOf("CREATE_JFFJ_FILE")[0].Body,
              FormBody({"action=CREATE_JFFJ_FILE", "UNIT_NO=100200300", "UNIT_NAME=棠陵测试单位",
                        "YEAR=" + Y(""), "BEGINDATE=" + Y("01"), "ENDDATE=" + Y("12")}));
    const auto prompts = user.Prompts();
    ASSERT_GE(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].Kind, "save");
    EXPECT_EQ(prompts[0].Text, Y("年度社保保险缴费分解表(100200300).xls"));
    // The file is checked at its first eight bytes and then opened as a workbook.
    EXPECT_EQ(Read(target).substr(0, 8), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    WorkbookReader sheet(target);
    EXPECT_EQ(sheet.Cell(1, 1), "公民身份证号码");
    EXPECT_EQ(sheet.Cell(2, 1), "11010119900307651X");
    // Row 1 holds the titles and rows 2 to 61 the 60 people, so the workbook holds every person,
    // not only the 25 on screen.
    EXPECT_EQ(sheet.Cell(61, 3), "71400.00");
    // Every busy indication the export began has been ended.
    EXPECT_EQ(user.BusyDepth(), 0);
}

TEST_F(StatisticsExport, CancelAndAFailedDownloadLeaveTheFileAlone) {
    QueryYear(y0);
    // The user cancels the save dialog, so nothing is downloaded.
    user.ExpectSave(std::nullopt);
    w->btnOutClick();
    EXPECT_TRUE(Downloads().empty());

    const std::string target = home.File("kept.xls").string();
    std::ofstream(target) << "old";
    // The server names a file the download cannot find: an error is shown and the file already at
    // the target keeps its old content.
    agency.OnAction("CREATE_JFFJ_FILE", [](const RecordedRequest&) {
        return XmlReply({{"FILENAME", {{"FILENAME", "missing.xls"}}}});
    });
    user.ExpectSave(target);
    user.ExpectMessage("下载出错！");
    w->btnOutClick();
    EXPECT_EQ(Downloads().size(), 1u);
    EXPECT_EQ(Read(target), "old");

    // Nothing on screen to export.
    agency.OnAction("QUERY_JFFJ_INFO", [](const RecordedRequest&) { return XmlReply({}); });
    // With an empty reply to the repeated page query, the export stops at this message.
    user.ExpectMessage("没有可导出的数据！");
    w->btnOutClick();
    EXPECT_EQ(RequestsOf("CREATE_JFFJ_FILE").size(), 2u);
}

TEST_F(WageStatistics, DetailQueriesThePersonsYearBeforeItShows) {
    // Before any query no row is chosen, so 明细 only shows this message.
    user.ExpectMessage("请选择查看明细的记录！");
    Child<QPushButton>(w, "btnDetail")->click();
    QueryYear(y0);
    // Row 0 holds the titles, so row 1 is the first person.
    w->AdvStringGrid_Main()->SetRow(1);
    bool shown = false;
    // Runs when the detail opens modally: it checks the dialog and closes it, which ends the click
    // below.
    onNextModal([&](QWidget* m) {
        auto* d = qobject_cast<TForm_JFFJDetail*>(m);
        shown = d != nullptr;
        if (d) {
            EXPECT_EQ(d->windowTitle(), "个人缴费明细");
            // One row for each month of the year, and 12 months counted.
            EXPECT_EQ(DataRowCount(d->Grid()), 12);
            EXPECT_EQ(Child<QLineEdit>(d, "edtLjyf")->text(), "12");
        }
        m->close();
    });
    Child<QPushButton>(w, "btnDetail")->click();
    EXPECT_TRUE(shown);
    ASSERT_EQ(RequestsOf("QUERY_YLJF_INFO_FJ").size(), 1u);
    EXPECT_EQ(
        RequestsOf("QUERY_YLJF_INFO_FJ")[0].Body,
        FormBody({"action=QUERY_YLJF_INFO_FJ", "UNIT_NO=100200300", "IDD=11010119900307651X",
                  "NAME=张伟", "CURRENTPAGE=1", "BEGINDATE=" + Y("01"), "ENDDATE=" + Y("12")}));
    // The detail is deleted later, so pending deletions are run before checking that the pointer
    // to it is null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Form_JFFJDetail.isNull()) << "freed on close";

    // A failed query keeps the detail closed: raised after 明细, swallowed
    // after a double click.
    agency.OnAction("QUERY_YLJF_INFO_FJ", [](const RecordedRequest&) {
        Reply r;
        r.Body = XmlFailure("0002", "连接超时");
        return r;
    });
    // Both paths send the query, 1 + 2 = 3 requests in all, but only the button lets the failure
    // out as an exception.
    EXPECT_ANY_THROW(w->btnDetailClick());
    EXPECT_NO_THROW(emit w->AdvStringGrid_Main()->DblClickCell(1, 2));
    EXPECT_EQ(RequestsOf("QUERY_YLJF_INFO_FJ").size(), 3u);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Form_JFFJDetail.isNull());
}

}  // namespace
