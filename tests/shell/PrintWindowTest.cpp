// The print window: its addresses per kind, the sealed-file lookup, the
// buttons and the page closing the window.
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "foundation/UnitLog.h"
#include "shell/LoginFixture.h"
#include "shell/Unit_Print.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// The settings endpoint ends in /sbsb/DelphiXmlChannel, and base is the same address cut after
// /sbsb/, which every expected print address starts with. The unit number and name hold a space, &
// and =, so each address shows its encoding.
class PrintWindow : public LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        base = agency.BaseUrl() + "/sbsb/";
        home.WriteSettings(base + "DelphiXmlChannel");
        main->Login().UnitNo = "100 200";
        main->Login().UnitName = "A&B 公司=甲";
    }
    // The request endpoint here carries the channel part the page base is cut at.
    void EdcReply(Reply reply) {
        // Every request to the channel path gets this same reply, whatever its action.
        agency.OnPath("/sbsb/DelphiXmlChannel", [reply](const RecordedRequest&) { return reply; });
    }
    // Make installs the window as Form_Print and sets its kind and year; showing the page or
    // running exec is left to each test.
    TForm_Print* Make(const std::string& kind, const std::string& year) {
        auto* w = new TForm_Print(main);
        Form_Print = w;
        w->PrintKind = kind;
        w->PrintYear = year;
        return w;
    }
    // Gives the window's browser as the FakeBrowser whose Navigated list and Prints, PageSetups
    // and SavesAs counts the tests check.
    FakeBrowser* Browser(TForm_Print* w) { return static_cast<FakeBrowser*>(w->WebBrowser1()); }
    std::string base;
    FakeBrowsers browsers;
};

