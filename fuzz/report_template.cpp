// Report definition files on any bytes: a template or a ReportError, and a
// template read has at least one row per page.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "FuzzHome.h"
#include "platform/report/MemTable.h"
#include "platform/report/ReportTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path =
        fuzz::Scratch(std::string_view(reinterpret_cast<const char*>(data), size), "report.xml");
    try {
        const pwmt::ReportTemplate t = pwmt::LoadReportTemplate(path.string());
        if (t.rowsPerPage < 1) std::abort();
    } catch (const pwmt::ReportError&) {
    }
    return 0;
}
