#pragma once
// The .xlsx side of the workbook layer (libzip, libxlsxwriter) lives in the
// module pwmt_workbook, loaded on the first .xlsx read or written, so that the
// program starts without those libraries.
#include <memory>
#include <string>
#include <vector>

#include "platform/workbook/Workbook.h"

namespace pwmt {

struct WorkbookFormatCalls {
    std::unique_ptr<WorkbookReader::Source> (*OpenXlsx)(const std::string& path,
                                                        const WorkbookBounds& bounds);
    // Writing an .xlsx over `path`: begun into a temporary file beside it,
    // written row by row in order (the formatting read as each row is
    // written, and at the end), finished (checked, then put in place) or
    // ended (the temporary file removed unless finished). Each throws
    // WorkbookError but End.
    WorkbookWriter::Stream* (*BeginXlsx)(const std::string& path,
                                         const WorkbookWriter::Formats& formats);
    void (*WriteXlsxRow)(WorkbookWriter::Stream* stream, int row,
                         const std::vector<WorkbookWriter::RowCell>& cells);
    void (*FinishXlsx)(WorkbookWriter::Stream* stream);
    void (*EndXlsx)(WorkbookWriter::Stream* stream);
    bool (*IsWholeXlsx)(const std::string& path);
};

// The module's calls, loading it on the first call; throws WorkbookError
// when it cannot be loaded.
const WorkbookFormatCalls& WorkbookFormats();

// In the module: the calls above.
WorkbookWriter::Stream* BeginXlsxFile(const std::string& path,
                                      const WorkbookWriter::Formats& formats);
void WriteXlsxFileRow(WorkbookWriter::Stream* stream, int row,
                      const std::vector<WorkbookWriter::RowCell>& cells);
void FinishXlsxFile(WorkbookWriter::Stream* stream);
void EndXlsxFile(WorkbookWriter::Stream* stream);
// In the module: the check of a written file before it replaces anything: a
// complete archive, every part read to its end with its CRC right, every XML
// part whole. It reads the file part by part in pieces (a buffer, no tree).
bool IsWholeXlsxFile(const std::string& path);

}  // namespace pwmt

// The module's one entry.
extern "C" const pwmt::WorkbookFormatCalls* pwmt_workbook_format_calls();
