// The declaration-list and registration-form prints of the addition list,
// rendered to PDF and read back.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "declarations/common/DeclarationPrints.h"
#include "foundation/ui/AdvStringGrid.h"
#include "platform/report/PdfText.h"
#include "platform/report/ReportEngine.h"
#include "shell/MainUnitPWMT.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"
#include "support/qt/ModalHelpers.h"

namespace pwmt {
namespace {

namespace fs = std::filesystem;

// Row 0 of the grid carries these 18 titles. Col finds columns by title, so the tests never depend
// on a title's position.
const char* kListTitles[] = {
    "序号",         "单位编号",           "身份证号码",        "姓名",         "个人编号",
    "增员时间",     "养老参保日期",       "养老参保标志",      "社保处理状态", "参加工作时间",
    "建立个帐年月", "出生日期",           "异常处理原因",      "用工形式",     "户口所在地",
    "保险手册号",   "建帐前累计缴费月数", "建帐前视同缴费月数"};

// Each test gets a temporary program folder holding the report definitions and a main form with a
// fixed unit, unit name and server time. It also gets a grid with a title row, and one engine
// whose tables are refilled by every Prepare call.
class PrintsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(PWMT_REPORTS_SOURCE_DIR, home_.File("Reports"));
        main_ = new TForm_MainPWMT();
        // The print functions receive only the engine, grid and date, yet changing
        // main_->Login().UnitNo changes the chosen report. The login therefore has to be reachable
        // through this global.
        Form_MainPWMT = main_;
        main_->Login().UnitNo = "100200300";
        main_->Login().UnitName = "棠陵测试单位";
        // This server time is where the forms' "2024年03月15日" comes from, checked in
        // RegistrationFormsPrintEveryDataRow.
        main_->Login().ServerDateTime = QDateTime(QDate(2024, 3, 15), QTime(9, 0));
        grid_.SetFixedRows(1);
        grid_.SetColCount(static_cast<int>(std::size(kListTitles)));
        for (int c = 0; c < static_cast<int>(std::size(kListTitles)); ++c)
            grid_.SetCells(c, 0, kListTitles[c]);
        // A title row plus one blank data row is the grid's empty state.
        // RegistrationFormsNeedACurrentDataRow relies on it.
        grid_.SetRowCount(2);  // the empty grid keeps one blank row
    }
    void TearDown() override { delete main_; }

    // This is a linear scan of row 0 that returns -1 when no title matches. Callers pass only
    // titles from kListTitles.
    int Col(const char* title) const {
        for (int c = 0; c < grid_.AllColCount(); ++c)
            if (grid_.Cells(c, 0) == title) return c;
        return -1;
    }
    // Rows of the given statuses, numbered from 1.
    void Rows(const std::vector<std::string>& statuses) {
        // One extra row is added for the titles. For example, 9 statuses give 10 rows, and row 9
        // gets the ID "1101011990010100" + "19".
        grid_.SetRowCount(static_cast<int>(statuses.size()) + 1);
        // With no statuses, the count would be 1, title only. Resetting it to 2 brings back the
        // single blank row of a fresh grid.
        if (statuses.empty()) grid_.SetRowCount(2);
        for (size_t i = 0; i < statuses.size(); ++i) {
            const int r = static_cast<int>(i) + 1;
            grid_.SetCells(Col("身份证号码"), r, "1101011990010100" + std::to_string(10 + r));
            grid_.SetCells(Col("姓名"), r, "职工" + std::to_string(r));
            grid_.SetCells(Col("社保处理状态"), r, statuses[i]);
            grid_.SetCells(Col("养老参保日期"), r, "2024-03-01");
            grid_.SetCells(Col("建立个帐年月"), r, "199601");
        }
    }
    std::string Pdf(const char* name) const { return home_.File(name).string(); }

    test::TempProgramFolder home_;
    TForm_MainPWMT* main_ = nullptr;
    AdvStringGrid grid_;
    ReportEngine engine_;
};

