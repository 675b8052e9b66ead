#pragma once
// Grid helpers every list and picker shares: titles into row 0, the column
// of a title, and whether the grid holds a filled data row.
#include <string>
#include <vector>

#include "foundation/ui/AdvStringGrid.h"

namespace pwmt {

// Column titles into row 0; the grid gets as many columns as titles, each
// at least as wide as its title, so an empty grid shows its titles whole.
void SetGridTitles(AdvStringGrid* grid, const std::vector<std::string>& titles);
// The column of a title in row 0 (the first one); -1 when none.
int TitleColumn(const AdvStringGrid* grid, const std::string& title);
// The cell of a row under a column title; empty when there is no such column.
std::string CellByTitle(const AdvStringGrid* grid, const std::string& title, int row);
// Whether the grid holds a filled data row (a grid keeps one empty row).
bool HasDataRow(const AdvStringGrid* grid);
// The number of filled data rows.
int DataRowCount(const AdvStringGrid* grid);

}  // namespace pwmt
