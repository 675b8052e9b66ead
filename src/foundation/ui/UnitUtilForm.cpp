/*
 * Copies reply tables into grids and combo boxes, and filters the keys typed into number edits.
 * SetGridByTable maps each column title to a field name once, then fills one row per record. A
 * record none of whose shown values is owned is handed to the grid as a whole row of held texts;
 * any other record is copied cell by cell. FillComboBox and FillRzComboBox share one filler that
 * stores each item's code in its data, which ComboItemCode reads back. KeyPressFilter, owned by
 * the edit it watches, passes each typed character to a key filter such as DecimalKeyPress or
 * DigitKeyPress; a rejected character is cleared to QChar(0), and Enter becomes a Tab to the next
 * control.
 */
#include "foundation/ui/UnitUtilForm.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <vector>

#include "foundation/UnitCommonExp.h"
#include "foundation/UnitLog.h"
#include "foundation/UnitUtilEntity.h"
#include "foundation/UnitUtilSystem.h"

namespace pwmt {

namespace {
const char kLogClass[] = "TASCUtilForm";

void FillCombo(QComboBox* box, const TDataTable* table, const std::string& listName,
               const std::string& textTitle, const std::string& codeTitle) {
    if (!box) return;
    // Blocked for the whole refill, so the box sends no change signals while it is cleared,
    // refilled or reset to the blank item.
    QSignalBlocker quiet(box);
    box->clear();
    box->addItem(QStringLiteral(" "), QString());
    box->setCurrentIndex(0);
    // Without a table or any of the three names, the box keeps only the blank item.
    if (table && !listName.empty() && !textTitle.empty() && !codeTitle.empty()) {
        for (int r = 0; r < table->Count(); ++r) {
            const TDataRecord& record = *table->GetRecord(r);
            const std::string code =
                Trim(TUtilSystem::GetRecordFieldValue(listName, codeTitle, record));
            const std::string text = TUtilSystem::GetRecordFieldValue(listName, textTitle, record);
            box->addItem(QString::fromStdString(text), QString::fromStdString(code));
        }
    }
    box->setCurrentIndex(0);
}

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
const QChar kBackspace(0x08);
const QChar kEnter(0x0D);

// Returns true when the key is Enter (then suppressed and the focus moved on).
bool HandleEnter(QWidget* edit, QChar& key) {
    if (key != kEnter) return false;
    key = QChar(0);
    if (edit) {
        // As Tab would: the next control in the focus chain.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // Delivered at once. The Tab event carries no text, so a KeyPressFilter on the same edit
        // lets it through unfiltered.
        QCoreApplication::sendEvent(edit, &tab);
    }
    return true;
}
}  // namespace

void TUtilForm::ClearGrid(AdvStringGrid* grid) {
    if (!grid) return;
    // Shrinking to the fixed rows before growing by one means the single data row left is a newly
    // added one, not a kept old row.
    grid->SetRowCount(grid->FixedRows());
    grid->SetRowCount(grid->FixedRows() + 1);
    grid->SetRow(grid->FixedRows());
}

void TUtilForm::ResetGrid(AdvStringGrid* grid) {
    if (!grid) return;
    grid->SetRowCount(1);
    grid->SetRowCount(2);
}

bool TUtilForm::SetGridByTable(const std::string& listName, AdvStringGrid* grid,
                               const TDataTable* table) {
    if (!table || !grid) return false;
    ClearGrid(grid);
    // Every title maps the same way for every record: look each up once.
    const int firstCol = grid->FixedCols();
    const int endCol = grid->ColCount() + grid->NumHiddenColumns();
    // Indexed by grid column. Entries below firstCol stay empty, and hidden columns beyond
    // ColCount are included, so they are filled too.
    std::vector<std::string> fields(static_cast<size_t>(std::max(0, endCol)));
    for (int c = firstCol; c < endCol; ++c) {
        const std::string title = grid->Cells(c, 0);
        if (!TUtilEntity::TitleToFieldName(listName, title, fields[static_cast<size_t>(c)])) {
            const std::string text = "访问实体名[" + listName + "]中[" + title + "]字段出错";
            // A failure while logging is swallowed, so the exception that leaves this method is
            // always the title one, and no row has been filled yet.
            try {
                TASCUtilLog::LogError(kLogClass, kLogClass, text, "SetGridByTable");
            } catch (const std::exception&) {
            }
            throw ETitleToFieldNameException(text);
        }
    }
    const int records = table->Count();
    const int firstRow = grid->FixedRows();
    if (records > 0) {
        // With no records, the single empty row left by ClearGrid stays.
        grid->SetRowCount(firstRow + records);
        // The field a record's GetValue would read, found by the table's
        // name ids: the names are compared once, not once per record.
        std::vector<FieldsNamed> places;
        places.reserve(fields.size());
        // One entry per column, even for an empty field name, so places[c] lines up with
        // fields[c].
        for (const std::string& field : fields) places.emplace_back(field);
        // Kept alive across the whole record loop, so every row put below goes through this one
        // bulk update.
        AdvStringGrid::BulkUpdate bulk(grid);
        // A record's texts are shown where the reply holds them; a record
        // with a value of its own (set by hand) is copied.
        std::vector<HeldText> cells(static_cast<size_t>(std::max(0, endCol)));
        std::vector<int> placeOfId;
        for (int r = 0; r < records; ++r) {
            const TDataRecord& record = *table->GetRecord(r);
            const int row = firstRow + r;
            // Reset for each record, so no text from the previous row is carried into a column
            // this record leaves empty.
            std::fill(cells.begin(), cells.end(), HeldText{});
            // A record in an order of its own is walked once, not once per column.
            const std::vector<int>* own =
                FieldsNamed::LastPlaces(record, placeOfId) ? &placeOfId : nullptr;
            // Becomes false at the first owned value, and the scan stops there. The row is then
            // written again in full by the copying loop below.
            bool held = true;
            for (int c = firstCol; c < endCol && held; ++c) {
                if (fields[static_cast<size_t>(c)].empty()) continue;
                const int at = places[static_cast<size_t>(c)].LastIn(record, own);
                if (at < 0) continue;
                const CellText& value = record.GetObject(at)->Value;
                const std::string_view text = value.View();
                if (text.empty() || SameTextAscii(text, "NULL")) continue;
                held = !value.Owned();
                cells[static_cast<size_t>(c)] = value.Held();
            }
            if (held) {
                // Column 1 shows the grid row number. With one fixed row, record 0 goes to row 1
                // and shows "1".
                if (grid->FixedCols() == 2 && endCol > 1)
                    cells[1] = grid->HoldText(std::to_string(row));
                grid->PutHeldRow(row, cells.data(), endCol, record.Store());
                continue;
            }
            if (grid->FixedCols() == 2) grid->PutNewCell(1, row, std::to_string(row));
            for (int c = firstCol; c < endCol; ++c) {
                if (fields[static_cast<size_t>(c)].empty()) continue;
                const int at = places[static_cast<size_t>(c)].LastIn(record, own);
                if (at < 0) continue;
                const std::string_view value = record.GetObject(at)->Value.View();
                if (value.empty() || SameTextAscii(value, "NULL")) continue;
                grid->PutNewCell(c, row, value);
            }
        }
    }
    grid->SetRow(firstRow);
    return true;
}

void TUtilForm::FillComboBox(QComboBox* box, const TDataTable* table, const std::string& listName,
                             const std::string& textTitle, const std::string& codeTitle) {
    FillCombo(box, table, listName, textTitle, codeTitle);
}

void TUtilForm::FillRzComboBox(QComboBox* box, const TDataTable* table, const std::string& listName,
                               const std::string& textTitle, const std::string& codeTitle) {
    FillCombo(box, table, listName, textTitle, codeTitle);
}

std::string TUtilForm::ComboItemCode(const QComboBox* box, int index) {
    if (!box || index < 0 || index >= box->count()) return {};
    return box->itemData(index).toString().toStdString();
}

void TUtilForm::SelectGridRows(AdvStringGrid* grid, int row, int col) {
    if (!grid) return;
    const int firstRow = grid->FixedRows();
    // The corner click selects every data row: with 1 fixed row and 11 rows, that is rows 1 to 10,
    // a count of 10.
    if (row == 0 && col == 0) {
        grid->SelectRows(firstRow, grid->RowCount() - firstRow);
    } else if (row >= firstRow && row < grid->RowCount() && (col == 0 || col == 1)) {
        grid->SelectRows(row, 1);
        grid->SetRow(row);
    }
    // Repainted in every case, even when the click selected nothing.
    grid->viewport()->update();
}

void TUtilForm::DecimalKeyPress(QWidget* edit, QChar& key) {
    if (HandleEnter(edit, key)) return;
    // Each key is judged alone; the filter does not look at the text the edit already holds.
    if (!IsDigit(key) && key != QLatin1Char('.') && key != kBackspace) key = QChar(0);
}

void TUtilForm::DigitKeyPress(QWidget* edit, QChar& key) {
    if (HandleEnter(edit, key)) return;
    if (!IsDigit(key) && key != kBackspace) key = QChar(0);
}

namespace tcomfun {
void SelectGridRows(DBAdvStringGrid* grid, int row, int col) {
    TUtilForm::SelectGridRows(grid, row, col);
}
}  // namespace tcomfun

// The edit is the parent, so the filter is deleted together with the edit.
KeyPressFilter::KeyPressFilter(QWidget* edit, Filter filter) : QObject(edit), filter_(filter) {}

KeyPressFilter* KeyPressFilter::Install(QWidget* edit, Filter filter) {
    auto* f = new KeyPressFilter(edit, filter);
    edit->installEventFilter(f);
    return f;
}

bool KeyPressFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    QString text = key->text();
    // Keys that type a character; the rest (arrows, Delete, Tab) pass as they are.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        text = QString(kEnter);
    else if (key->key() == Qt::Key_Backspace)
        text = QString(kBackspace);
    if (text.isEmpty() || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    // Tab, Escape and other control keys are not typed characters.
    if (text.size() == 1 && text[0].unicode() < 0x20 && text[0] != kEnter && text[0] != kBackspace)
        return false;
    auto* edit = qobject_cast<QWidget*>(watched);
    for (QChar c : text) {
        QChar k = c;
        filter_(edit, k);
        // One suppressed character swallows the whole event. A filter that changes a character to
        // another non-null one has no effect, because the event then passes unchanged.
        if (k.isNull()) return true;
    }
    return false;
}

}  // namespace pwmt
