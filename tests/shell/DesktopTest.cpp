// The desktop of browser tabs on scripted browsers: tabs, captions and the
// steering of the client by the pages.
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolTip>

#include "shell/KeyPinDialog.h"
#include "shell/LoginFixture.h"
#include "shell/MdiChild.h"
#include "shell/Unit_Desktop.h"
#include "support/qt/MainWindowTestAccess.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// Every test starts with the home page open on the desktop, because SetUp calls OpenHome.
class Desktop : public LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        OpenHome();
    }
    void TearDown() override { LoginFixture::TearDown(); }
    // Tests that call Reset call this again to bring the desktop back; both steps ASSERT, so a
    // failed switch stops the test at once.
    void OpenHome() {
        MainWindowTestAccess::SkipFirstShow(*main);
        main->show();
        ASSERT_TRUE(main->SwitchBusiness("HttpShouye", "ToolButton15", "首页", false));
        ASSERT_NE(Form_Desktop, nullptr);
    }
    // Looks up an address in the update settings by its key.
    std::string Ini(const char* key) { return UpdateIni(key); }
    // The cast holds only while tabs are built as FakeBrowser.
    FakeBrowser* Tab(int i) { return static_cast<FakeBrowser*>(Form_Desktop->TabBrowser(i)); }
    QTabWidget* Tabs() { return Form_Desktop->PageControl1(); }
    // waitUntil with a condition that is never true runs the event loop for the full 30 of its
    // budget so that queued work runs. Deferred deletes are then sent so closed tabs and windows
    // are really gone before the checks.
    void Settle() {
        waitUntil([] { return false; }, 30);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    DesktopCatcher desktop;  // what would open in the desktop's browser
    FakeBrowsers browsers;
};

// The first tab is named TS0 and navigated once, to HttpShouye. Its caption is that address
// shortened by AddressCaption, and the print menu is enabled.
TEST_F(Desktop, TheHomeSwitchOpensTheHomePageInTheFirstTab) {
    EXPECT_EQ(Form_Desktop->windowTitle(), "首页");
    ASSERT_EQ(Tabs()->count(), 1);
    EXPECT_EQ(Form_Desktop->TabName(0), "TS0");
    EXPECT_EQ(Tab(0)->Navigated, QStringList{QString::fromStdString(Ini("HttpShouye"))});
    EXPECT_EQ(Form_Desktop->LastUrl, Ini("HttpShouye"));
    EXPECT_EQ(Form_Desktop->TabHint(0).toStdString(), Ini("HttpShouye"));
    EXPECT_EQ(Tabs()->tabText(0),
              TForm_Desktop::AddressCaption(QString::fromStdString(Ini("HttpShouye"))));
    EXPECT_TRUE(main->findChild<QAction*>("N_Print")->isEnabled());
    EXPECT_EQ(CurrentBusiness, "首页");
    EXPECT_EQ(main->ImageIndex("ToolButton15"), 17);
}

