// The notice window: the bracket mark-up rendered safely, plain messages as
// text, links into the desktop, the right-click filter.
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>

#include "shell/LoginFixture.h"
#include "shell/Unit_Desktop.h"
#include "shell/Unit_ErrorMessage.h"
#include "support/qt/MainWindowTestAccess.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// Built on LoginFixture so the notice has a main window as its parent.
class NoticeWindow : public LoginFixture {
protected:
    // Shows the notice and returns what the window shows (plain text, HTML).
    std::pair<QString, QString> Show(const std::string& notice, bool plain = false) {
        // Registered in Form_ErrorMessage, which must be null again once the window is freed.
        auto* w = new TForm_ErrorMessage(main);
        Form_ErrorMessage = w;
        if (plain)
            w->SetPlainMessage(notice);
        else
            w->NoticeText = notice;
        std::pair<QString, QString> shown;
        // Runs while exec is running, so shown, captured by reference, is filled before Show
        // returns; closing through BitBtn1 ends exec.
        onNextModal([&](QWidget* m) {
            auto* n = static_cast<TForm_ErrorMessage*>(m);
            shown = {n->WebBrowser1()->toPlainText(), n->WebBrowser1()->toHtml()};
            EXPECT_EQ(n->windowTitle(), "友情提示");
            EXPECT_EQ(n->size(), QSize(362, 206));
            n->BitBtn1()->click();
        });
        w->exec();
        // Deferred deletes are run so the closed window is freed before the global is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Form_ErrorMessage, nullptr);  // forgotten and freed
        return shown;
    }
};

