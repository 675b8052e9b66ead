// 查询 of a batch import on a sheet that takes long to read: the progress
// window says the workbook is being read and offers 停止; stopping ends the
// read soon, says so, imports nothing and leaves the window as it was (the
// last reading, the path typed), with no reader process left behind.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <string>
#include <vector>

#include "declarations/additions/AdditionsFixture.h"
#include "declarations/additions/Unit_BatchImportAddEmData.h"
#include "declarations/common/BatchImportEngine.h"
#include "foundation/ui/AdvStringGrid.h"
#include "shell/Unit_Progress.h"
#include "support/ChildProcesses.h"
#include "support/FakeAgency.h"
#include "support/LongWorkbooks.h"
#include "support/qt/BatchImportFixture.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

using Clock = std::chrono::steady_clock;

class BatchReadStop : public BatchImportFixture<TForm_BatchImportAddEmData, AdditionsFixture> {};

const std::vector<std::string> kTitles = {"序号", "身份证号码",   "个人编号",    "姓名",
                                          "性别", "出生日期",     "增员时间",    "养老参保日期",
                                          "备注", "工伤缴费基数", "生育缴费基数"};

TEST_F(BatchReadStop, StoppingALongReadImportsNothing) {
    const std::string xls = home.File("long.xls").string();
    const std::string xlsx = home.File("long.xlsx").string();
    WriteLongXls(xls, kTitles);
    ASSERT_TRUE(WriteLongXlsx(xlsx, kTitles));
    const std::string small = std::string(PWMT_WORKBOOK_FIXTURES) + "/additions-3.xls";
    Open();
    for (const std::string& file : {xls, xlsx}) {
        SCOPED_TRACE(file);
        Query(small);
        ASSERT_EQ(Grid().RowCount(), 4);
        ASSERT_TRUE(Child<QPushButton>(window, "btnImport")->isEnabled());
        const std::string firstName = Cell(batch_col::Name, 1);
        agency.ClearRequests();

        bool modal = false, stopShown = false;
        std::string label;
        Clock::time_point stoppedAt{};
        onNextModal(
            [&](QWidget* w) {
                auto* box = qobject_cast<TForm_Progress*>(w);
                modal = box != nullptr;
                if (!box) return;
                label = box->lbl1()->text().toStdString();
                stopShown = box->btnStop()->isVisible();
                stoppedAt = Clock::now();
                box->btnStop()->click();
            },
            30000);
        user.ExpectMessage(kBatchReadStoppedText);
        Query(file);
        const double seconds = std::chrono::duration<double>(Clock::now() - stoppedAt).count();

        EXPECT_TRUE(modal);
        EXPECT_EQ(label, "表格读取中，请稍候...");
        EXPECT_TRUE(stopShown);
        EXPECT_FALSE(Form_Progress->isVisible());
        // The whole sheet takes far longer than this to read.
        EXPECT_LT(seconds, 5);
        EXPECT_TRUE(ChildProcesses().empty());
        // Nothing sent or imported; the last reading and the path stay.
        EXPECT_TRUE(agency.Requests().empty());
        EXPECT_FALSE(Child<QPushButton>(window, "btnImport")->isEnabled());
        EXPECT_EQ(Grid().RowCount(), 4);
        EXPECT_EQ(Cell(batch_col::Name, 1), firstName);
        EXPECT_EQ(Child<QLineEdit>(window, "EdtOpenFilePath")->text().toStdString(), file);
    }
}

// Stopping the agency's check of the rows read is the clerk's choice: the box
// says the check was stopped, not that the server or the network failed, and
// no row can be imported until the next 查询.
TEST_F(BatchReadStop, StoppingTheChecksWaitSaysSoAndImportsNothing) {
    Reply held = XmlReply({});
    held.Delay = std::chrono::seconds(20);
    agency.OnAction("CHECK_ADD_EMPLYEE_BY_IDD_NEW", held);
    Open();
    bool stopped = false;
    std::string label;
    onNextModal(
        [&](QWidget* w) {
            auto* box = qobject_cast<TForm_Progress*>(w);
            if (!box) return;
            label = box->lbl1()->text().toStdString();
            box->btnStop()->click();
            stopped = true;
        },
        30000);
    user.ExpectMessage(kBatchCheckStoppedText);
    const Clock::time_point start = Clock::now();
    Query(std::string(PWMT_WORKBOOK_FIXTURES) + "/additions-3.xls");
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 15);
    EXPECT_TRUE(stopped);
    EXPECT_NE(label.find("校验"), std::string::npos) << label;
    ASSERT_EQ(Grid().RowCount(), 4);
    for (int row = 1; row < 4; ++row)
        EXPECT_EQ(Cell(batch_col::Result, row), kBatchCheckStoppedRowText) << row;
    EXPECT_EQ(user.Prompts().back().Text, kBatchCheckStoppedText);
}

}  // namespace
