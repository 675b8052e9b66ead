// The module pwmt_workbook: .xlsx read through libzip, written through libxlsxwriter.
#include "platform/workbook/WorkbookModule.h"

#include "platform/workbook/WorkbookSources.h"

// C linkage and default visibility keep this name unmangled and exported, so the program can
// resolve it by name.
extern "C" __attribute__((visibility("default"))) const pwmt::WorkbookFormatCalls*
pwmt_workbook_format_calls() {
    // This is static, so the returned pointer stays valid while the module is loaded. Its order
    // must follow the fields of WorkbookFormatCalls.
    static const pwmt::WorkbookFormatCalls calls = {pwmt::OpenXlsxSource,   pwmt::BeginXlsxFile,
                                                    pwmt::WriteXlsxFileRow, pwmt::FinishXlsxFile,
                                                    pwmt::EndXlsxFile,      pwmt::IsWholeXlsxFile};
    return &calls;
}