// A page going to the agency's address with a ModalName word switches the business. The button,
// caption and CurrentUrl follow the word, and the word's own address is loaded into the first tab.
TEST_F(Desktop, PagesSteerTheClientThroughServiceWords) {
    struct Case {
        const char* suffix;   // after the agency's address
        const char* button;   // CurrentButton afterwards
        const char* caption;  // desktop caption afterwards
        std::string url;      // CurrentUrl afterwards
    };
    const std::string gssy = Ini("HttpGSSY");
    // For GSSY, a fragment becomes the query ("#q=1" gives "?q=1" even with type=dw); otherwise
    // the remaining parameters follow "?", and nothing remaining leaves a bare "?". YL=1 keeps
    // ToolButton15 with the desktop caption.
    const Case cases[] = {
        {"/p?ModalName=Guosui", "ToolButton5", "国税服务", Ini("HttpGuosui")},
        {"/p?ModalName=Disui", "ToolButton7", "地税服务", Ini("HttpDisui")},
        {"/p?ModalName=Zhifu", "ToolButton9", "网上支付", Ini("HttpZhifu")},
        {"/p?ModalName=Zhengshu", "ToolButton11", "证书服务", Ini("HttpZhengshu")},
        {"/p?ModalName=Youju", "ToolButton13", "企业电子邮局", Ini("HttpYouju")},
        {"/p?ModalName=GSSY&type=dw#q=1", "ToolButton2", "工伤生育申报", gssy + "?q=1"},
        {"/p?ModalName=GSSY&type=dw", "ToolButton2", "工伤生育申报", gssy + "?type=dw"},
        {"/p?ModalName=GSSY", "ToolButton2", "工伤生育申报", gssy + "?"},
        {"/p?ModalName=GSSY&YL=1", "ToolButton15", "系统桌面", gssy + "?YL=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        // Reset and OpenHome give each case a fresh home tab.
        Reset();
        OpenHome();
        const QString url = QString::fromStdString(agency.BaseUrl()) + c.suffix;
        // true means the client took the link over; false lets the page load it.
        EXPECT_TRUE(Tab(0)->PageNavigates(url));
        EXPECT_EQ(Form_Desktop->LastUrl, url.toStdString());
        // The switch is not done by the time PageNavigates returns, so the test waits for
        // CurrentUrl.
        ASSERT_TRUE(waitUntil([&] { return main->CurrentUrl == c.url; }));
        Settle();
        EXPECT_EQ(main->CurrentButton, c.button);
        ASSERT_NE(Form_Desktop, nullptr);
        EXPECT_EQ(Form_Desktop->windowTitle(), c.caption);
        EXPECT_EQ(Tab(0)->Navigated.value(0).toStdString(), c.url);
        EXPECT_EQ(main->StatusPanel(1)->text(), "系统现在处于登录状态  ");
    }
}

// The Gongshang word hands its address to the outside browser. The button, the caption and the
// hidden loading panel stay as they were.
TEST_F(Desktop, TheIndustryPortalOpensOutsideAndChangesNothing) {
    EXPECT_TRUE(
        Tab(0)->PageNavigates(QString::fromStdString(agency.BaseUrl()) + "/x?ModalName=Gongshang"));
    ASSERT_TRUE(waitUntil([&] { return !desktop.Addresses.empty(); }));
    EXPECT_EQ(desktop.Addresses, std::vector<std::string>{Ini("HttpGongshang")});
    EXPECT_EQ(main->CurrentButton, "ToolButton15");
    EXPECT_EQ(Form_Desktop->windowTitle(), "首页");
    EXPECT_FALSE(main->Panel1()->isVisibleTo(main));

    // A desktop without a browser: the clerk is given the address instead of
    // nothing happening.
    desktop.Starts = false;
    user.ExpectMessage(std::string(kNoBrowser) + Ini("HttpGongshang"));
    EXPECT_TRUE(
        Tab(0)->PageNavigates(QString::fromStdString(agency.BaseUrl()) + "/x?ModalName=Gongshang"));
    // The start is still attempted, so Addresses grows to 2, and the clerk is shown the address.
    ASSERT_TRUE(waitUntil([&] { return desktop.Addresses.size() == 2; }));
    ASSERT_FALSE(user.Prompts().empty());
    EXPECT_EQ(user.Prompts().back().Text, std::string(kNoBrowser) + Ini("HttpGongshang"));
    EXPECT_EQ(main->CurrentButton, "ToolButton15");
}

// With SheBao and Guosui both given, the key login runs first and the switch lands on ToolButton1.
// The tab goes to HttpSheBao, and the clicked link is never loaded.
TEST_F(Desktop, ThePensionWordRunsTheKeyLoginFirstAndIsNotFollowed) {
    const QString url = QString::fromStdString(agency.BaseUrl()) +
                        "/sbsb/index.jsp?ModalName=SheBao&ModalName=Guosui";
    EXPECT_TRUE(Tab(0)->PageNavigates(url));
    ASSERT_TRUE(waitUntil([&] { return main->CurrentButton == "ToolButton1"; }));
    EXPECT_EQ(main->Login().CaLoggedIn, "1");
    EXPECT_EQ(key->Calls.front(), "OpenKeyForLogin");
    EXPECT_EQ(Form_Desktop->windowTitle(), "社保服务");
    EXPECT_EQ(main->NavigationWidth(), 183);
    EXPECT_EQ(Tab(0)->Navigated.last().toStdString(), Ini("HttpSheBao"));
    EXPECT_FALSE(Tab(0)->Navigated.contains(url));  // the link itself was not followed
    EXPECT_EQ(Tab(0)->Location.toStdString(), Ini("HttpSheBao"));

    // A failed login opens nothing.
    Reset();
    OpenHome();
    // The key fails to open, so the page stays home and the navigation stays at width 0.
    key->OpenResult = false;
    EXPECT_TRUE(Tab(0)->PageNavigates(url));
    Settle();
    EXPECT_EQ(main->CurrentButton, "ToolButton15");
    EXPECT_EQ(main->NavigationWidth(), 0);
}

// A page at another site cannot steer: PageNavigates returns false, no login or key call happens
// and the button stays home.
TEST_F(Desktop, OnlyTrustedPagesSteer) {
    Tab(0)->Location = "http://portal.example.net/page";
    EXPECT_FALSE(Tab(0)->PageNavigates("http://portal.example.net/x?ModalName=SheBao"));
    EXPECT_FALSE(Tab(0)->PageNavigates("http://portal.example.net/x?ModalName=Guosui"));
    Settle();
    EXPECT_EQ(main->Login().CaLoggedIn, "0");
    EXPECT_TRUE(key->Calls.empty());
    EXPECT_EQ(main->CurrentButton, "ToolButton15");
    // An ordinary navigation goes ahead and shows the page-loading panel.
    Tab(0)->Location = QString::fromStdString(Ini("HttpShouye"));
    // Set to 40 so that the reset to 0 by the navigation shows.
    main->ProgressBar1()->setValue(40);
    EXPECT_FALSE(Tab(0)->PageNavigates(QString::fromStdString(agency.BaseUrl()) + "/other.html"));
    EXPECT_TRUE(main->Panel1()->isVisibleTo(main));
    EXPECT_EQ(main->ProgressBar1()->value(), 0);
    // PageLoaded hides the loading panel again.
    Tab(0)->PageLoaded();
    EXPECT_FALSE(main->Panel1()->isVisibleTo(main));
}

TEST_F(Desktop, CaptionsAreCutByDisplayWidthOnCharacterBoundaries) {
    EXPECT_EQ(TForm_Desktop::AddressCaption("http://a.b"), "http://a.b");
    EXPECT_EQ(TForm_Desktop::AddressCaption("http://a.bc"), "http://a.b...");
    EXPECT_EQ(TForm_Desktop::AddressCaption("http://中文"), "http://中...");
    EXPECT_EQ(TForm_Desktop::TitleCaption("一二三四五六七八九十甲乙丙丁戊"),
              "一二三四五六七八九十...");
    EXPECT_EQ(TForm_Desktop::TitleCaption("abcde"), "abcde" + QString(30, ' '));
    EXPECT_EQ(TForm_Desktop::TitleCaption("中文"), "中文" + QString(32, ' '));
    EXPECT_EQ(TForm_Desktop::TitleCaption("0123456789012345678中"), "0123456789012345678中...");

    // The tab caption is the padded title ("社保首页" is 8 columns, giving 24 spaces), and the hints
    // join title and location with "\r\n".
    Tab(0)->Location = "http://127.0.0.1/a";
    Tab(0)->PageTitle("社保首页");
    EXPECT_EQ(Tabs()->tabText(0), "社保首页" + QString(24, ' '));
    EXPECT_EQ(Form_Desktop->TabHint(0), "社保首页\r\nhttp://127.0.0.1/a");
    EXPECT_EQ(Form_Desktop->PageHint(), "社保首页\r\nhttp://127.0.0.1/a");
    // The title is shown as "about:blank" alone, padded by (20-11)*2 = 18 spaces.
    Tab(0)->PageTitle("About:Blank page");
    EXPECT_EQ(Tabs()->tabText(0), "about:blank" + QString(18, ' '));
}

// Closing the only tab leaves a placeholder, Blank1, that the next navigation replaces instead of
// adding to. All names draw on one counter: TS0, Blank1, then TS2, with the counter at 3.
TEST_F(Desktop, ClosingTheLastTabLeavesABlankTabThatTheNextAddressReplaces) {
    Form_Desktop->CloseTabByButton(0);
    Settle();
    ASSERT_EQ(Tabs()->count(), 1);
    EXPECT_EQ(Form_Desktop->TabName(0), "Blank1");
    Tab(0)->PageLoaded();
    EXPECT_EQ(Tabs()->tabText(0), "about:blank");
    EXPECT_EQ(Form_Desktop->PageHint(), "about:blank");

    Form_Desktop->WebBrowser1Navigate("http://127.0.0.1/next");
    Settle();
    ASSERT_EQ(Tabs()->count(), 1);
    EXPECT_EQ(Form_Desktop->TabName(0), "TS2");
    EXPECT_EQ(Form_Desktop->TabCounter(), 3);
}

// FormShow adds no tab while LastUrl is set. A mouse release on the tab bar clears it, after which
// FormShow opens a second tab and selects it.
TEST_F(Desktop, FormShowReopensOnlyAfterLastUrlIsCleared) {
    Form_Desktop->FormShow();
    EXPECT_EQ(Tabs()->count(), 1);
    // A mouse release on a tab clears LastUrl.
    QTabBar* bar = Tabs()->tabBar();
    const QPointF at = bar->tabRect(0).center();
    QMouseEvent release(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
    EXPECT_EQ(Form_Desktop->LastUrl, "");
    Form_Desktop->FormShow();
    EXPECT_EQ(Tabs()->count(), 2);
    EXPECT_EQ(Tabs()->currentIndex(), 1);
}

// A page closing itself deletes its tab and browser, clears LastUrl and hides the loading panel.
// The last tab closing itself leaves a Blank placeholder instead.
TEST_F(Desktop, APageClosingItselfClosesItsTab) {
    Form_Desktop->WebBrowser1Navigate("http://127.0.0.1/second");
    ASSERT_EQ(Tabs()->count(), 2);
    QPointer<FakeBrowser> second = Tab(1);
    // Shown first so that its hiding can be seen.
    main->Panel1()->show();
    second->PageCloses();
    Settle();
    EXPECT_TRUE(second.isNull());
    ASSERT_EQ(Tabs()->count(), 1);
    EXPECT_EQ(Form_Desktop->TabName(0), "TS0");
    EXPECT_EQ(Form_Desktop->LastUrl, "");
    EXPECT_FALSE(main->Panel1()->isVisibleTo(main));

    Tab(0)->PageCloses();
    Settle();
    ASSERT_EQ(Tabs()->count(), 1);
    EXPECT_TRUE(Form_Desktop->TabName(0).startsWith("Blank"));
}

// A page opening a window gets a new about:blank tab, made current, whose page can steer like the
// opener's (Disui leads to ToolButton7).
TEST_F(Desktop, NewWindowsOpenAsTabsAndKeepTheirOpenersStanding) {
    Tab(0)->Location = QString::fromStdString(Ini("HttpShouye"));
    FakeBrowser* opened = Tab(0)->PageOpensWindow();
    ASSERT_NE(opened, nullptr);
    ASSERT_EQ(Tabs()->count(), 2);
    EXPECT_EQ(Tabs()->tabText(1), "about:blank");
    EXPECT_EQ(Tabs()->currentIndex(), 1);
    EXPECT_TRUE(
        opened->PageNavigates(QString::fromStdString(agency.BaseUrl()) + "/p?ModalName=Disui"));
    ASSERT_TRUE(waitUntil([&] { return main->CurrentButton == "ToolButton7"; }));
}

// Answering no keeps both tabs and makes tab 0 current. Answering yes closes it and leaves the
// second tab, TS1.
TEST_F(Desktop, DoubleClickAsksBeforeClosingATab) {
    Form_Desktop->WebBrowser1Navigate("http://127.0.0.1/second");
    const QString hint = Form_Desktop->TabHint(0);
    user.ExpectQuestion(false, "是否要关闭【" + hint.toStdString() + "】?");
    Form_Desktop->TabDoubleClick(0);
    EXPECT_EQ(Tabs()->count(), 2);
    EXPECT_EQ(Tabs()->currentIndex(), 0);
    user.ExpectQuestion(true);
    Form_Desktop->TabDoubleClick(0);
    Settle();
    ASSERT_EQ(Tabs()->count(), 1);
    EXPECT_EQ(Form_Desktop->TabName(0), "TS1");
}

TEST_F(Desktop, ClosingTheDesktopDisablesTheBrowserMenus) {
    // The QPointer shows whether the desktop was deleted rather than only hidden.
    QPointer<TForm_Desktop> desktop = Form_Desktop.data();
    main->MdiArea()->closeAllSubWindows();
    Settle();
    EXPECT_TRUE(desktop.isNull());
    EXPECT_EQ(Form_Desktop, nullptr);
    EXPECT_FALSE(main->findChild<QAction*>("N_SaveAs")->isEnabled());
    EXPECT_FALSE(main->findChild<QAction*>("N_Refresh")->isEnabled());
}

// Business windows opened, stacked and closed over the desktop do not make
// it fetch its page again.
TEST_F(Desktop, FollowingThePensionLinkThenOpeningWindowsKeepsOneTab) {
    const QString url =
        QString::fromStdString(agency.BaseUrl()) + "/sbsb/index.jsp?ModalName=SheBao";
    EXPECT_TRUE(Tab(0)->PageNavigates(url));
    ASSERT_TRUE(waitUntil([&] { return main->CurrentButton == "ToolButton1"; }));
    Settle();
    ASSERT_EQ(Tabs()->count(), 1);
    QPointer<TMdiChildWindow> list = new TMdiChildWindow();
    list->setWindowTitle("list");
    ShowMdiChild(list);
    QPointer<TMdiChildWindow> submit = new TMdiChildWindow();
    submit->setWindowTitle("submit");
    ShowMdiChild(submit);
    Settle();
    submit->close();
    list->close();
    Settle();
    EXPECT_EQ(Tabs()->count(), 1);
    const QString pension = QString::fromStdString(Ini("HttpSheBao"));
    EXPECT_EQ(Tab(0)->Navigated.count(pension), 1);
    // The switch back to the pension service still reloads the first tab.
    user.ExpectQuestion(true);
    main->ToolButton1Click();
    Settle();
    EXPECT_EQ(Tabs()->count(), 1);
    EXPECT_EQ(Tab(0)->Navigated.count(pension), 2);
}

// A closed window hands the front to the window that was active before it,
// not to the first one opened.
TEST_F(Desktop, ClosingAWindowBringsBackTheOneActiveBeforeIt) {
    main->activateWindow();
    // The main window must be active before the MDI area tracks its active child windows.
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == main; }));
    QMdiArea* area = main->MdiArea();
    QPointer<TMdiChildWindow> list = new TMdiChildWindow();
    list->setWindowTitle("list");
    ShowMdiChild(list);
    QPointer<TMdiChildWindow> other = new TMdiChildWindow();
    other->setWindowTitle("other");
    ShowMdiChild(other);
    // list is made active again, so it is the window active just before submit.
    area->setActiveSubWindow(list);
    QPointer<TMdiChildWindow> submit = new TMdiChildWindow();
    submit->setWindowTitle("submit");
    ShowMdiChild(submit);
    ASSERT_EQ(area->activeSubWindow(), submit.data());
    submit->close();
    Settle();
    EXPECT_EQ(area->activeSubWindow(), list.data());
    // The window brought back is maximized.
    EXPECT_TRUE(list->isMaximized());
    list->close();
    Settle();
    // Then other, and last the desktop's own child window.
    EXPECT_EQ(area->activeSubWindow(), other.data());
    other->close();
    Settle();
    ASSERT_NE(area->activeSubWindow(), nullptr);
    EXPECT_EQ(area->activeSubWindow()->widget(), Form_Desktop.data());
}

