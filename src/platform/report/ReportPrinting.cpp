/*
 * Loads the print module once through ProgramModuleEntry and hands out its table of calls. A
 * failed load is kept in the function-local static, so every later call throws the same
 * ReportError with the loader's messages and never retries.
 */
#include "platform/report/ReportPrinting.h"

#include "platform/module/ProgramModule.h"
#include "platform/report/MemTable.h"

namespace pwmt {

const ReportPrintCalls& ReportPrinting() {
    struct Loaded {
        const ReportPrintCalls* calls = nullptr;
        std::string errors;
    };
    static const Loaded loaded = [] {
        Loaded l;
        auto entry = reinterpret_cast<decltype(&pwmt_report_print_calls)>(
            ProgramModuleEntry(PWMT_REPORT_PRINT_MODULE_NAME, PWMT_REPORT_PRINT_MODULE_BUILT,
                               "pwmt_report_print_calls", l.errors));
        if (entry) l.calls = entry();
        return l;
    }();
    if (!loaded.calls) throw ReportError("cannot load the printing module: " + loaded.errors);
    return *loaded.calls;
}

}  // namespace pwmt
