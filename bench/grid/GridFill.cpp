// Our side of the grid bench: the windows' grid, filled the way the list
// windows fill it, painted on the display. Prints its CPU time and memory.
//   grid_fill_ours fill ROWS           fill and first paint of ROWS rows
//   grid_fill_ours list REPLY ROWS     a list window's query from the reply's
//                                      bytes: read, codes to texts, the grid
//                                      filled by its titles, sized over every
//                                      row, painted
//   grid_fill_ours request URL ROWS    the same through the request layer,
//                                      the reply coming from URL
//   grid_fill_ours a11y-requery ROWS   accessibility on, a reader has read a
//                                      165-row list: the time of a re-query
//   grid_fill_ours a11y-submit         the same for a submit window's list
//                                      (85 rows, 74 columns, tick boxes)
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "foundation/UnitHttpClient.h"
#include "foundation/UnitParseXMLData.h"
#include "foundation/UnitUtilEntity.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilSystem.h"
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

// What the program holds before a query: the dictionary tables of the coded
// fields (as the login loaded them) and the status texts.
struct Dictionaries {
    std::vector<std::unique_ptr<TDataTable>> tables;
    std::vector<TUtilForm::CodeField> fields;
    std::string statusField;
    std::vector<std::string> statusCodes, statusTexts;
};

Dictionaries LoadDictionaries(const Codes& codes) {
    Dictionaries d;
    for (size_t t = 0; t < codes.Count(); ++t) {
        auto table = std::make_unique<TDataTable>();
        const std::vector<std::string>& texts = codes.Texts(t);
        for (size_t i = 0; i < texts.size(); ++i) {
            auto entry = std::make_unique<TDataRecord>();
            entry->SetValue("STATUS_TYPE", codes.Type(t));
            entry->SetValue("STATUS_CODE", std::to_string(i + 1));
            entry->SetValue("STATUS_DESC", texts[i]);
            table->AddRecord(std::move(entry));
        }
        d.tables.push_back(std::move(table));
    }
    for (int c = 2; c < kCols; ++c) {
        std::string field;
        TUtilEntity::TitleToFieldName(kListName, Titles()[static_cast<size_t>(c)], field);
        if (c == codes.StatusColumn()) d.statusField = field;
        if (codes.DictionaryOf(c) >= 0)
            d.fields.push_back({d.tables[static_cast<size_t>(codes.DictionaryOf(c))].get(), field});
    }
    for (size_t i = 0; i < codes.StatusTexts().size(); ++i) {
        d.statusCodes.push_back(std::to_string(i));
        d.statusTexts.push_back(codes.StatusTexts()[i]);
    }
    return d;
}

// What a list window does with the reply: codes to texts, the grid filled by
// its titles, then sized to its contents.
void ShowReply(AdvStringGrid* grid, const Dictionaries& d, TDataTableList& reply) {
    TUtilForm::ResetGrid(grid);
    TDataTable* records = reply.FindTable(kListName);
    TUtilForm::TranslateCodeFields(d.fields, records, "STATUS_DESC", "STATUS_CODE");
    TUtilSystem::ReplaceFieldValues(records, d.statusField, d.statusCodes, d.statusTexts);
    TUtilForm::SetGridByTable(kListName, grid, records);
    grid->AutoSizeColumns();
}

std::string ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The grid shows what the baseline shows.
bool SameCells(AdvStringGrid* grid, Source& source, int rows) {
    if (DataRowCount(grid) != rows) {
        std::fprintf(stderr, "%d rows where %d belong\n", DataRowCount(grid), rows);
        return false;
    }
    for (int r = 0; r < std::min(rows, 2000); ++r)
        for (int c = 0; c < kCols; ++c)
            if (grid->Cells(c, r + 1) != source.Cell(r, c)) {
                std::fprintf(stderr, "row %d column %d: \"%s\" where \"%s\" belongs\n", r, c,
                             grid->Cells(c, r + 1).c_str(), source.Cell(r, c).c_str());
                return false;
            }
    return true;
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
    // The row count comes last.
    const int rows = argc > 2 ? std::atoi(argv[argc - 1]) : 10000;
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

    const bool list = std::strcmp(mode, "list") == 0, request = std::strcmp(mode, "request") == 0;
    if (list || request) {
        const Dictionaries dictionaries = LoadDictionaries(Codes(source));
        std::string reply;
        QTemporaryDir home;
        if (list) {
            reply = ReadFile(argv[2]);
        } else {
            // A program folder whose endpoint is the driver's agency.
            qputenv("PWMT_HOME", home.path().toUtf8());
            qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
            QDir(home.path()).mkpath("Sys");
            std::ofstream(home.filePath("Sys/Setting.ini").toStdString())
                << "[BASIC]\r\nHttpSvr=" << argv[2] << "\r\n";
            CreateDMHttp();
        }
        const long baseKb = StatusKb("VmRSS");
        const double cpu0 = CpuMs();
        QElapsedTimer wall;
        wall.start();
        std::unique_ptr<TDataTableList> tables =
            list ? TParseXMLData().ParseXMLX(reply)
                 : TASCUtilHttp::SendAndParse(kQueryAction, {"AAB001", "100200001"}, rtNested);
        ShowReply(grid, dictionaries, *tables);
        painted.Wait();
        Report(rows, CpuMs() - cpu0, static_cast<double>(wall.nsecsElapsed()) / 1e6, baseKb);
        const bool same = SameCells(grid, source, rows);
        if (request) DestroyDMHttp();
        return same ? 0 : 3;
    }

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
