// Our side of the grid bench: the windows' grid, filled the way the list
// windows fill it, painted on the display. Prints its CPU time and memory.
//   grid_fill_ours fill ROWS           fill and first paint of ROWS rows
//   grid_fill_ours list ROWS           a list window's query from its read
//                                      reply: codes to texts, the grid filled
//                                      by its titles, sized, painted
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
#include <map>
#include <memory>

#include "foundation/UnitUtilEntity.h"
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

// A reply as the reader leaves it: the additions list's records (one field per
// title) holding codes where the list shows dictionary texts, and the
// dictionary tables (the texts of the bench's columns, then unused entries up
// to a size real tables have).
constexpr char kListName[] = "AC6C_LIST";
struct Reply {
    std::map<std::string, std::unique_ptr<TDataTable>> dictionary;  // by status type
    std::vector<std::pair<std::string, std::string>> codeFields;    // field, status type
    std::string statusField;
    std::vector<std::string> statusCodes, statusTexts;
    std::unique_ptr<TDataTable> records;
};

Reply ReadReply(Source& source, int rows) {
    Reply reply;
    std::vector<std::string> field(kCols);
    for (int c = 2; c < kCols; ++c)
        TUtilEntity::TitleToFieldName(kListName, Titles()[static_cast<size_t>(c)],
                                      field[static_cast<size_t>(c)]);
    const auto column = [](const char* title) {
        return static_cast<int>(std::find(Titles().begin(), Titles().end(), title) -
                                Titles().begin());
    };
    std::vector<std::map<std::string, std::string>> codeOf(kCols);
    for (const CodeColumn& code : kCodeColumns) {
        const int c = column(code.Title);
        auto& table = reply.dictionary[code.Type];
        const std::vector<std::string> texts = source.Texts(c);
        if (!table) {
            table = std::make_unique<TDataTable>();
            const size_t size = std::max<size_t>(texts.size(), 16);
            for (size_t i = 0; i < size; ++i) {
                auto entry = std::make_unique<TDataRecord>();
                entry->SetValue("STATUS_TYPE", code.Type);
                entry->SetValue("STATUS_CODE", std::to_string(i + 1));
                entry->SetValue("STATUS_DESC",
                                i < texts.size() ? texts[i] : "备用" + std::to_string(i));
                table->AddRecord(std::move(entry));
            }
        }
        for (int i = 0; i < table->Count(); ++i)
            codeOf[static_cast<size_t>(c)][table->GetRecord(i)->GetValue("STATUS_DESC")] =
                table->GetRecord(i)->GetValue("STATUS_CODE");
        reply.codeFields.emplace_back(field[static_cast<size_t>(c)], code.Type);
    }
    const int status = column(kStatusTitle);
    reply.statusField = field[static_cast<size_t>(status)];
    reply.statusTexts = source.Texts(status);
    for (size_t i = 0; i < reply.statusTexts.size(); ++i) {
        reply.statusCodes.push_back(std::to_string(i));
        codeOf[static_cast<size_t>(status)][reply.statusTexts[i]] = std::to_string(i);
    }

    reply.records = std::make_unique<TDataTable>(kListName);
    reply.records->Reserve(rows);
    TableRecordBuilder builder;
    builder.BeginTable();
    for (int r = 0; r < rows; ++r) {
        builder.BeginRecord(kCols - 2);
        for (int c = 2; c < kCols; ++c) {
            const std::string& name = field[static_cast<size_t>(c)];
            if (name.empty()) continue;
            const std::string& text = source.Cell(r, c);
            const auto& codes = codeOf[static_cast<size_t>(c)];
            builder.Set(name, text.empty() || codes.empty() ? text : codes.at(text));
        }
        reply.records->AddRecord(builder.TakeRecord());
    }
    return reply;
}

// What a list window does with the reply: codes to texts, the grid filled by
// its titles, then sized to its contents.
void ShowReply(AdvStringGrid* grid, Reply& reply) {
    TUtilForm::ResetGrid(grid);
    TDataTable* records = reply.records.get();
    for (const auto& [field, type] : reply.codeFields)
        TUtilForm::TranslateCodes(reply.dictionary[type].get(), records, "STATUS_DESC",
                                  "STATUS_CODE", field);
    TUtilSystem::ReplaceFieldValues(records, reply.statusField, reply.statusCodes,
                                    reply.statusTexts);
    TUtilForm::SetGridByTable(kListName, grid, records);
    grid->AutoSizeColumns();
}

// The grid shows what the baseline shows.
bool SameCells(AdvStringGrid* grid, Source& source, int rows) {
    for (int r = 0; r < rows; ++r)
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

    if (std::strcmp(mode, "list") == 0) {
        Reply reply = ReadReply(source, rows);
        const long baseKb = StatusKb("VmRSS");
        const double cpu0 = CpuMs();
        QElapsedTimer wall;
        wall.start();
        ShowReply(grid, reply);
        painted.Wait();
        Report(rows, CpuMs() - cpu0, static_cast<double>(wall.nsecsElapsed()) / 1e6, baseKb);
        return SameCells(grid, source, std::min(rows, 2000)) ? 0 : 3;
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
