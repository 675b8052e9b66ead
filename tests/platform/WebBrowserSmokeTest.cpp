// The QtWebEngine browser for real: a page from a local server, its title,
// the steering hook cancelling a link, a new window, a page closing itself,
// prints to PDF, and a page whose process has gone.
#include <gtest/gtest.h>
#include <signal.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "foundation/Prompter.h"
#include "foundation/ui/DownloadFolder.h"
#include "platform/report/PdfText.h"
#include "platform/web/WebBrowser.h"
#include "support/FakeAgency.h"
#include "support/FileSizeLimit.h"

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

// A browser filling a shown host of 600 x 400, the page at url loaded; null
// when the page did not load.
WebBrowser* LoadedBrowser(QWidget& host, const std::string& url) {
    host.resize(600, 400);
    WebBrowser* browser = CreateEngineBrowser(&host);
    browser->resize(600, 400);
    host.show();
    bool loaded = false;
    QObject listening;
    QObject::connect(browser, &WebBrowser::DocumentComplete, &listening, [&] { loaded = true; });
    browser->Navigate(QString::fromStdString(url));
    return WaitFor([&] { return loaded; }) ? browser : nullptr;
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

// Answers the next print dialog with a print to the given PDF file.
class PrintToFile : public QObject {
public:
    explicit PrintToFile(const QString& file) : file_(file) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            timer_.stop();
            auto* name = dialog->findChild<QLineEdit*>("filename");
            if (!name) {
                dialog->reject();
                return;
            }
            name->setText(file_);
            answered = true;
            dialog->accept();
        });
        timer_.start(20);
    }
    bool answered = false;

private:
    QString file_;
    QTimer timer_;
};

struct PrintCase {
    const char* name;
    bool fromPage;     // the page's own print button rather than the menu
    bool closeAtOnce;  // the browser is closed as soon as the print is asked for
};

class EnginePrint : public ::testing::TestWithParam<PrintCase> {};

