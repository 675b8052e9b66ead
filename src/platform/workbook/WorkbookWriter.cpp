// .xlsx through libxlsxwriter. Adding a workbook, formatting, saving,
// reopening, filling and saving again collapse into one build in memory and
// one write.
#include <xlsxwriter.h>

#include <algorithm>
#include <tuple>

#include "Workbook.h"

namespace pwmt {

namespace {

// Excel's default 56-colour palette, indexes 1 to 56.
constexpr lxw_color_t kPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

uint8_t LxwAlign(HorizontalAlign a) {
    switch (a) {
        case HorizontalAlign::Left: return LXW_ALIGN_LEFT;
        case HorizontalAlign::Center: return LXW_ALIGN_CENTER;
        case HorizontalAlign::Right: return LXW_ALIGN_RIGHT;
        default: return LXW_ALIGN_NONE;
    }
}

// Keeps the workbook closed (and its temporary data freed) on every path.
struct Book {
    lxw_workbook* wb = nullptr;
    ~Book() {
        if (wb) workbook_close(wb);
    }
};

}  // namespace

WorkbookWriter::WorkbookWriter(std::string path) : path_(std::move(path)) {}

void WorkbookWriter::SetFontColorIndex(int index) { fontColorIndex_ = index; }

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
        for (int c = std::min(c1, c2); c <= std::max(c1, c2); ++c) align_[{r, c}] = align;
}

void WorkbookWriter::SetColumnTextFormat(int column) { textColumns_.insert(column); }

void WorkbookWriter::SetColumnWidth(int column, double width) { widths_[column] = width; }

void WorkbookWriter::SetCell(int row, int column, const std::string& text) {
    if (row < 1 || column < 1 || row > 1048576 || column > 16384)
        throw WorkbookError("cell outside the sheet");
    cells_[{row, column}] = text;
}

void WorkbookWriter::Save() {
    Book book;
    lxw_workbook_options options = {};
    options.constant_memory = LXW_FALSE;
    book.wb = workbook_new_opt(path_.c_str(), &options);
    if (!book.wb) throw WorkbookError("cannot create " + path_);
    lxw_worksheet* ws = workbook_add_worksheet(book.wb, nullptr);
    if (!ws) throw WorkbookError("cannot add a worksheet");

    const bool coloured = fontColorIndex_ >= 1 && fontColorIndex_ <= 56;
    // One format per (text column, alignment) pair in use; a cell's own format
    // replaces its column's in Excel, so each carries the font colour too.
    std::map<std::pair<bool, HorizontalAlign>, lxw_format*> formats;
    auto formatFor = [&](bool text, HorizontalAlign align) -> lxw_format* {
        if (!coloured && !text && align == HorizontalAlign::General) return nullptr;
        auto& f = formats[{text, align}];
        if (!f) {
            f = workbook_add_format(book.wb);
            if (coloured) format_set_font_color(f, kPalette[fontColorIndex_ - 1]);
            if (text) format_set_num_format(f, "@");
            if (align != HorizontalAlign::General) format_set_align(f, LxwAlign(align));
        }
        return f;
    };

    std::set<int> columns(textColumns_.begin(), textColumns_.end());
    for (const auto& [c, w] : widths_) columns.insert(c);
    int last = 0;
    for (int c : columns) {
        const double width = widths_.count(c) ? widths_[c] : LXW_DEF_COL_WIDTH;
        worksheet_set_column(ws, static_cast<lxw_col_t>(c - 1), static_cast<lxw_col_t>(c - 1),
                             width, formatFor(textColumns_.count(c) > 0, HorizontalAlign::General));
        last = c;
    }
    if (coloured) {
        // The other columns get the colour too, so that typing later keeps it.
        int from = 1;
        for (int c : columns) {
            if (c > from)
                worksheet_set_column(ws, static_cast<lxw_col_t>(from - 1),
                                     static_cast<lxw_col_t>(c - 2), LXW_DEF_COL_WIDTH,
                                     formatFor(false, HorizontalAlign::General));
            from = c + 1;
        }
        worksheet_set_column(ws, static_cast<lxw_col_t>(std::max(from, last + 1) - 1),
                             LXW_COL_MAX - 1, LXW_DEF_COL_WIDTH,
                             formatFor(false, HorizontalAlign::General));
    }

    std::set<std::pair<int, int>> written;
    for (const auto& [rc, text] : cells_) {
        auto a = align_.find(rc);
        lxw_format* f = formatFor(textColumns_.count(rc.second) > 0,
                                  a == align_.end() ? HorizontalAlign::General : a->second);
        lxw_error e =
            worksheet_write_string(ws, static_cast<lxw_row_t>(rc.first - 1),
                                   static_cast<lxw_col_t>(rc.second - 1), text.c_str(), f);
        if (e != LXW_NO_ERROR)
            throw WorkbookError(std::string("cannot write a cell: ") + lxw_strerror(e));
        written.insert(rc);
    }
    // Aligned cells that hold nothing keep their alignment for later typing.
    for (const auto& [rc, align] : align_) {
        if (written.count(rc)) continue;
        worksheet_write_blank(ws, static_cast<lxw_row_t>(rc.first - 1),
                              static_cast<lxw_col_t>(rc.second - 1),
                              formatFor(textColumns_.count(rc.second) > 0, align));
    }

    lxw_workbook* wb = book.wb;
    book.wb = nullptr;
    lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR) throw WorkbookError("cannot write " + path_ + ": " + lxw_strerror(e));
}

}  // namespace pwmt
