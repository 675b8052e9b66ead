// The .xlsx reader on any bytes: every sheet loads or raises WorkbookError,
// and no cell lies outside the bounds asked for.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/workbook/WorkbookSources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the bounds: the whole sheet or a caller's range.
    if (size < 1) return 0;
    pwmt::WorkbookBounds bounds;
    if (data[0] & 1) bounds = {1 + data[0] / 2, 11};
    try {
        auto source = pwmt::OpenXlsxSourceFromMemory(
            std::string(reinterpret_cast<const char*>(data) + 1, size - 1), bounds);
        const size_t sheets = source->SheetNames().size();
        for (size_t i = 0; i < sheets && i < 4; ++i) {
            pwmt::WorkbookReader::Cells cells;
            try {
                source->Load(static_cast<int>(i), cells);
            } catch (const pwmt::WorkbookError&) {
                continue;
            }
            if (cells.size() > static_cast<size_t>(pwmt::kWorkbookMaxCells)) std::abort();
            for (const auto& [at, text] : cells)
                if (at.first < 1 || at.second < 1 || at.first > bounds.LastRow ||
                    at.second > bounds.LastColumn || text.empty())
                    std::abort();
        }
    } catch (const pwmt::WorkbookError&) {
    }
    return 0;
}