TEST_F(PrintsTest, TheListIsPaddedToWholePagesOfEight) {
    // Each pair is (grid data rows, records in ClientDataSet1). Rows pad up to a multiple of 8: 5
    // pad to 8 and 9 pad to 16. No rows give no records at all, not an empty page.
    const std::pair<int, int> cases[] = {{0, 0}, {5, 8}, {8, 8}, {9, 16}};
    for (const auto& [rows, records] : cases) {
        Rows(std::vector<std::string>(static_cast<size_t>(rows), "审核通过"));
        ASSERT_TRUE(PrepareDeclarationList(engine_, grid_, QDate(2024, 3, 15)));
        EXPECT_EQ(engine_.Table("ClientDataSet1").RecordCount(), records) << rows << " rows";
    }
    Rows(std::vector<std::string>(9, "审核通过"));
    PrepareDeclarationList(engine_, grid_, QDate(2024, 3, 15));
    engine_.RenderPdf(Pdf("list.pdf"));
    // 9 rows become 16 records, so the PDF has two pages at 8 per page.
    EXPECT_EQ(test::PdfPageCount(Pdf("list.pdf")), 2);
    const std::string text = test::PdfText(Pdf("list.pdf"));
    // The ninth row's name and ID prove the second page prints. The grid's 2024-03-01 and 199601
    // appear as "2024-03" and "1996-01" for this unit.
    for (const char* s : {"职工9", "110101199001010019", "棠陵测试单位", "202403", "2024-03-15",
                          "2024年03月", "2024-03", "1996-01", "增员", "通过"})
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
}

// Of the five rows, two are 审核通过. Every unit but the one starting with 7 prints exactly those two.
// That unit prints three, and the report name differs by unit.
TEST_F(PrintsTest, WhichRowsTheListTakesDependsOnTheUnit) {
    Rows({"审核通过", "已提交未审核", "未提交", "审核不通过", "审核通过"});
    struct Case {
        const char* unit;
        int printed;
        const char* report;
    } cases[] = {{"100200300", 2, "ZengYuanReport1"}, {"700200300", 3, "ZengYuanReport6"},
                 {"000200300", 2, "ZengYuanReport0"}, {"500200300", 2, "ZengYuanReport5"},
                 {"600200300", 2, "ZengYuanReport6"}, {"300200300", 2, "ZengYuanReport6"}};
    for (const auto& c : cases) {
        main_->Login().UnitNo = c.unit;
        PrepareDeclarationList(engine_, grid_, QDate(2024, 3, 15));
        const auto& t = engine_.Table("ClientDataSet1");
        int filled = 0;
        // Padding records have an empty name (xm). Counting non-empty names therefore counts the
        // persons actually printed.
        for (int r = 0; r < t.RecordCount(); ++r) filled += !t.Value(r, "xm").empty();
        EXPECT_EQ(filled, c.printed) << c.unit;
        EXPECT_EQ(engine_.SelectedReport(), c.report) << c.unit;
    }
    // The selected definition is the one that prints (the PDF carries its
    // title), and unit "6" keeps the dates whole.
    engine_.RenderPdf(Pdf("unit3.pdf"));
    EXPECT_EQ(test::PdfTitle(Pdf("unit3.pdf")), "企业职工基本养老保险参保人员增加申报表");
    EXPECT_NE(test::PdfText(Pdf("unit3.pdf")).find("（日期按申报原样填写）"), std::string::npos);
    main_->Login().UnitNo = "600200300";
    PrepareDeclarationList(engine_, grid_, QDate(2024, 3, 15));
    // Under unit 600200300, cbny and jlgzny keep the grid's text unchanged. Unit 100200300 printed
    // them reformatted in the first test.
    EXPECT_EQ(engine_.Table("ClientDataSet1").Value(0, "cbny"), "2024-03-01");
    EXPECT_EQ(engine_.Table("ClientDataSet1").Value(0, "jlgzny"), "199601");
}

