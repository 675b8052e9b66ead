/*
 * Loads the workbook module on first use and hands out the table of .xlsx calls it exports. A
 * failed load keeps its errors, and every later call throws them as WorkbookError.
 */
#include "platform/module/ProgramModule.h"
#include "platform/workbook/WorkbookModule.h"

namespace pwmt {

const WorkbookFormatCalls& WorkbookFormats() {
    struct Loaded {
        const WorkbookFormatCalls* calls = nullptr;
        std::string errors;
    };
    // This runs once, under C++'s guarantee for function-local statics, and a failed load is never
    // retried.
    static const Loaded loaded = [] {
        Loaded l;
        auto entry = reinterpret_cast<decltype(&pwmt_workbook_format_calls)>(
            ProgramModuleEntry(PWMT_WORKBOOK_MODULE_NAME, PWMT_WORKBOOK_MODULE_BUILT,
                               "pwmt_workbook_format_calls", l.errors));
        if (entry) l.calls = entry();
        return l;
    }();
    if (!loaded.calls) throw WorkbookError("cannot load the workbook module: " + loaded.errors);
    return *loaded.calls;
}

}  // namespace pwmt
