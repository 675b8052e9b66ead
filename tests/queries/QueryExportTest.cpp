// 导出 of the retiree and contribution queries: the page asked again, the
// build page with the window's values, the saved workbook; nothing found
// stops before the build page.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "agency/QueryData.h"
#include "platform/workbook/Workbook.h"
#include "queries/QueryFixture.h"
#include "queries/Unit_QueryLTXInfo.h"
#include "queries/Unit_QueryYLPayment.h"

using namespace pwmt;
using namespace pwmt::test;
namespace fs = std::filesystem;

namespace {

// Fixture for 导出. It adds readers for the recorded build-page requests and for the saved workbook.
class QueryExport : public QueryWindowTest {
protected:
    // Keeps the recorded requests whose path is the build page, in the order they were sent. The
    // count then shows whether an export reached that page.
    std::vector<RecordedRequest> BuildRequests() const {
        std::vector<RecordedRequest> out;
        for (const auto& r : agency.Requests())
            if (r.Path == "/sbsb/getDownloaddata.jsp") out.push_back(r);
        return out;
    }
    // Reads columns 1 to 3 from row 1 downwards and stops at the first row whose column 1 is
    // empty, or after row 200. Row 1 is therefore the title row.
    std::vector<std::vector<std::string>> Sheet(const std::string& path) {
        WorkbookReader reader(path);
        std::vector<std::vector<std::string>> rows;
        for (int r = 1; r <= 200 && !reader.Cell(r, 1).empty(); ++r) {
            std::vector<std::string> row;
            for (int c = 1; c <= 3; ++c) row.push_back(reader.Cell(r, c));
            rows.push_back(row);
        }
        return rows;
    }
};

// 导出 without an earlier 查询: page 1 of the current filters is asked once. The build page receives
// the trimmed ID, and the workbook holds the title row plus the one matching retiree.
TEST_F(QueryExport, RetireesOfTheFiltersAreSaved) {
    ASSERT_TRUE(Navigate("退休人员查询"));
    TForm_QueryLTXInfo* w = Form_QueryLTXInfo;
    // The spaces around the ID must not reach either request; the build query below expects the
    // bare ID.
    Child<QLineEdit>(w, "EdtIdd")->setText(" 110101195001010017 ");
    const std::string target = home.File("ltx.xls").string();
    // The save dialog is answered with target, and the completion message is expected after the
    // download.
    user.ExpectSave(target);
    user.ExpectMessage("离退休人员信息下载完成!");
    Child<QPushButton>(w, "BitBtn2")->click();
    // Before any 查询 of the run: page 1 of the current filters.
    const auto pages = RequestsOf("QUERY_LTX_INFO");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].Fields().at("CURRENTPAGE"), "1");
    const auto builds = BuildRequests();
    ASSERT_EQ(builds.size(), 1u);
    EXPECT_EQ(builds[0].Query,
              "unit_no=100200300&idd=110101195001010017&name=&lx=ltx&submit=Begin");
    const auto rows = Sheet(target);
    // Two rows: the titles and 王建国.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], (std::vector<std::string>{"100200300", "110101195001010017", "王建国"}));
}

// The ID comes from the last 查询, while the months come from the pickers as they are at 导出 time.
// The ID typed afterwards is ignored. The end month, moved to y0-02 after the query, is used both
// on the build page and in a fresh QUERY_YLJF_INFO.
TEST_F(QueryExport, ContributionsTakeTheStoredFiltersAndTheMonthsNow) {
    ASSERT_TRUE(Navigate("养老缴费查询"));
    TForm_QueryYLPayment* w = Form_QueryYLPayment;
    const int y0 = agency::ContributionYears()[0];
    Child<QDateEdit>(w, "DateTimePicker1")->setDate(QDate(y0, 1, 1));
    Child<QDateEdit>(w, "DateTimePicker2")->setDate(QDate(y0, 1, 1));
    Child<QLineEdit>(w, "EdtIdd")->setText("11010119900307651X");
    w->BitBtn_Query()->click();
    Child<QLineEdit>(w, "EdtIdd")->setText("110101198511204026");  // not queried
    Child<QDateEdit>(w, "DateTimePicker2")->setDate(QDate(y0, 2, 1));
    const std::string target = home.File("yljf.xls").string();
    user.ExpectSave(target);
    user.ExpectMessage("养老缴费信息下载完成!");
    Child<QPushButton>(w, "BitBtn2")->click();
    // For example, m1 is the digits of y0 followed by 01.
    const std::string m1 = std::to_string(y0) + "01", m2 = std::to_string(y0) + "02";
    ASSERT_EQ(BuildRequests().size(), 1u);
    EXPECT_EQ(BuildRequests()[0].Query,
              "unit_no=100200300&idd=11010119900307651X&name=&lx=yljf"
              "&submit=Begin&begindate=" +
                  m1 + "&enddate=" + m2);
    // The page is asked again with the new end month before building.
    EXPECT_EQ(RequestsOf("QUERY_YLJF_INFO").back().Fields().at("ENDDATE"), m2);
    EXPECT_EQ(Sheet(target).size(), 3u);  // titles and two months of 张伟

    // Nothing to export: the message, no build page.
    Child<QCheckBox>(w, "CheckBox1")->setChecked(false);
    // A name that matches nobody, so that the following 查询 finds nothing.
    Child<QLineEdit>(w, "EdtName")->setText("无此人");
    user.ExpectMessage("未检索到满足条件的数据！");
    w->BitBtn_Query()->click();
    user.ExpectMessage("没有可导出的数据！");
    Child<QPushButton>(w, "BitBtn2")->click();
    // Still only the first export's build request: the empty export stopped at its message.
    EXPECT_EQ(BuildRequests().size(), 1u);
}

}  // namespace
