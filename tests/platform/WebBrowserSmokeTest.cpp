// The QtWebEngine browser for real: a page from a local server, its title,
// the steering hook cancelling a link, a new window, a page closing itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QTimer>
#include <QWebEngineView>

#include "foundation/ui/DownloadFolder.h"
#include "platform/web/WebBrowser.h"
#include "support/FakeAgency.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

bool WaitFor(const std::function<bool()>& cond, int ms = 30000) {
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return cond();
}

Reply Page(const std::string& html) {
    Reply r;
    r.Body = html;
    r.ContentType = "text/html; charset=utf-8";
    return r;
}

TEST(EngineBrowser, LoadsSteersOpensWindowsAndCloses) {
    FakeAgency server;
    server.OnPath("/a.html", [](const RecordedRequest&) {
        return Page(
            "<html><head><title>页面甲</title></head><body>"
            "<script>function go(u){location.href=u;}</script></body></html>");
    });
    server.OnPath("/b.html", [](const RecordedRequest&) { return Page("<title>B</title>"); });
    const QString base = QString::fromStdString(server.BaseUrl());

    // A proxy set before the engine module loads is the application proxy once it is.
    SetBrowserProxy({"10.0.0.9", 3128, "clerk", "pw"});
    ASSERT_EQ(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);
    QWidget host;
    host.resize(400, 300);
    WebBrowser* browser = CreateEngineBrowser(&host);
    browser->resize(400, 300);
    host.show();
    const QNetworkProxy applied = QNetworkProxy::applicationProxy();
    EXPECT_EQ(applied.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(applied.hostName(), "10.0.0.9");
    EXPECT_EQ(applied.port(), 3128);
    EXPECT_EQ(applied.user(), "clerk");
    SetBrowserProxy({});  // these pages come straight from the local server
    EXPECT_EQ(QNetworkProxy::applicationProxy().type(), QNetworkProxy::NoProxy);

    QStringList seen;
    QList<bool> fromProgram;
    QObject::connect(browser, &WebBrowser::BeforeNavigate,
                     [&](const QString& url, bool program, bool* cancel) {
                         seen << url;
                         fromProgram << program;
                         if (url.contains("ModalName=")) *cancel = true;
                     });
    QString title;
    QObject::connect(browser, &WebBrowser::TitleChange, [&](const QString& t) { title = t; });
    int completed = 0;
    QObject::connect(browser, &WebBrowser::DocumentComplete, [&](const QString&) { ++completed; });

    browser->Navigate(base + "/a.html");
    ASSERT_TRUE(WaitFor([&] { return completed > 0 && title == "页面甲"; }));
    EXPECT_EQ(browser->LocationUrl(), base + "/a.html");
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_TRUE(fromProgram.first());

    // Its print dialog proposes the page's title as the PDF in the download
    // folder, not a file in the working folder.
    QString proposed;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        if (auto* file = dialog->findChild<QLineEdit*>("filename")) proposed = file->text();
        dialog->reject();
        answer.stop();
    });
    answer.start(20);
    browser->Print();
    EXPECT_EQ(proposed.toStdString(), InDownloadFolder("页面甲.pdf"));

    // A page navigation the hook cancels goes nowhere.
    auto* view = browser->findChild<QWebEngineView*>();
    ASSERT_NE(view, nullptr);
    view->page()->runJavaScript("go('" + base + "/b.html?ModalName=SheBao')");
    ASSERT_TRUE(WaitFor([&] { return seen.last().contains("ModalName=SheBao"); }));
    EXPECT_FALSE(fromProgram.last());
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(browser->LocationUrl(), base + "/a.html");

    // A new window opens in the browser the handler gives.
    WebBrowser* opened = nullptr;
    QObject::connect(browser, &WebBrowser::NewWindow, [&](WebBrowser** target) {
        opened = CreateEngineBrowser(&host);
        *target = opened;
    });
    view->page()->runJavaScript("window.open('" + base + "/b.html', '_blank')");
    ASSERT_TRUE(WaitFor([&] { return opened && opened->LocationUrl() == base + "/b.html"; }));

    // A window opened by script may close itself.
    bool closing = false;
    QObject::connect(opened, &WebBrowser::WindowClosing, [&] { closing = true; });
    auto* openedView = opened->findChild<QWebEngineView*>();
    openedView->page()->runJavaScript("window.close()");
    EXPECT_TRUE(WaitFor([&] { return closing; }));
}

// The program gives its tabs the request layer's proxy, set again whenever the
// settings change; the module makes it the application proxy. The engine (here already
// running without a proxy, as after a change of the settings) polls the
// application proxy as it resolves requests: a change reaches it within a
// page or two.
TEST(EngineBrowser, PagesGoThroughTheApplicationProxy) {
    FakeAgency proxy;
    proxy.OnPath("http://portal.invalid/p.html", [](const RecordedRequest&) {
        return Page("<html><head><title>经代理</title></head><body>p</body></html>");
    });
    SetBrowserProxy({"127.0.0.1", proxy.Port(), "", ""});
    ASSERT_EQ(QNetworkProxy::applicationProxy().port(), proxy.Port());

    QWidget host;
    host.resize(400, 300);
    WebBrowser* browser = CreateEngineBrowser(&host);
    browser->resize(400, 300);
    host.show();
    QString title;
    QObject::connect(browser, &WebBrowser::TitleChange, [&](const QString& t) { title = t; });
    int completed = 0;
    QObject::connect(browser, &WebBrowser::DocumentComplete, [&](const QString&) { ++completed; });
    for (int attempt = 0; attempt < 3 && title != "经代理"; ++attempt) {
        const int before = completed;
        browser->Navigate("http://portal.invalid/p.html");
        WaitFor([&] { return completed > before; });
    }
    EXPECT_EQ(title, "经代理");
    bool sawPage = false;
    for (const RecordedRequest& r : proxy.Requests())
        sawPage = sawPage || r.Path == "http://portal.invalid/p.html";
    EXPECT_TRUE(sawPage);
    SetBrowserProxy({});
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
