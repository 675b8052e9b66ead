// pwmt-xls-reader: reads one sheet of an .xls file through FreeXL and writes
// the sheet names and its cells to standard output in the format of
// XlsHelper.h. It runs in a process of its own because FreeXL reads crafted
// files out of bounds; whatever happens here ends only this process.
#include <freexl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/workbook/XlsHelper.h"

namespace {

using namespace pwmt;

bool ToNumber(const char* text, long long& value) {
    const char* end = text + std::strlen(text);
    auto res = std::from_chars(text, end, value);
    return res.ec == std::errc{} && res.ptr == end && value >= 0;
}

bool WriteAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// FreeXL sizes its tables from the file and can loop long on a crafted one:
// bound its processor time and memory. (AddressSanitizer reserves far more
// address space than any limit worth setting.)
void LimitResources() {
    const rlimit cpu{xls_helper::kCpuLimitSeconds, xls_helper::kCpuLimitSeconds};
    ::setrlimit(RLIMIT_CPU, &cpu);
#if defined(__SANITIZE_ADDRESS__)
    return;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return;
#endif
#endif
    const rlimit memory{rlim_t{2} << 30, rlim_t{2} << 30};
    ::setrlimit(RLIMIT_AS, &memory);
}

struct Handle {
    const void* h = nullptr;
    ~Handle() {
        if (h) freexl_close(h);
    }
};

std::string CellText(const FreeXL_CellValue& value) {
    switch (value.type) {
        case FREEXL_CELL_INT: return std::to_string(value.value.int_value);
        case FREEXL_CELL_DOUBLE: return workbook_detail::NumberText(value.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME: return value.value.text_value ? value.value.text_value : "";
        default: return {};
    }
}

int Main(int argc, char** argv) {
    long long sheet = 0, lastRow = 0, lastColumn = 0, maxCells = 0;
    if (argc != 6 || !ToNumber(argv[2], sheet) || !ToNumber(argv[3], lastRow) ||
        !ToNumber(argv[4], lastColumn) || !ToNumber(argv[5], maxCells))
        return xls_helper::kUsage;
    LimitResources();

    Handle file;
    if (freexl_open(argv[1], &file.h) != FREEXL_OK || !file.h) return xls_helper::kUnreadable;
    unsigned int count = 0;
    if (freexl_get_info(file.h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) count = 0;
    // Sheets are addressed by an unsigned short: those past it cannot be read.
    std::vector<std::string> names;
    for (unsigned int i = 0; i < count && i <= 0xFFFFu; ++i) {
        const char* name = nullptr;
        freexl_get_worksheet_name(file.h, static_cast<unsigned short>(i), &name);
        std::string text = name ? name : "";
        if (text.size() > xls_helper::kMaxNameBytes) text.resize(xls_helper::kMaxNameBytes);
        names.push_back(std::move(text));
    }

    std::vector<xls_helper::CellText> cells;
    if (sheet < static_cast<long long>(names.size())) {
        if (freexl_select_active_worksheet(file.h, static_cast<unsigned short>(sheet)) != FREEXL_OK)
            return xls_helper::kUnreadable;
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(file.h, &rows, &columns) != FREEXL_OK)
            return xls_helper::kUnreadable;
        const unsigned int rowEnd =
            static_cast<unsigned long long>(rows) < static_cast<unsigned long long>(lastRow)
                ? rows
                : static_cast<unsigned int>(lastRow);
        const unsigned int columnEnd =
            columns < lastColumn ? columns : static_cast<unsigned int>(lastColumn);
        for (unsigned int r = 0; r < rowEnd; ++r) {
            for (unsigned int c = 0; c < columnEnd; ++c) {
                FreeXL_CellValue value;
                if (freexl_get_cell_value(file.h, r, static_cast<unsigned short>(c), &value) !=
                    FREEXL_OK)
                    continue;
                std::string text = CellText(value);
                if (text.empty()) continue;
                if (text.size() > xls_helper::kMaxTextBytes) return xls_helper::kUnreadable;
                if (static_cast<long long>(cells.size()) >= maxCells)
                    return xls_helper::kTooManyCells;
                cells.push_back({r + 1, c + 1, std::move(text)});
            }
        }
    }
    return WriteAll(xls_helper::Encode(names, cells)) ? xls_helper::kOk : xls_helper::kUnreadable;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Main(argc, argv);
    } catch (const std::bad_alloc&) {
        return xls_helper::kNoMemory;
    }
}
