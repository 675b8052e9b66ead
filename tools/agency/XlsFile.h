#pragma once
// A legacy Excel 97-2003 workbook (.xls: BIFF8 records in an OLE2 compound
// file) of one sheet of text cells, for the exports the local agency serves
// under an .xls name. Test tooling, not part of PWMT.
#include <string>
#include <vector>

namespace pwmt::agency {

// The titles in row 1 and the rows below, every cell a string (UTF-8 in,
// stored as BIFF8 unicode text in a shared string table). Throws
// std::length_error past the sheet's 65536 rows or 256 columns, or for a
// text longer than one record holds (4000 characters).
std::string XlsFileBytes(const std::vector<std::string>& titles,
                         const std::vector<std::vector<std::string>>& rows);

}  // namespace pwmt::agency
