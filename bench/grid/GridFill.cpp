// Our side of the grid bench: the windows' grid, filled the way the list
// windows fill it, painted on the display. Prints its CPU time and memory.
//   grid_fill_ours fill ROWS           fill and first paint of ROWS rows
//   grid_fill_ours a11y-requery ROWS   accessibility on, a reader has read a
//                                      165-row list: the time of a re-query
//   grid_fill_ours a11y-submit         the same for a submit window's list
//                                      (85 rows, 74 columns, tick boxes)
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>
#include <cstdlib>
#include <cstring>

#include "foundation/ui/AdvStringGrid.h"
#include "foundation/ui/GridHelpers.h"
#include "foundation/ui/UnitUtilForm.h"
#include "grid/GridBenchData.h"
#include "grid/GridProbe.h"

using namespace pwmt;
using namespace pwmt::gridbench;

namespace {
// As the reply filler does: clear, size, then every cell in order.
void Fill(AdvStringGrid* grid, Source& source, int rows, int cols) {
    TUtilForm::ClearGrid(grid);
    const int first = grid->FixedRows();
    grid->SetRowCount(first + rows);
    {
        AdvStringGrid::BulkUpdate bulk(grid);
        for (int r = 0; r < rows; ++r)
            for (int c = 1; c < cols; ++c) {
                const std::string& text = source.Cell(r, c % kCols);
                if (!text.empty()) grid->PutNewCell(c, first + r, text);
            }
    }
    grid->SetRow(first);
}

// A screen reader walking the list: every cell's name through the view's
// accessible table.
void ReadCells(AdvStringGrid* grid, int rows) {
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
    QAccessibleTableInterface* cells = table ? table->tableInterface() : nullptr;
    if (!cells) {
        std::fprintf(stderr, "no accessible table\n");
        std::exit(2);
    }
    size_t bytes = 0;
    for (int r = 0; r < rows && r < cells->rowCount(); ++r)
        for (int c = 0; c < cells->columnCount(); ++c)
            if (QAccessibleInterface* cell = cells->cellAt(r, c))
                bytes += static_cast<size_t>(cell->text(QAccessible::Name).size());
    if (bytes == 0) std::fprintf(stderr, "nothing read\n");
}

void WaitForAccessibility() {
    // The desktop bridge switches itself on shortly after start when an
    // accessibility bus is there; without one, switch it on here.
    QElapsedTimer t;
    t.start();
    while (!QAccessible::isActive() && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (QAccessible::isActive()) {
        std::printf("accessibility=bridge\n");
        return;
    }
    std::printf("accessibility=process\n");
    QAccessible::setActive(true);
}
}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "fill";
    const int rows = argc > 2 ? std::atoi(argv[2]) : 10000;
    QApplication app(argc, argv);
    Source source;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* grid = new AdvStringGrid;
    layout->addWidget(grid);
    const bool submit = std::strcmp(mode, "a11y-submit") == 0;
    const int cols = submit ? 74 : kCols;
    std::vector<std::string> titles = Titles();
    titles.resize(static_cast<size_t>(cols), "AAC0");
    if (submit) titles[2] = "选择";
    SetGridTitles(grid, titles);
    grid->SetFixedCols(2);
    grid->SetRowCount(2);
    window.resize(1280, 900);
    window.show();
    PaintWaiter painted(grid->viewport());
    painted.Wait();

    if (std::strcmp(mode, "fill") == 0) {
        const long baseKb = StatusKb("VmRSS");
        const double cpu0 = CpuMs();
        QElapsedTimer wall;
        wall.start();
        Fill(grid, source, rows, cols);
        painted.Wait();
        Report(rows, CpuMs() - cpu0, static_cast<double>(wall.nsecsElapsed()) / 1e6, baseKb);
        return 0;
    }

    WaitForAccessibility();
    const int listRows = submit ? 85 : 165;
    const int requery = submit ? 85 : rows;
    auto query = [&](int n) {
        TUtilForm::ResetGrid(grid);
        Fill(grid, source, n, cols);
        if (submit) {
            for (int r = 1; r <= n; ++r) grid->AddCheckBox(2, r, true);
            for (int r = 1; r <= n; r += 7) grid->SetRowColor(r, QColor(255, 200, 200));
        }
        grid->AutoSizeColumns();
    };
    query(listRows);
    painted.Wait();
    ReadCells(grid, listRows);

    const long baseKb = StatusKb("VmRSS");
    const double cpu0 = CpuMs();
    QElapsedTimer wall;
    wall.start();
    query(requery);
    painted.Wait();
    Report(requery, CpuMs() - cpu0, static_cast<double>(wall.nsecsElapsed()) / 1e6, baseKb);
    return 0;
}