TEST_F(NoticeWindow, TheMarkupRendersOnlyLineBreaksAndWebLinks) {
    struct Case {
        std::string notice;
        QString text;
        bool link;
    };
    // Only http and https links become anchors, and the javascript link keeps its text without
    // one. Script and img tags are dropped, leaving their inner text. A lone [ becomes < and shows
    // as text.
    const Case cases[] = {
        {"第一行[br]第二行", "第一行\n第二行", false},
        {"a[BR/]b", "a\nb", false},
        {"#lt;b#gt; #amp; #20013;", "<b> & &20013;", false},  // "#" cannot start a numeric entity
        {"[a href=\"http://127.0.0.1/t.xls\"]模板[/a]下载", "模板下载", true},
        {"[a href='https://x.example/a?b=1#c']x[/a]", "x", true},
        {"[a href=\"javascript:alert(1)\"]x[/a]", "x", false},
        {"[script]alert(1)[/script][img src=x onerror=alert(2)]y", "alert(1)y", false},
        {"1 [ 2", "1 < 2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        const auto [text, html] = Show(c.notice);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(html.contains("<a "), c.link);
        EXPECT_FALSE(html.contains("<script", Qt::CaseInsensitive));
        EXPECT_FALSE(html.contains("<img", Qt::CaseInsensitive));
    }
    // The raw rewrite turns [ into <, ] into > and # into &, so [a]#x; gives <a>&x;. What survives
    // is decided only when it is rendered.
    EXPECT_EQ(RewriteNoticeMarkup("[a]#x;"), "<a>&x;");
}

TEST_F(NoticeWindow, APlainMessageShowsExactlyAsItStands) {
    // Tags, an entity, [br] and #lt; are all shown literally, none rewritten.
    const std::string message = "失败：<b>&amp; [br] #lt; ]";
    EXPECT_EQ(Show(message, true).first, QString::fromStdString(message));
}

TEST_F(NoticeWindow, ALinkOpensInANewDesktopTab) {
    FakeBrowsers browsers;
    MainWindowTestAccess::SkipFirstShow(*main);
    main->show();
    auto* w = new TForm_ErrorMessage(main);
    w->NoticeText = "[a href=\"http://127.0.0.1/doc\"]说明[/a]";
    w->show();
    // The signal is emitted directly; the link opens one desktop tab whose hint is the URL.
    emit w->WebBrowser1()->anchorClicked(QUrl("http://127.0.0.1/doc"));
    ASSERT_NE(Form_Desktop, nullptr);
    ASSERT_EQ(Form_Desktop->PageControl1()->count(), 1);
    EXPECT_EQ(Form_Desktop->TabHint(0), "http://127.0.0.1/doc");
    // A file URL opens no tab.
    emit w->WebBrowser1()->anchorClicked(QUrl("file:///etc/passwd"));
    EXPECT_EQ(Form_Desktop->PageControl1()->count(), 1);
    w->close();
}

// The template link opens behind the window the user is in, and each press
// answers once: Enter after the link answers 确定 instead of downloading
// the template a second time.
TEST_F(NoticeWindow, ALinkLeavesTheUserWhereHeWasAndEnterThenCloses) {
    FakeBrowsers browsers;
    MainWindowTestAccess::SkipFirstShow(*main);
    main->show();
    // The list window the clerk came from, in front.
    QMdiSubWindow* list = main->MdiArea()->addSubWindow(new QWidget);
    list->show();
    main->MdiArea()->setActiveSubWindow(list);
    auto* w = new TForm_ErrorMessage(main);
    // Turns null when the notice is freed.
    QPointer<TForm_ErrorMessage> guard(w);
    w->NoticeText =
        "[br][a href=\"http://127.0.0.1/sbsb/yl_downfile.jsp?t=pl&&n=zyb\" ]批量增员表下载[/a]";
    w->show();
    QApplication::processEvents();
    // Press and release are sent straight to the target and events are processed, so both handlers
    // have run before the next check.
    auto key = [](QWidget* target, int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
        QApplication::processEvents();
    };
    // To the link and Enter, as a keyboard user opens it.
    w->WebBrowser1()->setFocus();
    // Tab moves to the link inside the browser, and Return opens it.
    key(w->WebBrowser1(), Qt::Key_Tab);
    key(w->WebBrowser1(), Qt::Key_Return);
    ASSERT_NE(Form_Desktop, nullptr);
    EXPECT_EQ(Form_Desktop->PageControl1()->count(), 1);
    EXPECT_EQ(main->MdiArea()->activeSubWindow(), list);  // not the portal tab
    ASSERT_FALSE(guard.isNull());
    EXPECT_TRUE(w->isVisible());
    // The next Enter goes where the focus now is: 确定.
    QWidget* focus = w->focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus, w->BitBtn1());
    key(focus, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The guard is null after deferred deletes: 确定 closed and freed the notice.
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(Form_Desktop->PageControl1()->count(), 1);  // no second download
    EXPECT_EQ(main->MdiArea()->activeSubWindow(), list);
}

TEST_F(NoticeWindow, AfterTheFirstNoticeRightClicksInBrowsersAreSwallowed) {
    FakeBrowsers browsers;
    QWidget host;
    WebBrowser* browser = CreateWebBrowser(&host);
    auto* page = new QWidget(browser);
    struct Counter : QObject {
        int presses = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonPress) ++presses;
            // Returning false lets the press go on to the widget.
            return false;
        }
    } counter;
    page->installEventFilter(&counter);
    auto press = [&](Qt::MouseButton b) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), b, b, Qt::NoModifier);
        QApplication::sendEvent(page, &e);
    };
    // The filter is global and stays once installed; when an earlier test already installed it,
    // this check is skipped.
    if (!BrowserRightClickFilterInstalled()) {
        press(Qt::RightButton);
        EXPECT_EQ(counter.presses, 1);
    }
    // Showing a notice installs the filter.
    Show("x");
    EXPECT_TRUE(BrowserRightClickFilterInstalled());
    const int before = counter.presses;
    // A right press is swallowed before it reaches the page; a left press still gets through.
    press(Qt::RightButton);
    EXPECT_EQ(counter.presses, before);
    press(Qt::LeftButton);
    EXPECT_EQ(counter.presses, before + 1);
    // Widgets outside browsers keep their right clicks.
    QWidget other;
    other.installEventFilter(&counter);
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::RightButton,
                  Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&other, &e);
    EXPECT_EQ(counter.presses, before + 2);
}

}  // namespace
