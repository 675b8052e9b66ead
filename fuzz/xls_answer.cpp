// The parent's reader of the .xls helper's answer on any bytes: a decoded
// answer keeps to the bounds and the cell limit, every cell it keeps has a
// text, and those texts written back as text cells decode to the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/workbook/XlsHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pwmt;
    const WorkbookBounds bounds{65536, 256};
    const size_t maxCells = 1000;
    try {
        const xls_helper::Answer answer = xls_helper::Decode(
            std::string_view(reinterpret_cast<const char*>(data), size), bounds, maxCells);
        if (answer.Cells.size() > maxCells || answer.Names.size() > xls_helper::kMaxSheets)
            std::abort();
        std::vector<xls_helper::AnswerCell> cells;
        for (const auto& [at, text] : answer.Cells) {
            if (at.first < 1 || at.second < 1 || at.first > bounds.LastRow ||
                at.second > bounds.LastColumn || text.empty())
                std::abort();
            cells.push_back({static_cast<uint32_t>(at.first), static_cast<uint32_t>(at.second),
                             xls_helper::kText, text});
        }
        const xls_helper::Answer again =
            xls_helper::Decode(xls_helper::Encode(answer.Names, cells), bounds, maxCells);
        if (again.Names != answer.Names || again.Cells != answer.Cells) std::abort();
    } catch (const WorkbookError&) {
    }
    return 0;
}