// Restored, the desktop keeps most of the window area instead of the size
// of its empty tabs; the page-loading bar never covers the tab strip.
TEST_F(Desktop, RestoredItKeepsItsRoomAndTheLoadingBarLeavesTheTabsFree) {
    // Checked at two window sizes, since the layout depends on the width.
    for (const QSize size : {QSize(1024, 768), QSize(1366, 768)}) {
        SCOPED_TRACE(size.width());
        main->setWindowState(Qt::WindowNoState);
        main->resize(size);
        Settle();
        main->Panel1()->show();
        Settle();
        const QTabBar* tabs = Tabs()->tabBar();
        // The rectangles are mapped into the main window's coordinates so that widgets with
        // different parents can be compared.
        const QRect tabStrip(tabs->mapTo(main, QPoint(0, 0)), tabs->size());
        const QRect loading(main->Panel1()->mapTo(main, QPoint(0, 0)), main->Panel1()->size());
        EXPECT_FALSE(loading.intersects(tabStrip));
        const QRect area(main->MdiArea()->mapTo(main, QPoint(0, 0)), main->MdiArea()->size());
        EXPECT_TRUE(area.contains(loading));
        main->Panel1()->hide();
    }
    // Closed and made again by the next switch, as at start-up.
    main->MdiArea()->closeAllSubWindows();
    Settle();
    // After all child windows close, the switch makes the desktop again, maximized as at start-up.
    ASSERT_TRUE(main->SwitchBusiness("HttpShouye", "ToolButton15", "首页", false));
    auto* sub = qobject_cast<QMdiSubWindow*>(Form_Desktop->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->isMaximized());
    sub->showNormal();
    Settle();
    const QSize area = main->MdiArea()->viewport()->size();
    // Restored, it keeps at least min(640, half the viewport width) by min(400, half the viewport
    // height).
    EXPECT_GE(sub->width(), std::min(640, area.width() / 2));
    EXPECT_GE(sub->height(), std::min(400, area.height() / 2));
}

