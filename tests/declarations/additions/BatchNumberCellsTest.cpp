// What the batch import makes of number and error cells, the same sheet
// saved as .xls and as .xlsx: an 18-digit ID typed into a General cell (a
// number that kept 15 digits) rejects its row and says how to mend it; a
// 15-digit number is exact and accepted; a date format changes nothing; a
// number in a column the window does not read rejects nothing; error values
// read as their text from both formats, so both give the same verdicts. The
// error workbook gives the numbers that lost digits back as numbers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "business/LostDigits.h"
#include "declarations/additions/AdditionsFixture.h"
#include "declarations/additions/Unit_BatchImportAddEmData.h"
#include "declarations/common/BatchImportEngine.h"
#include "foundation/ui/AdvStringGrid.h"
#include "platform/workbook/Workbook.h"
#include "support/WorkbookParts.h"
#include "support/XlsParts.h"
#include "support/qt/BatchImportFixture.h"

using namespace pwmt;
using namespace pwmt::test;
namespace col = pwmt::batch_col;

namespace {

class BatchNumberCells : public BatchImportFixture<TForm_BatchImportAddEmData, AdditionsFixture> {
protected:
    int RowNamed(const std::string& name) const {
        for (int r = 1; r < Grid().RowCount(); ++r)
            if (Cell(col::Name, r) == name) return r;
        return -1;
    }
};

// A sheet cell: text, number or error value (1-based row and column).
struct SheetCell {
    int Row, Column;
    XlsCell::Kind What;
    std::string Text;
    double Value = 0;
    uint8_t Code = 0;
    uint16_t Xf = 0;  // 0 General, 1 date format 14, 2 the workbook's "yyyy-mm-dd"
};

std::string ColumnLetter(int column) { return std::string(1, static_cast<char>('A' + column - 1)); }

const char* ErrorText(uint8_t code) { return code == 0x07 ? "#DIV/0!" : "#N/A"; }

// The cells as an .xlsx written as Excel writes them (a number in its
// 15-digit form, an error value with t="e").
std::string AsXlsx(const std::string& file, const std::vector<SheetCell>& cells) {
    std::map<int, std::string> rows;
    for (const SheetCell& c : cells) {
        const std::string ref = ColumnLetter(c.Column) + std::to_string(c.Row);
        std::string& row = rows[c.Row];
        switch (c.What) {
            case XlsCell::TextCell:
                row += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + c.Text + "</t></is></c>";
                break;
            case XlsCell::NumberCell: {
                char v[32];
                std::snprintf(v, sizeof v, "%.15G", c.Value);
                row +=
                    "<c r=\"" + ref + "\" s=\"" + std::to_string(c.Xf) + "\"><v>" + v + "</v></c>";
                break;
            }
            case XlsCell::ErrorCell:
                row += "<c r=\"" + ref + "\" t=\"e\"><v>" + ErrorText(c.Code) + "</v></c>";
                break;
        }
    }
    std::string data;
    for (const auto& [r, cellsOfRow] : rows)
        data += "<row r=\"" + std::to_string(r) + "\">" + cellsOfRow + "</row>";
    auto parts = MinimalXlsxParts(data);
    parts["xl/styles.xml"] =
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/></numFmts>"
        "<cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/>"
        "<xf numFmtId=\"164\"/></cellXfs></styleSheet>";
    WriteXlsxParts(file, parts);
    return file;
}

// Text cells as the <row> elements of a sheet.
std::string AsXlsxRows(const std::vector<SheetCell>& cells) {
    std::map<int, std::string> rows;
    for (const SheetCell& c : cells)
        rows[c.Row] += "<c r=\"" + ColumnLetter(c.Column) + std::to_string(c.Row) +
                       "\" t=\"inlineStr\"><is><t>" + c.Text + "</t></is></c>";
    std::string data;
    for (const auto& [r, cellsOfRow] : rows)
        data += "<row r=\"" + std::to_string(r) + "\">" + cellsOfRow + "</row>";
    return data;
}

std::string AsXls(const std::string& file, const std::vector<SheetCell>& cells) {
    std::vector<XlsCell> xls;
    for (const SheetCell& c : cells)
        xls.push_back({c.What, static_cast<uint16_t>(c.Row - 1),
                       static_cast<uint16_t>(c.Column - 1), c.Text, c.Value, c.Code, c.Xf});
    std::ofstream(file, std::ios::binary) << XlsWithCells(xls);
    return file;
}

TEST_F(BatchNumberCells, LostDigitsRejectTheRowAndErrorValuesReadAlikeFromBothFormats) {
    const XlsCell::Kind T = XlsCell::TextCell, N = XlsCell::NumberCell, E = XlsCell::ErrorCell;
    std::vector<SheetCell> cells = {
        {4, 1, T, "序号"}, {4, 2, T, "身份证号码"},    {4, 3, T, "个人编号"},
        {4, 4, T, "姓名"}, {4, 10, T, "工伤缴费基数"}, {4, 11, T, "生育缴费基数"},
    };
    struct Row {
        const char* Name;
        SheetCell Id;
        std::vector<SheetCell> More;  // besides the name and both bases
        std::string Result;           // 检测结果
    };
    const std::string lost = LostDigitsText("身份证号码");
    const Row rows[] = {
        // 110101199003071234 typed into a General cell.
        {"甲", {0, 2, N, "", 110101199003071234.0}, {}, lost},
        {"乙", {0, 2, N, "", 110101900307123.0}, {}, ""},  // 15 digits: exact
        {"丙", {0, 2, T, "110101199003074514"}, {}, ""},
        // 个人编号 is the agency's to give: the window does not read it.
        {"丁", {0, 2, T, "110101199003075011"}, {{0, 3, N, "", 123456789012345678.0}}, ""},
        {"戊",
         {0, 2, T, "110101199003076016"},
         {{0, 10, E, "", 0, 0x07}},
         "工伤缴费基数必须是数字！"},
        // The same in cells formatted as dates (the built-in format, the
        // workbook's own): past the last date, they show their digits.
        {"庚", {0, 2, N, "", 110101199003010238.0, 0, 1}, {}, lost},
        {"辛", {0, 2, N, "", 110101199003020234.0, 0, 2}, {}, lost},
        // Last: an .xls once read an error value as blank, which ended the data.
        {"己", {0, 2, E, "", 0, 0x2A}, {}, "身份证号码格式不正确！"},
    };
    int r = 5;
    for (const Row& row : rows) {
        SheetCell id = row.Id;
        id.Row = r;
        cells.push_back(id);
        cells.push_back({r, 4, T, row.Name});
        bool injury = false;
        for (SheetCell more : row.More) {
            more.Row = r;
            injury = injury || more.Column == 10;
            cells.push_back(more);
        }
        if (!injury) cells.push_back({r, 10, N, "", 3000});
        cells.push_back({r, 11, N, "", 3000});
        ++r;
    }

    for (const std::string& file : {AsXls(home.File("numbers.xls").string(), cells),
                                    AsXlsx(home.File("numbers.xlsx").string(), cells)}) {
        SCOPED_TRACE(file);
        Open();
        Query(file);
        ASSERT_EQ(Grid().RowCount(), 1 + static_cast<int>(std::size(rows)));
        for (const Row& row : rows) {
            SCOPED_TRACE(row.Name);
            const int at = RowNamed(row.Name);
            ASSERT_GT(at, 0);
            EXPECT_EQ(Cell(col::Result, at), row.Result);
            EXPECT_EQ(Grid().RowColor(at).isValid(), !row.Result.empty());
        }
        EXPECT_EQ(Cell(col::IdNumber, RowNamed("甲")), "110101199003071000");
        EXPECT_EQ(Cell(col::IdNumber, RowNamed("乙")), "110101900307123");
        EXPECT_EQ(Cell(col::IdNumber, RowNamed("己")), "#N/A");
        EXPECT_EQ(Cell(col::InjuryBase, RowNamed("戊")), "#DIV/0!");
        EXPECT_EQ(Cell(col::IdNumber, RowNamed("庚")), "110101199003010000");
        EXPECT_EQ(Cell(col::IdNumber, RowNamed("辛")), "110101199003020000");

        // The error workbook keeps a number that lost its digits a number:
        // wherever its rows are imported again, it is refused again; the
        // other IDs are text.
        const std::string errors = home.File("错误.xlsx").string();
        user.ExpectSave(errors);
        window->btnErrorExportClick();
        WorkbookReader book(errors);
        std::map<std::string, int> digits;
        for (int r = 2; r <= book.RowCount(); ++r)
            digits[book.Cell(r, 4)] = book.NumberDigits(r, 2);
        const std::map<std::string, int> expected = {
            {"甲", 18}, {"戊", 0}, {"己", 0}, {"庚", 18}, {"辛", 18}};
        EXPECT_EQ(digits, expected);

        // The clerk copies the refused rows' IDs from the error workbook into
        // the template (a copied cell keeps its kind) and imports it: the
        // numbers that lost digits are refused again.
        const std::string sheet = Part(errors, "xl/worksheets/sheet1.xml");
        std::string again = AsXlsxRows({{4, 1, T, "序号"},
                                        {4, 2, T, "身份证号码"},
                                        {4, 4, T, "姓名"},
                                        {4, 10, T, "工伤缴费基数"},
                                        {4, 11, T, "生育缴费基数"}});
        std::vector<std::string> names;
        for (int r = 2; r <= book.RowCount(); ++r) {
            const std::string ref = "B" + std::to_string(r);
            const size_t at = sheet.find("<c r=\"" + ref + "\"");
            ASSERT_NE(at, std::string::npos) << ref;
            const size_t end = sheet.find("</c>", at);
            ASSERT_NE(end, std::string::npos) << ref;
            std::string copied = sheet.substr(at, end + 4 - at);
            const std::string row = std::to_string(3 + r);
            copied.replace(copied.find(ref), ref.size(), "B" + row);
            again += "<row r=\"" + row + "\">" + copied + "<c r=\"D" + row +
                     "\" t=\"inlineStr\"><is><t>" + book.Cell(r, 4) + "</t></is></c><c r=\"J" +
                     row + "\"><v>3000</v></c><c r=\"K" + row + "\"><v>3000</v></c></row>";
            names.push_back(book.Cell(r, 4));
        }
        const std::string copied = home.File("copied.xlsx").string();
        ASSERT_TRUE(WriteXlsxParts(copied, MinimalXlsxParts(again)));
        Query(copied);
        ASSERT_EQ(Grid().RowCount(), 1 + static_cast<int>(names.size()));
        for (const char* name : {"甲", "庚", "辛"}) {
            SCOPED_TRACE(name);
            const int at = RowNamed(name);
            ASSERT_GT(at, 0);
            EXPECT_NE(Cell(col::Result, at).find(lost), std::string::npos) << Cell(col::Result, at);
        }
    }
}

}  // namespace
