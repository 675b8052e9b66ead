#pragma once
// Spreadsheet files for the batch imports, their error workbooks and the ID
// lists: a reader of .xls (xlrd, in a helper process of its own) and .xlsx
// (libzip + libxml2) that gives each cell as the text Excel shows, and a
// writer of .xlsx (libxlsxwriter) that writes every value as a string. The
// .xlsx libraries are in a module loaded on the first .xlsx read or written.
#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pwmt {

// Told to the user when a workbook cannot be read.
inline constexpr const char* kCannotOpenWorkbookText = "无法打开Xls文件，请确认已经安装EXCEL!";

class WorkbookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A read ended because its stop flag was set (the clerk stopped the wait).
class WorkbookStopped : public WorkbookError {
public:
    WorkbookStopped() : WorkbookError("the workbook read was stopped") {}
};

// The sheet's limits as Excel has them.
inline constexpr int kWorkbookMaxRows = 1048576;
inline constexpr int kWorkbookMaxColumns = 16384;
// A worksheet with more cells than this is refused rather than read: a small
// file can name millions of cells. Every cell the sheet names up to the last
// row read counts, wanted or not, in both formats.
inline constexpr int kWorkbookMaxCells = 1000000;
// A cell holds at most this many characters (UTF-16 units, as Excel counts
// them); a sheet with a longer cell in the part a caller reads is refused.
inline constexpr int kWorkbookMaxCellChars = 32767;
// The text of the cells read from one sheet, in bytes, every cell counted
// (a small file can name one long string from thousands of cells); a sheet
// with more is refused.
inline constexpr size_t kWorkbookMaxSheetText = 64u * 1024u * 1024u;

// A spreadsheet keeps 15 significant digits of a number: a number cell that
// shows more (an 18-digit ID typed into a General cell) lost the rest.
inline constexpr int kWorkbookExactDigits = 15;

// The part of a sheet a caller reads: cells past the last row or column are
// never loaded, and reading a sheet stops at its first row past the last row.
// Stop, when given, is looked at as the file is read: once set, the read
// ends soon with WorkbookStopped. It is used while the reader is made only
// (the opening and worksheet 1) and must live that long.
struct WorkbookBounds {
    int LastRow = kWorkbookMaxRows;
    int LastColumn = kWorkbookMaxColumns;
    const std::atomic<bool>* Stop = nullptr;
};

class WorkbookReader {
public:
    // Opens the file by its content (an .xls renamed .xlsx still reads) and
    // selects worksheet 1. Throws WorkbookError when it is neither, when it
    // cannot be read, or when a sheet is beyond the limits above (cells, the
    // length of a cell read, the text of the cells read).
    explicit WorkbookReader(const std::string& path, WorkbookBounds bounds = {});
    ~WorkbookReader();
    WorkbookReader(const WorkbookReader&) = delete;
    WorkbookReader& operator=(const WorkbookReader&) = delete;

    int SheetCount() const;
    std::string SheetName(int sheet) const;  // 1-based
    // Worksheets(n): 1-based; throws WorkbookError when there is no such sheet.
    void SelectSheet(int sheet);

    // Cells(row, column) of the selected sheet, 1-based, as text: strings as
    // they are, numbers in plain decimal (an 18-digit number keeps all its
    // digits, never "3.2E+17"), dates "yyyy-MM-dd" (with " hh:mm:ss" when the
    // value has a time), booleans "TRUE"/"FALSE"; a blank cell is "".
    std::string Cell(int row, int column) const;
    // The digits a number cell shows in plain decimal, from its first
    // non-zero digit (18 for 110101199003071000), whatever the cell's format
    // (a date format included); 0 when the cell holds no number (text, a
    // boolean, an error value, blank). More than kWorkbookExactDigits: the
    // digits after the 15th were lost.
    int NumberDigits(int row, int column) const;
    // Last used row and column of the selected sheet within the bounds (0 when empty).
    int RowCount() const;
    int ColumnCount() const;

    // Internal: each format loads a sheet into this shape.
    using Cells = std::map<std::pair<int, int>, std::string>;
    // The number cells among them, with the digits each shows.
    struct NumberCell {
        int Row, Column, Digits;
    };
    using NumberCells = std::vector<NumberCell>;
    class Source;

private:
    std::unique_ptr<Source> source_;
    WorkbookBounds bounds_;
    Cells cells_;
    NumberCells numbers_;  // sorted by row and column
    int rows_ = 0, columns_ = 0;
};

enum class HorizontalAlign { General, Left, Center, Right };

