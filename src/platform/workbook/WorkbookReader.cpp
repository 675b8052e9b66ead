/*
 * Reads a workbook into memory one sheet at a time. The file's first four bytes choose the .xls or
 * .xlsx source. That source loads the selected sheet into a map of cell texts and a list of number
 * cells, and every query answers from those copies alone. Freed memory goes back to the system
 * after each refusal and on destruction.
 */
#include <malloc.h>

#include <algorithm>
#include <fstream>

#include "platform/workbook/Workbook.h"
#include "platform/workbook/WorkbookModule.h"
#include "platform/workbook/WorkbookSources.h"

namespace pwmt {

namespace {
// A sheet's cells are many small blocks that the allocator keeps once freed;
// they go back to the system when a workbook is done with, read or refused.
void GiveMemoryBack() { ::malloc_trim(0); }
}  // namespace

WorkbookReader::WorkbookReader(const std::string& path, WorkbookBounds bounds) {
    // Clamping turns a negative limit into 0 and an oversized one into Excel's maximum. The stop
    // flag is not copied into bounds_.
    bounds_.LastRow = std::clamp(bounds.LastRow, 0, kWorkbookMaxRows);
    bounds_.LastColumn = std::clamp(bounds.LastColumn, 0, kWorkbookMaxColumns);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw WorkbookError("cannot open " + path);
    char magic[4] = {};
    in.read(magic, 4);
    // The content decides the format, not the extension. A file shorter than four bytes matches
    // neither format.
    const bool zip =
        in.gcount() == 4 && magic[0] == 'P' && magic[1] == 'K' && magic[2] == 3 && magic[3] == 4;
    const bool compound = in.gcount() == 4 && static_cast<unsigned char>(magic[0]) == 0xD0 &&
                          static_cast<unsigned char>(magic[1]) == 0xCF &&
                          static_cast<unsigned char>(magic[2]) == 0x11 &&
                          static_cast<unsigned char>(magic[3]) == 0xE0;
    if (!zip && !compound) throw WorkbookError("not a workbook: " + path);
    try {
        // The stop flag serves this opening only: it is the caller's wait's.
        WorkbookBounds opening = bounds_;
        opening.Stop = bounds.Stop;
        // Any exception here, including a failure to load the .xlsx module, is caught below and
        // rethrown.
        source_ = zip ? WorkbookFormats().OpenXlsx(path, opening) : OpenXlsSource(path, opening);
        SelectSheet(1);
        // This runs only after worksheet 1 has loaded, so later SelectSheet calls run to their end
        // whatever the caller's flag says.
        source_->ForgetStop();
    } catch (...) {
        source_.reset();
        GiveMemoryBack();
        throw;
    }
}

WorkbookReader::~WorkbookReader() {
    source_.reset();
    Cells().swap(cells_);
    NumberCells().swap(numbers_);
    GiveMemoryBack();
}

int WorkbookReader::SheetCount() const { return static_cast<int>(source_->SheetNames().size()); }

std::string WorkbookReader::SheetName(int sheet) const {
    auto names = source_->SheetNames();
    if (sheet < 1 || sheet > static_cast<int>(names.size())) return {};
    return names[static_cast<size_t>(sheet - 1)];
}

void WorkbookReader::SelectSheet(int sheet) {
    if (sheet < 1 || sheet > SheetCount())
        throw WorkbookError("no worksheet " + std::to_string(sheet));
    Cells cells;
    NumberCells numbers;
    try {
        source_->Load(sheet - 1, cells, &numbers);
    } catch (const WorkbookError&) {
        Cells().swap(cells);
        NumberCells().swap(numbers);
        GiveMemoryBack();
        throw;
    }
    // A cell named twice keeps what it was named last.
    auto before = [](const NumberCell& a, const NumberCell& b) {
        return std::pair(a.Row, a.Column) < std::pair(b.Row, b.Column);
    };
    std::stable_sort(numbers.begin(), numbers.end(), before);
    NumberCells kept;
    for (size_t i = 0; i < numbers.size(); ++i)
        if (i + 1 == numbers.size() || before(numbers[i], numbers[i + 1]))
            kept.push_back(numbers[i]);
    // cells_ and numbers_ change only after a successful load, so a failed SelectSheet leaves the
    // previous sheet readable.
    NumberCells().swap(numbers);
    Cells().swap(cells_);
    cells_ = std::move(cells);
    numbers_ = std::move(kept);
    rows_ = columns_ = 0;
    for (const auto& [key, text] : cells_) {
        // A cell with empty text does not count as used, so a sheet of blanks reports 0 rows and 0
        // columns.
        if (text.empty()) continue;
        rows_ = std::max(rows_, key.first);
        columns_ = std::max(columns_, key.second);
    }
}

std::string WorkbookReader::Cell(int row, int column) const {
    auto it = cells_.find({row, column});
    return it == cells_.end() ? std::string() : it->second;
}

int WorkbookReader::NumberDigits(int row, int column) const {
    // numbers_ is sorted and has no duplicates, so this binary search finds at most one entry for
    // the cell.
    auto it = std::lower_bound(numbers_.begin(), numbers_.end(), std::pair(row, column),
                               [](const NumberCell& n, std::pair<int, int> at) {
                                   return std::pair(n.Row, n.Column) < at;
                               });
    return it != numbers_.end() && it->Row == row && it->Column == column ? it->Digits : 0;
}

int WorkbookReader::RowCount() const { return rows_; }
int WorkbookReader::ColumnCount() const { return columns_; }

}  // namespace pwmt