// A link whose answer is a file (the template download) leaves no empty tab.
TEST_F(Desktop, ADownloadInANewTabClosesThatTab) {
    // The title marks tab 0 as showing a page, so the later download must not close it.
    Tab(0)->PageTitle("首页");
    const QString file = QString::fromStdString(agency.BaseUrl()) + "/download/template.xls";
    Form_Desktop->WebBrowser1Navigate(file);
    ASSERT_EQ(Tabs()->count(), 2);
    // The new tab has shown no page, so a finished download closes it and the first tab is current
    // again.
    emit Tab(1)->DownloadComplete();
    Settle();
    ASSERT_EQ(Tabs()->count(), 1);
    EXPECT_EQ(Form_Desktop->TabName(0), "TS0");
    EXPECT_EQ(Tabs()->currentIndex(), 0);

    // A tab that shows a page keeps it when a link on it downloads a file.
    Form_Desktop->WebBrowser1Navigate("http://127.0.0.1/page.html");
    Tab(1)->PageTitle("页面");
    // This tab has a title, so it stays open after the download.
    emit Tab(1)->DownloadComplete();
    Settle();
    EXPECT_EQ(Tabs()->count(), 2);

    // The only tab gone to a download leaves the blank placeholder.
    Form_Desktop->CloseTabByButton(1);
    Form_Desktop->CloseTabByButton(0);
    Settle();
    Form_Desktop->WebBrowser1Navigate(file);
    Settle();
    ASSERT_EQ(Tabs()->count(), 1);
    emit Tab(0)->DownloadComplete();
    Settle();
    ASSERT_EQ(Tabs()->count(), 1);
    // The only tab cannot go, so it is replaced by the Blank placeholder.
    EXPECT_TRUE(Form_Desktop->TabName(0).startsWith("Blank"));
}

}  // namespace

