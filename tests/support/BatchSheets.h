#pragma once
// Batch-import sheets as their templates lay them out, written with the
// program's own workbook writer.
#include <string>
#include <vector>

#include "platform/workbook/Workbook.h"

namespace pwmt::test {

// Writes a sheet: `heading` in A1 when given, the column titles (序号 first)
// in row `titleRow`, then a row a person below them, numbered from 1 in
// column A with the person's cells from column B.
inline void WriteBatchSheet(const std::string& path, const std::vector<std::string>& titles,
                            const std::vector<std::vector<std::string>>& persons, int titleRow = 1,
                            const std::string& heading = {}) {
    WorkbookWriter w(path);
    if (!heading.empty()) w.SetCell(1, 1, heading);
    for (size_t c = 0; c < titles.size(); ++c)
        w.SetCell(titleRow, static_cast<int>(c) + 1, titles[c]);
    for (size_t i = 0; i < persons.size(); ++i) {
        const int r = titleRow + 1 + static_cast<int>(i);
        w.SetCell(r, 1, std::to_string(i + 1));
        for (size_t c = 0; c < persons[i].size(); ++c)
            w.SetCell(r, static_cast<int>(c) + 2, persons[i][c]);
    }
    w.Save();
}

}  // namespace pwmt::test