// Writes one worksheet as .xlsx, row by row as its cells are set: what a
// row holds is written once a later row is begun, so the workbook costs a
// row's memory whatever its length. Rows are set in order (a cell of a row
// already written is refused); the formatting is set before the rows it is
// to apply to. The file replaces the target only when Save finds it whole.
class WorkbookWriter {
public:
    explicit WorkbookWriter(std::string path);
    ~WorkbookWriter();
    WorkbookWriter(const WorkbookWriter&) = delete;
    WorkbookWriter& operator=(const WorkbookWriter&) = delete;

    // Cells.Font.ColorIndex for every cell (Excel's default palette; 5 is blue).
    void SetFontColorIndex(int index);
    // Range(...).HorizontalAlignment for "A1" or "A1:E1".
    void SetHorizontalAlignment(const std::string& range, HorizontalAlign align);
    // Columns(n).NumberFormatLocal := "@" (text) and Columns(n).ColumnWidth, 1-based.
    void SetColumnTextFormat(int column);
    void SetColumnWidth(int column, double width);
    // Cells(row, column) := text, 1-based; always a string, never a formula.
    // A text longer than a cell holds (kWorkbookMaxCellChars) is cut to it.
    // Throws WorkbookError for a row already written, or when writing fails.
    void SetCell(int row, int column, const std::string& text);
    // Cells(row, column) := a number (never text): what must read back as
    // the number it is, digits lost included.
    void SetNumberCell(int row, int column, double value);
    // The cells whose text was cut, in the order they were set.
    const std::vector<std::pair<int, int>>& CutCells() const { return cut_; }

    // Writes the rest and puts the file in place; throws WorkbookError when it
    // cannot be written (the target is then as it was). Once only: the rows
    // are not kept.
    void Save();

    // Internal: the formatting the module writes with.
    struct Formats {
        int FontColorIndex = 0;
        std::map<std::pair<int, int>, HorizontalAlign> Align;
        std::set<int> TextColumns;
        std::map<int, double> Widths;
    };
    // Internal: one cell of a row as the module writes it; no text is a
    // blank that keeps its alignment.
    struct RowCell {
        int Column;
        const std::string* Text;
        bool Number;
        HorizontalAlign Align;
    };
    class Stream;  // the module's writing

private:
    struct Pending {
        std::string Text;
        bool Number = false;
    };
    void Place(int row, int column);
    // Writes the pending row and the aligned blanks of rows before `next`.
    void WriteUpTo(int next);
    void WriteRow(int row, const std::map<int, Pending>* cells);

    std::string path_;
    Formats formats_;
    Stream* stream_ = nullptr;
    bool saved_ = false;
    int row_ = 0;                   // the row being set, not yet written
    std::map<int, Pending> cells_;  // its cells by column
    std::vector<std::pair<int, int>> cut_;
};

// Helpers shared by the two readers (exposed for the tests).
namespace workbook_detail {
// A number as Excel shows it in a General cell, without exponent: at most 15
// significant digits, trailing zeros dropped.
std::string NumberText(double value);
// The digits NumberText shows, from the first non-zero one (0 shows one).
int NumberDigits(double value);
// An Excel serial date (1900 or 1904 system) as "yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss" or "hh:mm:ss".
std::string SerialDateText(double serial, bool date1904);
// Whether a number format (built-in id or format code) shows a date or time.
bool IsDateFormat(int numFmtId, const std::string& formatCode);
// Excel's escapes in the text of an .xlsx cell: "_xHHHH_" is the UTF-16 unit
// HHHH (two for a character past the BMP), so "_x000D_" is a carriage return
// and "_x005F_" a "_"; one that names no character (a lone surrogate, NUL)
// stays as written.
std::string DecodeEscapes(std::string_view text);
// A text as an .xlsx cell holds it, to read back as it was: what XML cannot
// hold (control characters but tab and line feed, U+FFFE, U+FFFF) as escapes,
// a "_" that would start an escape as "_x005F_"; a NUL is dropped and a byte
// that is no UTF-8 becomes U+FFFD.
std::string EscapeForCell(std::string_view text);
// "B12" -> row 12, column 2; false when it is not a cell reference.
bool ParseCellRef(const std::string& ref, int& row, int& column);
// The length of UTF-8 text in UTF-16 units, as Excel counts characters.
size_t Utf16Length(std::string_view text);
// The longest start of the text within `chars` UTF-16 units that ends on a
// whole character.
std::string_view CutToChars(std::string_view text, size_t chars);
}  // namespace workbook_detail

}  // namespace pwmt
