#pragma once
// The string grid of the windows: a table view over one compact model, spoken
// to in the terms the windows use. Row 0 is the title row (shown as the
// header); cells are addressed column first, Cells(col, row); hidden columns
// keep their index and ColCount() counts only the shown ones.
//
// The model keeps each row's texts as UTF-8 in one block (no object per
// cell); colours and check boxes are held per row. Model rows are the data
// rows: model row r is grid row r + FixedRows().
#include <QColor>
#include <QTableView>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/UnitDataModel.h"

namespace pwmt {

class AdvStringGridModel;

class AdvStringGrid : public QTableView {
    Q_OBJECT
public:
    explicit AdvStringGrid(QWidget* parent = nullptr);
    ~AdvStringGrid() override;

    std::string Cells(int col, int row) const;
    void SetCells(int col, int row, const std::string& text);
    QString CellText(int col, int row) const;
    void SetCellText(int col, int row, const QString& text);

    // Rows including the fixed title row.
    int RowCount() const;
    void SetRowCount(int rows);
    // Shown columns; hidden ones come on top (ColCount() + NumHiddenColumns()).
    int ColCount() const { return AllColCount() - NumHiddenColumns(); }
    void SetColCount(int cols);
    // Every column, hidden ones included.
    int AllColCount() const;
    // 0 or 1: with 1, row 0 holds the column titles.
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int rows);
    // Leading columns painted as fixed (marker, row number); never edited.
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int cols);
    void SetColWidth(int col, int width) { setColumnWidth(col, width); }
    int ColWidth(int col) const { return columnWidth(col); }
    void SetDefaultRowHeight(int height);

    // The current row (a data row, or FixedRows() when there is none).
    int Row() const;
    void SetRow(int row);

    void HideColumn(int col);
    void HideColumns(int fromCol, int toCol);
    void UnHideColumn(int col);
    void UnHideColumnsAll();
    bool IsHiddenColumn(int col) const { return hidden_.count(col) > 0; }
    int NumHiddenColumns() const;

    void AddCheckBox(int col, int row, bool state);
    void RemoveCheckBox(int col, int row);
    bool HasCheckBox(int col, int row) const;
    // False when the cell holds no check box.
    bool GetCheckBoxState(int col, int row, bool& state) const;
    void SetCheckBoxState(int col, int row, bool state);

    // Background of the row's cells outside the fixed columns.
    void SetRowColor(int row, const QColor& color);
    QColor RowColor(int row) const;

    // Whole-row selection of data rows.
    void SelectRows(int fromRow, int count);
    void ClearRowSelect();
    bool IsRowSelected(int row) const;
    int SelectedRowCount() const;

    // Sum of the cells of rows fromRow..toRow read as numbers (others count 0).
    double ColumnSum(int col, int fromRow, int toRow) const;
    // Sorts the data rows by the texts of one column; equal rows keep their
    // order, empty cells go last.
    void SortByColumn(int col, bool ascending = true);
    void AutoSizeColumns();
    void AutoSizeRows();

    void AddRow() { SetRowCount(RowCount() + 1); }
    void RemoveRows(int row, int count);
    // Empties the cells of count rows from row (check boxes and colours go too).
    void ClearRows(int row, int count);

    // Bulk fill of cells: repaints, sorting and per-cell change signals stay
    // off while the guard lives and the view is told of the whole change once
    // at its end. Set the row and column counts before taking it.
    class BulkUpdate {
    public:
        explicit BulkUpdate(AdvStringGrid* grid);
        ~BulkUpdate();
        BulkUpdate(const BulkUpdate&) = delete;
        BulkUpdate& operator=(const BulkUpdate&) = delete;

    private:
        AdvStringGrid* grid_;
        bool ownUpdatesOff_, sorting_;
    };
    // For bulk fills: puts text into an empty data cell (row and col must be
    // valid, the cell must be empty). Cheapest when a row's cells come left
    // to right and the rows one after another.
    void PutNewCell(int col, int row, const QString& text);
    void PutNewCell(int col, int row, std::string_view utf8);
    // For bulk fills from a reply: the row's cells (columns 0 to count - 1)
    // show the texts where the reply holds them, in `store`, which the grid
    // then keeps; nothing is copied. The row must hold no text yet.
    void PutHeldRow(int row, const HeldText* cells, int count,
                    const std::shared_ptr<const void>& store);
    // A text for PutHeldRow that no reply holds (a row number): the grid
    // holds it until its rows are cleared.
    HeldText HoldText(std::string_view utf8);

    // Sizes from every row, as the view does with no limit on the rows it
    // looks at, laying out only texts that can widen the column.
    int sizeHintForColumn(int column) const override;

signals:
    // A click on any cell, the title row included (row, column as in Cells).
    void ClickCell(int row, int col);
    // A double click on a data cell (row, column as in Cells).
    void DblClickCell(int row, int col);
    // The user ticked or unticked a check box.
    void CheckBoxClick(int col, int row, bool state);

private:
    int QtRow(int row) const { return row - fixedRows_; }
    bool IsDataCell(int col, int row) const;
    // The size hints of the columns from one walk over the rows (a row's
    // texts lie together; a walk per column would fetch every row again),
    // laying out every text when useBounds is false.
    std::vector<int> ColumnHints(const std::vector<int>& columns, bool useBounds) const;
    // Set while AutoSizeColumns hands the view the hints found in one walk.
    std::vector<int> hints_;

    AdvStringGridModel* model_;
    int fixedRows_ = 1;
    int fixedCols_ = 0;
    std::set<int> hidden_;
    int bulk_ = 0;
};

// The data-aware variant used by the list windows: the same grid.
class DBAdvStringGrid : public AdvStringGrid {
    Q_OBJECT
public:
    using AdvStringGrid::AdvStringGrid;
};

}  // namespace pwmt
