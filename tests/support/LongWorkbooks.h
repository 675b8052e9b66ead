#pragma once
// Workbooks that take seconds to read whole, as a batch template laid out:
// the titles in row 4 (column A on), then rows of eleven cells from row 5
// (a number in A, an ID as text in B, 3000 in C to K), in both formats.
// Their first rows read at once; the whole sheet takes a while.
#include <string>
#include <vector>

#include "support/WorkbookParts.h"
#include "support/XlsParts.h"

namespace pwmt::test {

inline constexpr char kLongWorkbookId[] = "110101199003074514";

// An .xls of rows 5 to 65,536 (the most an .xls holds): about 720,000 cells.
inline void WriteLongXls(const std::string& file, const std::vector<std::string>& titles) {
    std::vector<XlsCell> cells;
    cells.reserve(titles.size() + 65532u * 11u);
    for (size_t c = 0; c < titles.size(); ++c)
        cells.push_back({XlsCell::TextCell, 3, static_cast<uint16_t>(c), titles[c]});
    for (uint32_t r = 4; r <= 65535; ++r) {
        const uint16_t row = static_cast<uint16_t>(r);
        cells.push_back({XlsCell::NumberCell, row, 0, {}, static_cast<double>(r - 3)});
        cells.push_back({XlsCell::TextCell, row, 1, kLongWorkbookId});
        for (uint16_t c = 2; c < 11; ++c) cells.push_back({XlsCell::NumberCell, row, c, {}, 3000});
    }
    std::ofstream(file, std::ios::binary) << XlsWithCells(cells);
}

// An .xlsx of `rows` rows from row 5 (at most 90,000: a sheet's million cells).
inline bool WriteLongXlsx(const std::string& file, const std::vector<std::string>& titles,
                          uint64_t rows = 90000) {
    std::string head =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
        "main\"><sheetData><row r=\"4\">";
    for (const std::string& title : titles)
        head += "<c t=\"inlineStr\"><is><t>" + title + "</t></is></c>";
    head += "</row>";
    // Rows and cells without references follow on from the one before.
    std::string row = "<row><c><v>1</v></c><c t=\"inlineStr\"><is><t>" +
                      std::string(kLongWorkbookId) + "</t></is></c>";
    for (int c = 3; c <= 11; ++c) row += "<c><v>3000</v></c>";
    row += "</row>";
    return WriteXlsxParts(file, MinimalXlsxParts(""),
                          {{"xl/worksheets/sheet1.xml",
                            RepeatedPart{head, ' ', rows, "</sheetData></worksheet>", row}}});
}

}  // namespace pwmt::test
