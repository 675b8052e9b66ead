#pragma once
// The .xlsx side of the workbook layer (libzip, libxlsxwriter) lives in the
// module pwmt_workbook, loaded on the first .xlsx read or written, so that the
// program starts without those libraries.
#include <memory>
#include <string>

#include "platform/workbook/Workbook.h"

namespace pwmt {

struct WorkbookFormatCalls {
    std::unique_ptr<WorkbookReader::Source> (*OpenXlsx)(const std::string& path,
                                                        const WorkbookBounds& bounds);
    void (*SaveXlsx)(const WorkbookWriter::Sheet& sheet, const std::string& path);
    bool (*IsWholeXlsx)(const std::string& path);
};

// The module's calls, loading it on the first call; throws WorkbookError
// when it cannot be loaded.
const WorkbookFormatCalls& WorkbookFormats();

// In the module: writes the sheet as .xlsx over `path` (throws WorkbookError).
void SaveXlsxFile(const WorkbookWriter::Sheet& sheet, const std::string& path);
// In the module: the check of a written file before it replaces anything: a
// complete archive, every part read to its end with its CRC right, every XML
// part whole. It reads the file part by part in pieces (a buffer, no tree).
bool IsWholeXlsxFile(const std::string& path);

}  // namespace pwmt

// The module's one entry.
extern "C" const pwmt::WorkbookFormatCalls* pwmt_workbook_format_calls();
