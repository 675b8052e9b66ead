#include <algorithm>
#include <cmath>

#include "platform/workbook/Workbook.h"
#include "platform/workbook/WorkbookModule.h"

namespace pwmt {

WorkbookWriter::WorkbookWriter(std::string path) : path_(std::move(path)) {}

void WorkbookWriter::SetFontColorIndex(int index) { sheet_.FontColorIndex = index; }

void WorkbookWriter::SetHorizontalAlignment(const std::string& range, HorizontalAlign align) {
    const auto colon = range.find(':');
    int r1, c1, r2, c2;
    if (!workbook_detail::ParseCellRef(range.substr(0, colon), r1, c1))
        throw WorkbookError("bad range " + range);
    r2 = r1, c2 = c1;
    if (colon != std::string::npos &&
        !workbook_detail::ParseCellRef(range.substr(colon + 1), r2, c2))
        throw WorkbookError("bad range " + range);
    for (int r = std::min(r1, r2); r <= std::max(r1, r2); ++r)
        for (int c = std::min(c1, c2); c <= std::max(c1, c2); ++c) sheet_.Align[{r, c}] = align;
}

void WorkbookWriter::SetColumnTextFormat(int column) { sheet_.TextColumns.insert(column); }

void WorkbookWriter::SetColumnWidth(int column, double width) { sheet_.Widths[column] = width; }

namespace {
void CheckPlace(int row, int column) {
    if (row < 1 || column < 1 || row > kWorkbookMaxRows || column > kWorkbookMaxColumns)
        throw WorkbookError("cell outside the sheet");
}
}  // namespace

void WorkbookWriter::SetNumberCell(int row, int column, double value) {
    CheckPlace(row, column);
    if (!std::isfinite(value)) throw WorkbookError("not a number a cell can hold");
    sheet_.Cells[{row, column}] = workbook_detail::NumberText(value);
    sheet_.Numbers.insert({row, column});
}

void WorkbookWriter::SetCell(int row, int column, const std::string& text) {
    CheckPlace(row, column);
    sheet_.Numbers.erase({row, column});
    // Excel refuses a longer cell (and the library the whole workbook):
    // the start is written and the caller told.
    if (text.size() > static_cast<size_t>(kWorkbookMaxCellChars) &&
        workbook_detail::Utf16Length(text) > static_cast<size_t>(kWorkbookMaxCellChars)) {
        sheet_.Cells[{row, column}] =
            std::string(workbook_detail::CutToChars(text, kWorkbookMaxCellChars));
        cut_.emplace_back(row, column);
        return;
    }
    sheet_.Cells[{row, column}] = text;
}

// Written by the workbook module, loaded on the first workbook.
void WorkbookWriter::Save() { WorkbookFormats().SaveXlsx(sheet_, path_); }

}  // namespace pwmt
