/*
 * Reads and writes column titles in row 0 of an AdvStringGrid and tells a grid holding one blank
 * row from one holding data. The column loops cover ColCount plus the hidden columns, so a title
 * in a hidden column is still found.
 */
#include "foundation/ui/GridHelpers.h"

#include <QHeaderView>
#include <algorithm>

#include "foundation/TextUtil.h"

namespace pwmt {

namespace {

// Widens the columns narrower than their titles (none is narrowed).
void FitColumnsToTitles(AdvStringGrid* grid) {
    QHeaderView* header = grid->horizontalHeader();
    if (!header || grid->FixedRows() < 1) return;
    const int cols = grid->ColCount() + grid->NumHiddenColumns();
    for (int c = 0; c < cols; ++c) {
        if (grid->Cells(c, 0).empty()) continue;
        const int wanted = header->sectionSizeHint(c);
        if (grid->ColWidth(c) < wanted) grid->SetColWidth(c, wanted);
    }
}

}  // namespace

void SetGridTitles(AdvStringGrid* grid, const std::vector<std::string>& titles) {
    // Unhiding first puts every column back into ColCount before the grid is resized to the
    // titles.
    grid->UnHideColumnsAll();
    grid->SetColCount(static_cast<int>(titles.size()));
    for (size_t c = 0; c < titles.size(); ++c) grid->SetCells(static_cast<int>(c), 0, titles[c]);
    FitColumnsToTitles(grid);
}

int TitleColumn(const AdvStringGrid* grid, const std::string& title) {
    const int cols = grid->ColCount() + grid->NumHiddenColumns();
    for (int c = 0; c < cols; ++c)
        if (grid->Cells(c, 0) == title) return c;
    return -1;
}

std::string CellByTitle(const AdvStringGrid* grid, const std::string& title, int row) {
    const int col = TitleColumn(grid, title);
    return col < 0 ? std::string() : grid->Cells(col, row);
}

bool HasDataRow(const AdvStringGrid* grid) {
    if (grid->RowCount() <= grid->FixedRows()) return false;
    // Example: with one fixed row, a RowCount of 3 holds two data rows, even blank ones; with
    // RowCount 2 the single row counts only if a cell past the fixed columns holds non-blank text,
    // otherwise DataRowCount is 0.
    if (grid->RowCount() > grid->FixedRows() + 1) return true;
    // The one row a cleared grid keeps is empty.
    const int cols = grid->ColCount() + grid->NumHiddenColumns();
    for (int c = grid->FixedCols(); c < cols; ++c)
        if (!Trim(grid->Cells(c, grid->FixedRows())).empty()) return true;
    return false;
}

int DataRowCount(const AdvStringGrid* grid) {
    return HasDataRow(grid) ? grid->RowCount() - grid->FixedRows() : 0;
}

}  // namespace pwmt