TEST_F(PrintsTest, ALongNameIsCutWithoutSplittingACharacter) {
    Rows({"审核通过", "审核通过"});
    // Each of the nine characters takes two GBK bytes. Cutting to 16 bytes keeps eight of them.
    grid_.SetCells(Col("姓名"), 1, "欧阳娜娜娜娜娜娜娜");  // 18 GBK bytes into 16
    // One byte for "A" plus sixteen for the characters makes 17. A 16-byte cut would split the
    // eighth character, so it is dropped, leaving 15 bytes.
    grid_.SetCells(Col("姓名"), 2, "A欧阳娜娜娜娜娜娜");  // 17 bytes: a character may not be halved
    PrepareDeclarationList(engine_, grid_, QDate(2024, 3, 15));
    EXPECT_EQ(engine_.Table("ClientDataSet1").Value(0, "xm"), "欧阳娜娜娜娜娜娜");
    EXPECT_EQ(engine_.Table("ClientDataSet1").Value(1, "xm"), "A欧阳娜娜娜娜娜");
    engine_.RenderPdf(Pdf("cut.pdf"));
    const std::string text = test::PdfText(Pdf("cut.pdf"));
    EXPECT_NE(text.find("欧阳娜娜娜娜娜娜"), std::string::npos) << text;
    EXPECT_EQ(text.find("欧阳娜娜娜娜娜娜娜"), std::string::npos);
    EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos);  // no broken character
}

// Every data row becomes a record in ClientDataSet5, whatever its status.
TEST_F(PrintsTest, RegistrationFormsPrintEveryDataRow) {
    Rows({"未提交", "审核通过", "已提交未审核"});
    // 27 months split into 2 years and 3 months (baeaj0, baeaj0_1), which print as "2年3月". The 2.5
    // in the next column is not whole, so it leaves its field empty.
    grid_.SetCells(Col("建帐前累计缴费月数"), 1, "27");
    grid_.SetCells(Col("建帐前视同缴费月数"), 1, "2.5");
    grid_.SetCells(Col("用工形式"), 2, "城镇合同制职工");
    grid_.SetCells(Col("出生日期"), 1, "1990-01-01");
    // The current row is the second data row, yet the records still cover all three rows. The
    // current row only decides whether printing may start at all.
    grid_.SetRow(2);
    ASSERT_TRUE(PrepareRegistrationForms(engine_, grid_));
    const auto& t = engine_.Table("ClientDataSet5");
    ASSERT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(t.Value(0, "baeaj0"), "2");
    EXPECT_EQ(t.Value(0, "baeaj0_1"), "3");
    EXPECT_EQ(t.Value(0, "baeaj1"), "");  // not a whole number
    EXPECT_EQ(t.Value(0, "aac006"), "1990年01月");
    EXPECT_EQ(t.Value(0, "baeai6"), "1996年01月");
    // Only record 1, taken from grid row 2, has this 用工形式. So only record 1 gets the tick in
    // aac013_4.
    EXPECT_EQ(t.Value(1, "aac013_4"), "√");
    EXPECT_EQ(t.Value(0, "aac013_4"), "");
    EXPECT_EQ(engine_.SelectedReport(), "qyzgjbyldjbReport");
    main_->Login().UnitNo = "700200300";
    PrepareRegistrationForms(engine_, grid_);
    EXPECT_EQ(engine_.SelectedReport(), "qyzgjbyldjbReport7");

    // Through the button: the output options send it to a file.
    const std::string file = Pdf("forms.pdf");
    // This test helper makes the next output dialog choose a file. The PDF then has one page per
    // row, three in all.
    test::onNextPrintToFile(file);
    PrintRegistrationForms(grid_);
    EXPECT_EQ(test::PdfPageCount(file), 3);
    const std::string text = test::PdfText(file);
    for (const char* s : {"职工1", "职工3", "棠陵测试单位", "2024年03月15日", "27", "2年3月"})
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
}

TEST_F(PrintsTest, RegistrationFormsNeedACurrentDataRow) {
    test::ScriptedPrompter user;
    user.ExpectMessage(kSelectRecordToPrintText);
    // The blank row alone counts as no record, so the user is told and nothing is prepared.
    EXPECT_FALSE(PrepareRegistrationForms(engine_, grid_));  // only the blank row
    Rows({"审核通过"});
    // An ID made only of a space also counts as no record, even when its row is current.
    grid_.SetCells(Col("身份证号码"), 1, " ");
    grid_.SetRow(1);
    user.ExpectMessage(kSelectRecordToPrintText);
    PrintRegistrationForms(grid_);  // no output dialog comes
    EXPECT_EQ(user.Prompts().size(), 2u);
}

}  // namespace
}  // namespace pwmt
