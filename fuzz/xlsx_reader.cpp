// The .xlsx reader on any bytes: every sheet loads or raises WorkbookError,
// and what loads keeps to the reader's bounds: no cell outside the bounds
// asked for, no blank cell stored, no more cells than a sheet may have, no
// cell longer than a cell holds, no more text than a sheet may have.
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
            size_t text = 0;
            for (const auto& [at, cell] : cells) {
                if (at.first < 1 || at.second < 1 || at.first > bounds.LastRow ||
                    at.second > bounds.LastColumn || cell.empty())
                    std::abort();
                if (pwmt::workbook_detail::Utf16Length(cell) >
                    static_cast<size_t>(pwmt::kWorkbookMaxCellChars))
                    std::abort();
                text += cell.size();
            }
            if (text > pwmt::kWorkbookMaxSheetText) std::abort();
        }
    } catch (const pwmt::WorkbookError&) {
    }
    return 0;
}
