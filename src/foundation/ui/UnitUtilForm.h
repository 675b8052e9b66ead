#pragma once
// Filling grids and combo boxes from replies, row selection by click and the
// key filters of number edits. The widget-free operations come from
// TUtilFormCore.
#include <QChar>
#include <QComboBox>
#include <QObject>
#include <string>

#include "foundation/UnitUtilFormCore.h"
#include "foundation/ui/AdvStringGrid.h"

namespace pwmt {

class TUtilForm : public TUtilFormCore {
public:
    // Fills the grid by its column titles (row 0) mapped within listName:
    // one row per record, column 1 numbered when the grid has two fixed
    // columns, hidden columns filled too, unknown titles left empty.
    // False only without a table.
    static bool SetGridByTable(const std::string& listName, AdvStringGrid* grid,
                               const TDataTable* table);
    // Leaves the titles and exactly one empty data row, made current.
    static void ClearGrid(AdvStringGrid* grid);
    // Keeps row 0 only, then sets the row count to 2.
    static void ResetGrid(AdvStringGrid* grid);
    // A blank first item (selected) with an empty code, then one item per
    // record: the text of textTitle shown, the trimmed code of codeTitle in
    // the item's data (Qt::UserRole).
    static void FillComboBox(QComboBox* box, const TDataTable* table, const std::string& listName,
                             const std::string& textTitle, const std::string& codeTitle);
    static void FillRzComboBox(QComboBox* box, const TDataTable* table, const std::string& listName,
                               const std::string& textTitle, const std::string& codeTitle);
    // The code behind an item (empty for the blank item or a bad index).
    static std::string ComboItemCode(const QComboBox* box, int index);
    // Cell-click reaction: the corner cell selects every data row; a data
    // row's cell in column 0 or 1 selects that row alone and makes it current.
    static void SelectGridRows(AdvStringGrid* grid, int row, int col);
    // Key filters: a suppressed key is set to QChar(0). Enter is suppressed
    // and moves the focus to the next control.
    static void DecimalKeyPress(QWidget* edit, QChar& key);
    static void DigitKeyPress(QWidget* edit, QChar& key);
};

class TASCUtilForm : public TUtilForm {};

namespace tcomfun {
// The cell-click reaction of the data-aware list grid.
void SelectGridRows(DBAdvStringGrid* grid, int row, int col);
}  // namespace tcomfun

// Runs a key filter on every typed character of an edit; a character the
// filter suppresses never reaches the edit.
class KeyPressFilter : public QObject {
    Q_OBJECT
public:
    using Filter = void (*)(QWidget* edit, QChar& key);
    // The filter object is owned by the edit.
    static KeyPressFilter* Install(QWidget* edit, Filter filter);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyPressFilter(QWidget* edit, Filter filter);
    Filter filter_;
};

}  // namespace pwmt
