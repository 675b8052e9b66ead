// The .xlsx reader on any bytes: every sheet loads or raises WorkbookError,
// and what loads keeps to the reader's bounds: no cell outside the bounds
// asked for, no blank cell stored, no more cells than a sheet may have, no
// cell longer than a cell holds, no more text than a sheet may have. And what
// a workbook gives is in proportion to what its parts inflate to: the
// distinct texts of its sheet names and cells (a shared string named by many
// cells counts once) come to at most a small multiple of those bytes, whatever
// the parts declare.
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/workbook/WorkbookSources.h"

namespace {

// A number is written in full (up to 309 digits for 1e308, from a 19-byte cell);
// every other value is at most its own bytes.
constexpr size_t kMaxGrowth = 32;

// The bytes the archive's entries inflate to, counted up to `enough`.
size_t InflatedBytes(std::string_view archive, size_t enough) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    zip_error_fini(&error);
    if (!source) std::abort();
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, nullptr);
    if (!zip) {
        zip_source_free(source);
        return 0;
    }
    size_t total = 0;
    std::vector<char> buffer(64 * 1024);
    const zip_int64_t entries = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < entries && total <= enough; ++i) {
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        if (!file) continue;
        zip_int64_t n = 0;
        while (total <= enough && (n = zip_fread(file, buffer.data(), buffer.size())) > 0)
            total += static_cast<size_t>(n);
        zip_fclose(file);
    }
    zip_discard(zip);
    return total;
}

// The distinct texts met, by their hash and length: a collision counts a text
// less, never more.
class DistinctText {
public:
    void Add(std::string_view text) {
        if (seen_.insert(std::hash<std::string_view>{}(text) ^ (text.size() << 1)).second)
            bytes_ += text.size();
    }
    size_t Bytes() const { return bytes_; }

private:
    std::unordered_set<size_t> seen_;
    size_t bytes_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the bounds: the whole sheet or a caller's range.
    if (size < 1) return 0;
    pwmt::WorkbookBounds bounds;
    if (data[0] & 1) bounds = {1 + data[0] / 2, 11};
    const std::string_view archive(reinterpret_cast<const char*>(data) + 1, size - 1);
    DistinctText distinct;
    try {
        auto source = pwmt::OpenXlsxSourceFromMemory(std::string(archive), bounds);
        const std::vector<std::string> names = source->SheetNames();
        for (const std::string& name : names) distinct.Add(name);
        const size_t sheets = names.size();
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
                distinct.Add(cell);
            }
            if (text > pwmt::kWorkbookMaxSheetText) std::abort();
        }
    } catch (const pwmt::WorkbookError&) {
    }
    // Within bound of the file's own bytes needs no inflating; past that, of what it inflates to.
    if (distinct.Bytes() > kMaxGrowth * size &&
        distinct.Bytes() > kMaxGrowth * InflatedBytes(archive, distinct.Bytes() / kMaxGrowth))
        __builtin_trap();
    return 0;
}
