// One side of the main-window bench, run as a fresh process on an X display:
// a list of ROWS rows x 68 columns in the list windows' grid, scrolled 30
// pages and queried again, either
//   mainwindow_list tab ROWS    in the program's main window, as a list window
//                               over the desktop whose home-page tab shows a page
//   mainwindow_list bare ROWS   in a bare window holding only the grid.
// Prints the CPU time of the scroll and of the re-query (every thread of the
// process, where a software OpenGL renderer would draw too).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/ui/AdvStringGrid.h"
#include "foundation/ui/GridHelpers.h"
#include "foundation/ui/UnitUtilForm.h"
#include "grid/GridBenchData.h"
#include "grid/GridProbe.h"
#include "platform/web/WebBrowser.h"
#include "shell/MainUnitPWMT.h"
#include "shell/Unit_Desktop.h"
#include "support/qt/MainWindowTestAccess.h"

using namespace pwmt;
using namespace pwmt::gridbench;

namespace {

constexpr int kPages = 30;

// As the reply filler does: clear, size, then every cell in order.
void Fill(AdvStringGrid* grid, Source& source, int rows) {
    TUtilForm::ResetGrid(grid);
    const int first = grid->FixedRows();
    grid->SetRowCount(first + rows);
    {
        AdvStringGrid::BulkUpdate bulk(grid);
        for (int r = 0; r < rows; ++r)
            for (int c = 1; c < kCols; ++c) {
                const std::string& text = source.Cell(r, c);
                if (!text.empty()) grid->PutNewCell(c, first + r, text);
            }
    }
    grid->SetRow(first);
}

// Both sides show the grid at one size, so a page holds as many rows on each.
constexpr int kGridWidth = 1180, kGridHeight = 640;

AdvStringGrid* MakeGrid() {
    auto* grid = new AdvStringGrid;
    grid->setFixedSize(kGridWidth, kGridHeight);
    SetGridTitles(grid, Titles());
    grid->SetFixedCols(2);
    grid->SetRowCount(2);
    return grid;
}

bool WaitFor(const std::function<bool()>& cond, int ms) {
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return cond();
}

const char* DrawingName() {
    switch (CurrentBrowserDrawing()) {
        case BrowserDrawing::OpenGL: return "opengl";
        case BrowserDrawing::Software: return "software";
        default: return "none";
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool tab = argc > 1 && std::strcmp(argv[1], "tab") == 0;
    const int rows = argc > 2 ? std::atoi(argv[2]) : 10000;
    QApplication app(argc, argv);
    Source source;
    QTemporaryDir home;
    qputenv("PWMT_HOME", home.path().toUtf8());
    QDir(home.path()).mkpath("Sys");

    AdvStringGrid* grid = MakeGrid();
    QWidget bare;
    TForm_MainPWMT* main = nullptr;
    if (tab) {
        // The home page as the portal shows it: text, a table and a picture.
        QFile page(home.filePath("home.html"));
        if (!page.open(QIODevice::WriteOnly)) return 2;
        page.write(
            "<html><head><meta charset=utf-8><title>首页</title></head><body>"
            "<h2>社会保险网上申报</h2><table border=1>"
            "<tr><td>养老服务</td><td>工伤生育申报</td><td>证书服务</td></tr></table>"
            "<p>欢迎使用。</p><svg width=200 height=80><rect width=200 height=80 "
            "fill='#3a7bd5'/></svg></body></html>");
        page.close();
        main = new TForm_MainPWMT();
        Form_MainPWMT = main;
        MainWindowTestAccess::SkipFirstShow(*main);
        main->CurrentUrl = QUrl::fromLocalFile(page.fileName()).toString().toStdString();
        main->resize(1280, 900);
        main->show();
        TForm_Desktop* desktop = main->EnsureDesktop("首页");
        bool loaded = false;
        if (!WaitFor([&] { return desktop->TabBrowser(0) != nullptr; }, 10000)) return 3;
        QObject::connect(desktop->TabBrowser(0), &WebBrowser::DocumentComplete,
                         [&] { loaded = true; });
        if (!WaitFor([&] { return loaded; }, 30000)) return 4;
        // A list window opens over the desktop, maximised, as the business windows do.
        auto* list = new QWidget;
        (new QVBoxLayout(list))->addWidget(grid);
        QMdiSubWindow* sub = main->MdiArea()->addSubWindow(list);
        sub->showMaximized();
    } else {
        (new QVBoxLayout(&bare))->addWidget(grid);
        bare.resize(1280, 900);
        bare.show();
    }
    PaintWaiter painted(grid->viewport());
    Fill(grid, source, rows);
    painted.Wait();
    // Settle: the page's first frames and the engine's start-up work.
    WaitFor([] { return false; }, 1500);

    double cpu0 = CpuMs();
    for (int i = 0; i < kPages; ++i) {
        grid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        painted.Wait();
    }
    const double scroll = CpuMs() - cpu0;
    cpu0 = CpuMs();
    Fill(grid, source, rows);
    painted.Wait();
    const double requery = CpuMs() - cpu0;
    std::printf("scroll_ms=%.3f requery_ms=%.3f drawing=%s page_rows=%d viewport=%dx%d\n", scroll,
                requery, tab ? DrawingName() : "none", grid->verticalScrollBar()->pageStep(),
                grid->viewport()->width(), grid->viewport()->height());
    std::fflush(stdout);
    delete main;
    return 0;
}