// Each kind builds its own address on base. jsx2 carries dwmc, sbbm and nd, and qrx adds beginDate
// and endDate. lnjfDetail carries the identity number, person number and name, and any other kind
// opens base alone.
TEST_F(PrintWindow, AddressesCarryEveryValuePercentEncodedAsGbk) {
    const std::string name = "A%26B%20%B9%AB%CB%BE%3D%BC%D7";  // GBK of "A&B 公司=甲"
    struct Case {
        const char* kind;
        std::string address;
        const char* caption;
    };
    // For qrx, BreakdownPickerYear 2024 gives beginDate 202401 and endDate 202412, while nd stays
    // 2025 from PrintYear.
    const Case cases[] = {
        {"jsx2", base + "sbjsxprint2.jsp?dwmc=" + name + "&sbbm=100%20200&nd=2025", "打印"},
        {"qrx",
         base + "sbqrxprint.jsp?dwmc=" + name +
             "&sbbm=100%20200&nd=2025&beginDate=202401&endDate=202412",
         "打印"},
        {"lnjfDetail", base + "lnjfDetail.jsp?sbh=11010119900101123X&idd=P%26001&name=%D5%C5%C8%FD",
         "个人历年缴费明细表"},
        {"other", base, "打印"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TForm_Print* w = Make(c.kind, "2025");
        w->BreakdownPickerYear = "2024";
        w->DetailIdentityNo = "11010119900101123X";
        w->DetailPersonNo = "P&001";
        w->DetailName = "张三";
        w->ShowPrintPage(c.kind);
        EXPECT_EQ(Browser(w)->Navigated, QStringList{QString::fromStdString(c.address)});
        EXPECT_EQ(w->windowTitle(), c.caption);
        EXPECT_FALSE(w->Panel1()->isHidden());
        delete w;
    }
    // Letters, digits and -_.~ stay as they are; space, /, ?, #, & and = become %XX.
    EXPECT_EQ(PercentEncodeGbk("a-_.~Z9 /?#&="), "a-_.~Z9%20%2F%3F%23%26%3D");
}

// For jffj the window first asks GET_EDC_FILE_PATH with the unit number and year, then opens
// showJffj.jsp with the returned path GBK-encoded as filename.
TEST_F(PrintWindow, TheSealedDocumentIsLookedUpFirst) {
    EdcReply(XmlReply({{"EDC_FILE_PATH", {{"EDC_FILE_PATH", "edc/2025 分解&1.pdf"}}}}));
    TForm_Print* w = Make("jffj", "2025");
    w->ShowPrintPage("jffj");
    const auto request = agency.LastRequest();
    EXPECT_EQ(request.Action, "GET_EDC_FILE_PATH");
    EXPECT_EQ(request.Fields().at("UNIT_NO"), "100 200");
    EXPECT_EQ(request.Fields().at("YEAR"), "2025");
    EXPECT_EQ(Browser(w)->Navigated,
              QStringList{QString::fromStdString(
                  base + "showJffj.jsp?filename=edc%2F2025%20%B7%D6%BD%E2%261.pdf")});
    // No print buttons for this kind; 退出 stays.
    EXPECT_TRUE(w->BitBtn1()->isHidden());
    EXPECT_TRUE(w->BitBtn2()->isHidden());
    EXPECT_TRUE(w->BitBtn4()->isHidden());
    EXPECT_FALSE(w->BitBtn3()->isHidden());
    EXPECT_FALSE(w->Panel1()->isHidden());
    EXPECT_EQ(w->windowTitle(), "个人账户记账分解盖章信息");
    delete w;

    // No table: the page opens with an empty name.
    EdcReply(XmlReply({}));
    w = Make("jffj", "2025");
    w->ShowPrintPage("jffj");
    EXPECT_EQ(Browser(w)->Navigated,
              QStringList{QString::fromStdString(base + "showJffj.jsp?filename=")});
    delete w;

    // An empty path: the user is told and nothing is shown.
    EdcReply(XmlReply({{"EDC_FILE_PATH", {{"YEAR", "2025"}}}}));  // the table without a path
    // The expectation is set before Make, since the prompt comes during ShowPrintPage.
    user.ExpectMessage("盖章文件不存在,请确认是否使用盖章申报！");
    w = Make("jffj", "2025");
    w->ShowPrintPage("jffj");
    EXPECT_TRUE(Browser(w)->Navigated.isEmpty());
    delete w;
}

// A failure reply raises EASCException carrying the server's message and code. Nothing is opened,
// and the log gets a line naming the window and the GET_EDC_FILE_PATH action.
TEST_F(PrintWindow, AServerFailureIsLoggedAndRaised) {
    Reply failure;
    failure.Body = XmlFailure("4001", "盖章服务不可用");
    EdcReply(failure);
    TForm_Print* w = Make("jffj", "2025");
    try {
        w->ShowPrintPage("jffj");
        FAIL() << "no exception";
    } catch (const EASCException& e) {
        EXPECT_EQ(e.Message(), "盖章服务不可用");
        EXPECT_EQ(e.Code(), "4001");
    }
    EXPECT_TRUE(Browser(w)->Navigated.isEmpty());
    const std::string log = ReadFileBytes(TUtilLog::LogFile());
    EXPECT_NE(log.find("TForm_Print TForm_Print.GET_EDC_FILE_PATH"), std::string::npos) << log;
    delete w;
}

// Everything in the modal callback runs while exec shows the window. The three buttons trigger
// print, page setup and save as once each, and a page asking to close ends exec and frees the
// window.
TEST_F(PrintWindow, ButtonsDriveTheBrowserAndAClosingPageClosesTheWindow) {
    TForm_Print* w = Make("jsx2", "2025");
    QPointer<TForm_Print> guard(w);
    onNextModal([&](QWidget* m) {
        ASSERT_EQ(m, w);
        EXPECT_TRUE(w->isMaximized());
        EXPECT_EQ(Browser(w)->Navigated.size(), 1);  // the show opened the page
        w->BitBtn1()->click();
        w->BitBtn4()->click();
        w->BitBtn2()->click();
        EXPECT_EQ(Browser(w)->Prints, 1);
        EXPECT_EQ(Browser(w)->PageSetups, 1);
        EXPECT_EQ(Browser(w)->SavesAs, 1);
        Browser(w)->PageCloses();
    });
    w->exec();
    // Posted deferred deletes are run here so the QPointer check sees whether the window is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    // Freeing the window also clears Form_Print.
    EXPECT_EQ(Form_Print, nullptr);

    w = Make("qrx", "2025");
    guard = w;
    // 退出 alone also closes and frees the window.
    onNextModal([&](QWidget*) { w->BitBtn3()->click(); });
    w->exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

// The sealed-file view can always be left: Escape and 退出 close it; when
// there is nothing to show (a failed or empty path request) the user is told
// and the window closes by itself.
TEST_F(PrintWindow, TheSealedFileViewAlwaysCloses) {
    EdcReply(XmlReply({{"EDC_FILE_PATH", {{"EDC_FILE_PATH", "edc/1.pdf"}}}}));
    // For each way out, the window must end exec and be freed.
    for (const char* how : {"escape", "button"}) {
        SCOPED_TRACE(how);
        TForm_Print* w = Make("jffj", "2025");
        QPointer<TForm_Print> guard(w);
        onNextModal([&](QWidget* m) {
            ASSERT_EQ(m, w);
            EXPECT_EQ(Browser(w)->Navigated.size(), 1);
            if (std::string(how) == "button") {
                ASSERT_TRUE(w->BitBtn3()->isVisible());
                w->BitBtn3()->click();
                return;
            }
            // The page has the focus, as after a click into it.
            w->WebBrowser1()->setFocus();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // Escape goes to the browser widget rather than the dialog, so the window must catch
            // it with focus inside the page.
            QApplication::sendEvent(w->WebBrowser1(), &press);
        });
        w->exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull());
    }

    Reply failure;
    failure.Body = XmlFailure("4001", "盖章服务不可用");
    struct Case {
        const char* what;
        Reply reply;
        const char* told;
    } cases[] = {
        {"server failure", failure, "盖章服务不可用"},
        {"no sealed file", XmlReply({{"EDC_FILE_PATH", {{"YEAR", "2025"}}}}),
         "盖章文件不存在,请确认是否使用盖章申报！"},
    };
    // In these cases no one presses anything: the message is shown and the window closes on its
    // own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EdcReply(c.reply);
        user.ExpectMessage(c.told);
        TForm_Print* w = Make("jffj", "2025");
        QPointer<TForm_Print> guard(w);
        // No one presses anything: exec returns because the window closes.
        QTimer::singleShot(5000, w, [w] {
            ADD_FAILURE() << "the window stayed open";
            w->reject();
        });
        w->exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull());
    }
}