namespace {
// What a tool tip shows when the widget is asked for it at pos: the text a
// reader sees (pictures would show as U+FFFC), line breaks as "\n".
QString ShownTip(QWidget* widget, QPoint pos) {
    // Hidden first, so that a tip left over from earlier cannot count.
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &help);
    // A missing tip gives readable text that fails the comparison.
    if (!QToolTip::isVisible()) return QStringLiteral("(no tip)");
    // The tip's HTML is rendered through QTextDocument, so the comparison uses what a reader sees:
    // mark-up shown as text survives, while real tags would vanish or turn into pictures.
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    QString text = shown.toPlainText();
    // QTextDocument reports breaks as line or paragraph separators.
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    QToolTip::hideText();
    return text;
}
}  // namespace

// A server's or a page's text holding mark-up shows as it is, never as a
// picture, a heading or a link: in the status panel of the unit's name (at
// the height of one line), in the PIN dialog, and in the tips of the
// panels and of the tabs.
TEST_F(Desktop, ServerTextShowsAsItIsInLabelsAndTips) {
    const QString markup = QStringLiteral(
        "<img src=\"file:///usr/share/icons/hicolor/48x48/apps/x.png\"><h1>x</h1><a href=x>a</a>");
    // This guards that a label in automatic format would take the text as rich text, so the
    // plain-text checks mean something.
    ASSERT_TRUE(Qt::mightBeRichText(markup));
    agency.OnAction("LOGIN_BY_CA_KEY", LoginReply("SUCCESS", "100200300", markup.toStdString()));
    // The bar height is taken before the login, so a unit name with mark-up must not make the
    // status bar taller.
    const int barHeight = main->statusBar()->sizeHint().height();
    ASSERT_TRUE(main->LoginByCaKey());

    QString pinText;
    // The PIN dialog is modal. Its label is read only in plain-text format, and otherwise
    // "(guessed)" makes the comparison fail.
    onNextModal([&](QWidget* dialog) {
        if (auto* label = dialog->findChild<QLabel*>()) {
            pinText = label->textFormat() == Qt::PlainText ? label->text() : "(guessed)";
        }
        dialog->close();
    });
    PinBuffer pin;
    AskKeyPin(markup.toStdString(), pin);

    struct Label {
        const char* where;
        QLabel* label;
        QString shown;
    } labels[] = {
        {"the unit's name", main->StatusPanel(5), markup + " "},
        {"the unit's number", main->StatusPanel(3), "100200300 "},
    };
    for (const Label& l : labels) {
        SCOPED_TRACE(l.where);
        EXPECT_EQ(l.label->text(), l.shown);
        EXPECT_EQ(l.label->textFormat(), Qt::PlainText);
        // A one-line label in the same font gives the height to match.
        QLabel oneLine(QStringLiteral("x"));
        oneLine.setFont(l.label->font());
        EXPECT_EQ(l.label->sizeHint().height(), oneLine.sizeHint().height());
    }
    EXPECT_EQ(main->statusBar()->sizeHint().height(), barHeight);
    EXPECT_EQ(pinText, "请输入USB Key（" + markup + "）的口令：");

    // Tips: a panel too narrow for its text, a tab and the tab control.
    QLabel* panel = main->StatusPanel(5);
    // Narrowed to 20 pixels so the text no longer fits and the panel shows a tip.
    panel->resize(20, panel->height());
    Tab(0)->Location = "http://127.0.0.1/a";
    Tab(0)->PageTitle(markup);
    QTabBar* bar = Tabs()->tabBar();
    struct Tip {
        const char* where;
        QWidget* widget;
        QPoint pos;
        QString shown;
    } tips[] = {
        {"status panel", panel, {5, 5}, markup + " "},
        {"tab", bar, bar->tabRect(0).center(), markup + "\nhttp://127.0.0.1/a"},
        {"tab control", Tabs(), {5, Tabs()->height() - 5}, markup + "\nhttp://127.0.0.1/a"},
    };
    for (const Tip& t : tips) {
        SCOPED_TRACE(t.where);
        EXPECT_EQ(ShownTip(t.widget, t.pos), t.shown);
    }
    // The hints keep their text for the code that reads them.
    EXPECT_EQ(Form_Desktop->TabHint(0), markup + "\r\nhttp://127.0.0.1/a");
}
