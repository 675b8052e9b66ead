// A browser tab on an X display that offers no OpenGL (as some remote
// desktops): the page is drawn in software, the window around it is painted
// and flushed to the screen, and the rest of the window keeps working. Run on
// a virtual X display with Qt's GL integration off (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>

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

// What the X server shows at the widget's centre.
QColor OnScreen(QWidget* w) {
    const QPoint centre = w->mapToGlobal(w->rect().center());
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    return shot.pixelColor(centre);
}

bool Near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 &&
           std::abs(a.blue() - b.blue()) < 8;
}

TEST(BrowserWithoutOpenGL, TabIsPaintedAndTheWindowGoesOn) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "runs on a virtual X display";
    FakeAgency server;
    server.OnPath("/home.html", [](const RecordedRequest&) {
        Reply r;
        r.Body =
            "<html><head><title>首页</title></head>"
            "<body style='background:#1e90ff'>首页</body></html>";
        r.ContentType = "text/html; charset=utf-8";
        return r;
    });

    // The main window's make-up: an MDI area with the desktop's tabs and a list.
    QMainWindow main;
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    auto* tabs = new QTabWidget;
    auto* page = new QWidget;
    tabs->addTab(page, "首页");
    WebBrowser* browser = CreateEngineBrowser(page);
    auto* desktop = area->addSubWindow(tabs);
    main.resize(900, 700);
    main.show();
    desktop->showMaximized();
    browser->resize(page->size());
    EXPECT_EQ(CurrentBrowserDrawing(), BrowserDrawing::Software);

    QString title;
    QObject::connect(browser, &WebBrowser::TitleChange, [&](const QString& t) { title = t; });
    browser->Navigate(QString::fromStdString(server.BaseUrl()) + "/home.html");
    ASSERT_TRUE(WaitFor([&] { return title == "首页"; }));
    // The page's colour reaches the screen: painted and flushed without OpenGL.
    EXPECT_TRUE(WaitFor([&] { return Near(OnScreen(browser), QColor("#1e90ff")); }))
        << OnScreen(browser).name().toStdString();

    // A list window over the desktop, scrolled and repainted.
    QStandardItemModel model(500, 8);
    for (int r = 0; r < 500; ++r)
        for (int c = 0; c < 8; ++c)
            model.setItem(r, c, new QStandardItem(QString("行%1列%2").arg(r).arg(c)));
    auto* list = new QTableView;
    list->setModel(&model);
    auto* listWindow = area->addSubWindow(list);
    listWindow->showMaximized();
    for (int i = 0; i < 5; ++i) {
        list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        list->viewport()->repaint();
        QApplication::processEvents();
    }
    EXPECT_GT(list->verticalScrollBar()->value(), 0);
    // Back to the tab: it is painted again.
    area->setActiveSubWindow(desktop);
    desktop->showMaximized();
    EXPECT_TRUE(WaitFor([&] { return Near(OnScreen(browser), QColor("#1e90ff")); }))
        << OnScreen(browser).name().toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