// The window opens maximised on its screen, also where no window manager
// maximises it (it takes the screen's available area itself).
TEST_F(PrintWindow, OpensMaximisedOnTheScreen) {
    // Before exec the window already carries the maximised state and the screen's available
    // geometry.
    TForm_Print* w = Make("jsx2", "2025");
    QScreen* screen = w->screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(w->geometry(), screen->availableGeometry());
    QRect shown;
    bool maximised = false;
    onNextModal([&](QWidget* modal) {
        shown = modal->geometry();
        maximised = modal->isMaximized();
        static_cast<TForm_Print*>(modal)->BitBtn3()->click();
    });
    w->exec();
    EXPECT_TRUE(maximised);
    EXPECT_EQ(shown.size(), screen->availableGeometry().size());
}

// The page takes the window's height but for the button row.
TEST_F(PrintWindow, ThePageTakesTheWindowButTheButtonRow) {
    for (const char* kind : {"jsx2", "jffj"}) {
        SCOPED_TRACE(kind);
        if (std::string(kind) == "jffj")
            EdcReply(XmlReply({{"EDC_FILE_PATH", {{"EDC_FILE_PATH", "edc/a.pdf"}}}}));
        TForm_Print* w = Make(kind, "2025");
        int page = 0, buttons = 0, height = 0;
        onNextModal([&](QWidget* modal) {
            auto* print = static_cast<TForm_Print*>(modal);
            height = print->height();
            page = print->WebBrowser1()->height();
            buttons = print->Panel1()->isVisible() ? print->Panel1()->height() : 0;
            print->BitBtn3()->click();
        });
        w->exec();
        EXPECT_GT(height, 0);
        // The page plus the button row fills the window to within 2 pixels. A hidden Panel1 counts
        // as 0, and the row is at most 60 pixels high.
        EXPECT_GE(page + buttons, height - 2);
        EXPECT_LE(buttons, 60);
    }
}

}  // namespace