// A printed page is a PDF of the page's text, not a picture of it.
TEST_P(EnginePrint, PdfHoldsThePagesWords) {
    FakeAgency server;
    server.OnPath("/detail.html", [](const RecordedRequest&) {
        return Page(
            "<html><head><title>个人历年缴费明细表</title></head><body>"
            "<h1>个人历年缴费明细表</h1><p>姓名 张三 缴费基数 3000.00 Annual statement</p>"
            "<button id=p onclick='window.print()'>打印</button></body></html>");
    });
    QWidget host;
    WebBrowser* browser = LoadedBrowser(host, server.BaseUrl() + "/detail.html");
    ASSERT_NE(browser, nullptr);

    QTemporaryDir dir;
    const QString pdf = dir.filePath("明细.pdf");
    PrintToFile answer(pdf);
    bool finished = false;
    QObject::connect(browser->findChild<QWebEngineView*>()->page(),
                     &QWebEnginePage::pdfPrintingFinished, &host, [&] { finished = true; });
    if (GetParam().fromPage) {
        browser->findChild<QWebEngineView*>()->page()->runJavaScript(
            "document.getElementById('p').click()");
        ASSERT_TRUE(WaitFor([&] { return answer.answered; }));
    } else {
        browser->Print();
        ASSERT_TRUE(answer.answered);
    }
    if (GetParam().closeAtOnce) {
        // The window goes while the file is still being written.
        delete browser;
        ASSERT_TRUE(WaitFor([&] { return QFileInfo(pdf).size() > 0; }));
        WaitFor([] { return false; }, 500);
    } else {
        ASSERT_TRUE(WaitFor([&] { return finished; }));
    }
    const std::string text = PdfReadingText(pdf.toStdString());
    EXPECT_NE(text.find("个人历年缴费明细表"), std::string::npos) << text;
    EXPECT_NE(text.find("张三"), std::string::npos) << text;
    EXPECT_NE(text.find("3000.00"), std::string::npos) << text;
    EXPECT_NE(text.find("Annual statement"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Commands, EnginePrint,
                         ::testing::Values(PrintCase{"Menu", false, false},
                                           PrintCase{"MenuThenClose", false, true},
                                           PrintCase{"PageButton", true, false}),
                         [](const ::testing::TestParamInfo<PrintCase>& info) {
                             return std::string(info.param.name);
                         });

// Keeps the messages the program shows; answers nothing else.
class MessageRecorder : public Prompter {
public:
    void Message(PromptIcon, const std::string&, const std::string& text) override {
        Messages.push_back(text);
    }
    bool Question(const std::string&, const std::string&) override { return false; }
    std::optional<std::string> SaveFileName(const std::string&, const std::string&,
                                            const std::string& proposed,
                                            const std::string&) override {
        Proposed.push_back(proposed);
        return SaveAnswer;
    }
    std::optional<std::string> OpenFileName(const std::string&, const std::string&,
                                            const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> FolderName(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    void SetBusyCursor(bool) override {}
    std::vector<std::string> Messages;
    std::vector<std::string> Proposed;
    std::optional<std::string> SaveAnswer;
};

// A page printed to a PDF file over an earlier one on a disk that fills up:
// the earlier file stays, nothing is left beside it, and the clerk is told
// by the file's name; with room again the page replaces it whole.
TEST(EngineBrowser, APagePrintedToAFullDiskKeepsTheEarlierFile) {
    FakeAgency server;
    server.OnPath("/detail.html", [](const RecordedRequest&) {
        return Page(
            "<html><head><title>缴费明细</title></head><body><h1>缴费明细</h1>"
            "<p>姓名 张三 缴费基数 3000.00</p></body></html>");
    });
    QWidget host;
    WebBrowser* browser = LoadedBrowser(host, server.BaseUrl() + "/detail.html");
    ASSERT_NE(browser, nullptr);
    MessageRecorder user;
    SetPrompter(&user);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("明细.pdf");
    const std::string earlier = "the earlier statement";
    {
        QFile out(pdf);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(earlier.data(), static_cast<qint64>(earlier.size()));
    }
    {
        PrintToFile answer(pdf);
        test::ScopedFileSizeLimit full(1024);
        browser->Print();
        ASSERT_TRUE(answer.answered);
        EXPECT_TRUE(WaitFor([&] { return !user.Messages.empty(); }));
    }
    ASSERT_EQ(user.Messages.size(), 1u);
    EXPECT_NE(user.Messages[0].find("文件“" + pdf.toStdString() + "”没有保存："), std::string::npos)
        << user.Messages[0];
    EXPECT_NE(user.Messages[0].find("原来的文件保持不变。"), std::string::npos) << user.Messages[0];
    QFile kept(pdf);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll().toStdString(), earlier);
    kept.close();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"明细.pdf"});

    {
        PrintToFile answer(pdf);
        browser->Print();
        ASSERT_TRUE(answer.answered);
        ASSERT_TRUE(
            WaitFor([&] { return QFileInfo(pdf).size() > static_cast<qint64>(earlier.size()); }));
    }
    EXPECT_NE(PdfReadingText(pdf.toStdString()).find("张三"), std::string::npos);
    EXPECT_EQ(user.Messages.size(), 1u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"明细.pdf"});
    SetPrompter(nullptr);
}

// A template fetched from a page: the name the server gives (here with a
// right-to-left override that would show "模板hs.xls") is proposed without
// its format characters, and the file is saved where the clerk says.
TEST(EngineBrowser, ADownloadFromAPageIsProposedUnderACleanName) {
    FakeAgency server;
    const std::string body(64 * 1024, 'x');
    server.OnPath("/page.html", [](const RecordedRequest&) {
        return Page(
            "<html><head><title>模板</title></head><body>"
            "<a id=t href='/yl_downfile.jsp?t=pl&n=zy'>模板</a></body></html>");
    });
    server.OnPath("/yl_downfile.jsp", [&](const RecordedRequest&) {
        Reply r;
        r.Body = body;
        r.ContentType = "application/vnd.ms-excel";
        r.Headers.push_back({"Content-Disposition",
                             "attachment; filename*=UTF-8''%E6%A8%A1%E6%9D%BF%E2%80%AEslx.sh"});
        return r;
    });
    QWidget host;
    WebBrowser* browser = LoadedBrowser(host, server.BaseUrl() + "/page.html");
    ASSERT_NE(browser, nullptr);
    MessageRecorder user;
    SetPrompter(&user);
    QTemporaryDir dir;
    const std::string target = dir.filePath("模板.xls").toStdString();
    user.SaveAnswer = target;
    int completed = 0;
    QObject::connect(browser, &WebBrowser::DownloadComplete, [&] { ++completed; });
    browser->findChild<QWebEngineView*>()->page()->runJavaScript(
        "document.getElementById('t').click()");
    EXPECT_TRUE(WaitFor([&] { return completed > 0; }));
    ASSERT_EQ(user.Proposed.size(), 1u);
    EXPECT_EQ(user.Proposed[0], "模板slx.sh");
    EXPECT_TRUE(user.Messages.empty());
    EXPECT_EQ(QFileInfo(QString::fromStdString(target)).size(), static_cast<qint64>(body.size()));
    SetPrompter(nullptr);
}

