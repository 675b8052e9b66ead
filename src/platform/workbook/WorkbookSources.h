#pragma once
// The two file formats behind WorkbookReader.
#include <memory>
#include <string>
#include <vector>

#include "Workbook.h"

namespace pwmt {

class WorkbookReader::Source {
public:
    virtual ~Source() = default;
    virtual std::vector<std::string> SheetNames() const = 0;
    // Loads sheet `index` (0-based) into cells keyed by 1-based (row, column).
    virtual void Load(int index, Cells& cells) = 0;
};

std::unique_ptr<WorkbookReader::Source> OpenXlsSource(const std::string& path);
std::unique_ptr<WorkbookReader::Source> OpenXlsxSource(const std::string& path);

}  // namespace pwmt
