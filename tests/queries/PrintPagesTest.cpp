// The pages the query windows open in the print window: the person's
// yearly contributions, the two breakdown letters (or the server's wording
// outside the area) and the sealed breakdown file of an approved year.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include "agency/QueryData.h"
#include "queries/QueryFixture.h"
#include "queries/Unit_JFFJ_JSX.h"
#include "queries/Unit_JSXPrint.h"
#include "queries/Unit_QueryYLPayment.h"
#include "shell/Unit_Print.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// Fixture for the print-page tests. Each test works from y0, the first year of
// agency::ContributionYears(). The server clock is set to 5 March of y0 + 1, and under that clock
// the breakdown window is expected to offer y0. The sealed-file test looks for y0 - 2 in the
// results grid.
class PrintPages : public QueryWindowTest {
protected:
    void SetUp() override {
        QueryWindowTest::SetUp();
        y0 = agency::ContributionYears()[0];
        // The server clock is fixed rather than taken from the machine, so that the years in the
        // print window and in the page addresses follow from y0 alone.
        Login().ServerDateTime = QDateTime(QDate(y0 + 1, 3, 5), QTime(10, 0));
    }
    // Runs click; returns the print window's kind, year and the page asked
    // for, as the window had them while it was up.
    struct Shown {
        std::string Kind, Year, Address;
    };
    // Registers the handler before calling click, because click only returns once the modal print
    // window has been closed. The fields must be copied while the window is still up. Address is
    // the last address navigated by the most recently made fake browser. It stays empty when no
    // browser was made or that browser navigated nowhere.
    Shown Print(const std::function<void()>& click) {
        Shown shown;
        onNextModal([&](QWidget* m) {
            if (auto* p = qobject_cast<TForm_Print*>(m)) {
                shown.Kind = p->PrintKind;
                shown.Year = p->PrintYear;
                // Guards against an empty browser list, a null last entry and a browser that never
                // navigated, so that Address is simply left empty in those cases.
                if (!browsers.made.empty() && browsers.made.back() &&
                    !browsers.made.back()->Navigated.isEmpty())
                    shown.Address = browsers.made.back()->Navigated.back().toStdString();
            }
            // Any modal is closed, print window or not, so the modal loop ends and click returns
            // instead of blocking the test.
            m->close();
        });
        click();
        return shown;
    }
    // Records every browser the print window creates, together with the addresses each one was
    // sent to. Print reads the last of these.
    FakeBrowsers browsers;
    int y0 = 0;
};

// 查询 runs first so that the window holds the person; the 历年缴费 page address then carries the
// queried ID as sbh, the person's idd and an empty name.
TEST_F(PrintPages, ThePersonsYearlyContributions) {
    ASSERT_TRUE(Navigate("养老缴费查询"));
    TForm_QueryYLPayment* w = Form_QueryYLPayment;
    Child<QLineEdit>(w, "EdtIdd")->setText("11010119900307651X");
    Child<QDateEdit>(w, "DateTimePicker1")->setDate(QDate(y0, 1, 1));
    Child<QDateEdit>(w, "DateTimePicker2")->setDate(QDate(y0, 1, 1));
    // Without this query the window would have no person for btn_lnjf to print.
    w->BitBtn_Query()->click();
    const Shown s = Print([&] { Child<QPushButton>(w, "btn_lnjf")->click(); });
    EXPECT_EQ(s.Kind, "lnjfDetail");
    EXPECT_NE(s.Address.find("lnjfDetail.jsp?sbh=11010119900307651X&idd=1002003000001&name="),
              std::string::npos)
        << s.Address;
}

// First, in the default area, both letter buttons answer with the server's wording and do not
// print. Then update.ini is written with AreaCode=100 and the window is opened again. This time
// BitBtn3 shows the jsx2 letter for y0 and BitBtn4 shows the qrx letter covering months 01 to 12
// of y0.
TEST_F(PrintPages, LettersInsideAndOutsideTheArea) {
    ASSERT_TRUE(Navigate("个人账户记账分解"));
    TForm_JFFJ_JSX* w = Form_JFFJ_JSX;
    // Each expected message is queued before its click, because the message box is modal and is
    // answered during the click.
    user.ExpectMessage("需要社保审批后方可打印，请点击'查看审核结果'按钮！");
    Child<QPushButton>(w, "BitBtn3")->click();
    user.ExpectMessage("无需打印确认函，详情请点击'查看审核结果'按钮！");
    Child<QPushButton>(w, "BitBtn4")->click();
    w->close();
    // Flushing the deferred delete frees the closed window, so the next Navigate builds a new one
    // after update.ini has been written.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // ExcelURL points at the fake agency's /sbsb/ path, so the letter pages are addressed to the
    // recorded server.
    home.Write("Sys/update.ini",
               "[Download]\r\nExcelURL=" + agency.BaseUrl() + "/sbsb/\r\nAreaCode=100\r\n");
    ASSERT_TRUE(Navigate("个人账户记账分解"));
    w = Form_JFFJ_JSX;
    const std::string year = std::to_string(y0);
    Shown s = Print([&] { Child<QPushButton>(w, "BitBtn3")->click(); });
    EXPECT_EQ(s.Kind, "jsx2");
    EXPECT_EQ(s.Year, year);
    EXPECT_NE(s.Address.find("sbjsxprint2.jsp?"), std::string::npos) << s.Address;
    s = Print([&] { Child<QPushButton>(w, "BitBtn4")->click(); });
    EXPECT_EQ(s.Kind, "qrx");
    // The qrx page spans the whole of y0: beginDate is y0 followed by 01 and endDate is y0
    // followed by 12.
    EXPECT_NE(s.Address.find("&beginDate=" + year + "01&endDate=" + year + "12"), std::string::npos)
        << s.Address;
}

// The results window is itself modal, so the print window opens inside its handler. Print installs
// a second handler for that nested modal. viewed becomes true only if that nested window showed
// jffj for y0 - 2.
TEST_F(PrintPages, TheSealedFileOfAnApprovedYear) {
    ASSERT_TRUE(Navigate("个人账户记账分解"));
    bool viewed = false;
    onNextModal([&](QWidget* m) {
        if (auto* r = qobject_cast<TForm_JSXPrint*>(m)) {
            // Row 0 is the header. The loop selects the row whose column 4 holds y0 - 2, and if
            // several match, the last one is kept.
            for (int row = 1; row < r->Grid()->RowCount(); ++row)
                if (r->Grid()->Cells(4, row) == std::to_string(y0 - 2)) r->Grid()->SetRow(row);
            const Shown s = Print([&] { r->BitBtn3Click(); });
            viewed = s.Kind == "jffj" && s.Year == std::to_string(y0 - 2);
        }
        m->close();
    });
    // BitBtn2 opens the results window, and the handler above runs while it is up.
    Child<QPushButton>(Form_JFFJ_JSX, "BitBtn2")->click();
    EXPECT_TRUE(viewed);
    ASSERT_FALSE(RequestsOf("GET_EDC_FILE_PATH").empty());
    // Viewing the file first asks the server for its path, with YEAR set to the selected row's
    // year.
    EXPECT_EQ(RequestsOf("GET_EDC_FILE_PATH").back().Fields().at("YEAR"), std::to_string(y0 - 2));
}

}  // namespace
