#pragma once
// The two file formats behind WorkbookReader.
#include <memory>
#include <string>
#include <vector>

#include "platform/workbook/Workbook.h"

namespace pwmt {

class WorkbookReader::Source {
public:
    virtual ~Source() = default;
    virtual std::vector<std::string> SheetNames() const = 0;
    // Loads sheet `index` (0-based) into cells keyed by 1-based (row, column),
    // only those within the bounds the source was opened with; `numbers`,
    // when given, gets the number cells among them, in the order read.
    virtual void Load(int index, Cells& cells, NumberCells* numbers) = 0;
    void Load(int index, Cells& cells) { Load(index, cells, nullptr); }
    // Drops the stop flag it was opened with: later loads run to their end.
    virtual void ForgetStop() = 0;
};

std::unique_ptr<WorkbookReader::Source> OpenXlsSource(const std::string& path,
                                                      const WorkbookBounds& bounds);
std::unique_ptr<WorkbookReader::Source> OpenXlsxSource(const std::string& path,
                                                       const WorkbookBounds& bounds);
// The same from the bytes of an .xlsx file (the fuzz target reads them so).
std::unique_ptr<WorkbookReader::Source> OpenXlsxSourceFromMemory(std::string bytes,
                                                                 const WorkbookBounds& bounds);

}  // namespace pwmt