// The page's print preview opens with its whole toolbar in view: no button
// (the print button is the last) hidden behind the toolbar's "»".
TEST(EngineBrowser, ThePreviewShowsEveryButtonOfItsToolbar) {
    FakeAgency server;
    server.OnPath("/p.html", [](const RecordedRequest&) {
        return Page("<html><head><title>盖章文件查询</title></head><body>列表</body></html>");
    });
    QWidget host;
    WebBrowser* browser = LoadedBrowser(host, server.BaseUrl() + "/p.html");
    ASSERT_NE(browser, nullptr);

    QSize shown, needed;
    std::vector<std::string> hidden;
    bool extension = true;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        look.stop();
        QApplication::processEvents();
        auto* bar = dialog->findChild<QToolBar*>();
        ASSERT_NE(bar, nullptr);
        shown = dialog->size();
        needed = bar->sizeHint();
        for (QAction* a : bar->actions())
            if (!a->isSeparator() && a->isVisible()) {
                QWidget* w = bar->widgetForAction(a);
                if (!w || !w->isVisible()) hidden.push_back(a->text().toStdString());
            }
        auto* more = bar->findChild<QToolButton*>("qt_toolbar_ext_button");
        extension = more && more->isVisible();
        dialog->reject();
    });
    look.start(20);
    browser->PrintPreview();
    EXPECT_FALSE(extension);
    EXPECT_TRUE(hidden.empty()) << hidden.front();
    EXPECT_GE(shown.width(), needed.width());
}

TEST(BrowserDrawing, SoftwareRenderersAreKnownByName) {
    struct Case {
        const char* renderer;
        bool software;
    };
    for (const Case& c :
         {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true}, Case{"softpipe", true},
          Case{"Software Rasterizer", true}, Case{"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
          Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
          Case{"NVIDIA GeForce GTX 1650/PCIe/SSE2", false},
          Case{"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49)", false},
          Case{"virgl", false}})
        EXPECT_EQ(IsSoftwareRenderer(c.renderer), c.software) << c.renderer;
}

// A page whose process dies leaves a tab that says so; the next page shows.
TEST(EngineBrowser, SaysSoWhenThePagesProcessIsGone) {
    FakeAgency server;
    server.OnPath("/a.html", [](const RecordedRequest&) { return Page("<title>甲</title>"); });
    QWidget host;
    host.resize(400, 300);
    WebBrowser* browser = CreateEngineBrowser(&host);
    browser->resize(400, 300);
    host.show();
    QString title;
    QObject::connect(browser, &WebBrowser::TitleChange, [&](const QString& t) { title = t; });
    const QString page = QString::fromStdString(server.BaseUrl()) + "/a.html";
    browser->Navigate(page);
    ASSERT_TRUE(WaitFor([&] { return title == "甲"; }));
    auto* view = browser->findChild<QWebEngineView*>();
    auto* notice = browser->findChild<QLabel*>("PageNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());

    const qint64 pid = view->page()->renderProcessPid();
    ASSERT_GT(pid, 0);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    ASSERT_TRUE(WaitFor([&] { return notice->isVisible(); }));
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(notice->text().startsWith("网页无法显示")) << notice->text().toStdString();

    bool loaded = false;
    QObject::connect(browser, &WebBrowser::DocumentComplete, [&] { loaded = true; });
    browser->Navigate(page);
    ASSERT_TRUE(WaitFor([&] { return loaded; }));
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(notice->isVisible());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
