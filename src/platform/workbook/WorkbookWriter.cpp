#include <algorithm>
#include <cmath>

#include "platform/workbook/Workbook.h"
#include "platform/workbook/WorkbookModule.h"

namespace pwmt {

WorkbookWriter::WorkbookWriter(std::string path) : path_(std::move(path)) {}

WorkbookWriter::~WorkbookWriter() {
    // Not saved: the temporary file goes, the target stays as it was.
    if (stream_) WorkbookFormats().EndXlsx(stream_);
}

void WorkbookWriter::SetFontColorIndex(int index) { formats_.FontColorIndex = index; }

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
        for (int c = std::min(c1, c2); c <= std::max(c1, c2); ++c) formats_.Align[{r, c}] = align;
}

void WorkbookWriter::SetColumnTextFormat(int column) { formats_.TextColumns.insert(column); }

void WorkbookWriter::SetColumnWidth(int column, double width) { formats_.Widths[column] = width; }

void WorkbookWriter::Place(int row, int column) {
    if (row < 1 || column < 1 || row > kWorkbookMaxRows || column > kWorkbookMaxColumns)
        throw WorkbookError("cell outside the sheet");
    if (saved_) throw WorkbookError("the workbook has been saved");
    if (row < row_) throw WorkbookError("row " + std::to_string(row) + " was written already");
    if (row > row_) {
        WriteUpTo(row);
        row_ = row;
    }
}

void WorkbookWriter::SetNumberCell(int row, int column, double value) {
    if (!std::isfinite(value)) throw WorkbookError("not a number a cell can hold");
    Place(row, column);
    cells_[column] = {workbook_detail::NumberText(value), true};
}

namespace {
// The characters of a text as the library counts them: written, with the
// escapes of what XML cannot hold (seven characters each).
size_t WrittenChars(std::string_view text) {
    // An escape is at most seven characters for one: a short text cannot reach the limit.
    if (text.size() * 7 <= static_cast<size_t>(kWorkbookMaxCellChars))
        return workbook_detail::Utf16Length(text);
    return workbook_detail::Utf16Length(workbook_detail::EscapeForCell(text));
}
}  // namespace

void WorkbookWriter::SetCell(int row, int column, const std::string& text) {
    Place(row, column);
    // Excel refuses a longer cell (and the library the whole workbook):
    // the start is written and the caller told.
    constexpr size_t most = static_cast<size_t>(kWorkbookMaxCellChars);
    if (WrittenChars(text) > most) {
        std::string_view kept = workbook_detail::CutToChars(text, most);
        // Escapes take room: shorter until the written text fits (a
        // character is at most seven written).
        for (size_t written; (written = WrittenChars(kept)) > most;)
            kept = workbook_detail::CutToChars(
                kept, workbook_detail::Utf16Length(kept) - (written - most + 6) / 7);
        cells_[column] = {std::string(kept), false};
        cut_.emplace_back(row, column);
        return;
    }
    cells_[column] = {text, false};
}

void WorkbookWriter::WriteRow(int row, const std::map<int, Pending>* cells) {
    // The row's cells and its aligned blanks, by column.
    std::vector<RowCell> out;
    auto aligned = formats_.Align.lower_bound({row, 0});
    const auto alignedEnd = formats_.Align.lower_bound({row + 1, 0});
    auto cell = cells ? cells->begin() : std::map<int, Pending>::const_iterator{};
    const auto cellEnd = cells ? cells->end() : std::map<int, Pending>::const_iterator{};
    while (cell != cellEnd || aligned != alignedEnd) {
        const bool takeCell =
            cell != cellEnd && (aligned == alignedEnd || cell->first <= aligned->first.second);
        const int column = takeCell ? cell->first : aligned->first.second;
        const bool alignedHere = aligned != alignedEnd && aligned->first.second == column;
        out.push_back({column, takeCell ? &cell->second.Text : nullptr,
                       takeCell && cell->second.Number,
                       alignedHere ? aligned->second : HorizontalAlign::General});
        if (takeCell) ++cell;
        if (alignedHere) ++aligned;
    }
    if (out.empty()) return;
    if (!stream_) stream_ = WorkbookFormats().BeginXlsx(path_, formats_);
    WorkbookFormats().WriteXlsxRow(stream_, row, out);
}

void WorkbookWriter::WriteUpTo(int next) {
    const int pending = row_;
    if (pending > 0) WriteRow(pending, &cells_);
    cells_.clear();
    // Rows that hold only aligned blanks, between it and the next.
    for (auto it = formats_.Align.lower_bound({pending + 1, 0});
         it != formats_.Align.end() && it->first.first < next;
         it = formats_.Align.lower_bound({it->first.first + 1, 0}))
        WriteRow(it->first.first, nullptr);
}

// The formatting is written by the workbook module, loaded on the first
// workbook.
void WorkbookWriter::Save() {
    if (saved_) throw WorkbookError("the workbook has been saved");
    saved_ = true;
    WriteUpTo(kWorkbookMaxRows + 1);
    const WorkbookFormatCalls& calls = WorkbookFormats();
    if (!stream_) stream_ = calls.BeginXlsx(path_, formats_);
    Stream* stream = stream_;
    stream_ = nullptr;
    struct Ended {
        Stream* s;
        ~Ended() { WorkbookFormats().EndXlsx(s); }
    } ended{stream};
    calls.FinishXlsx(stream);
}

}  // namespace pwmt
