// Test tooling, not part of PWMT.
#include "agency/XlsFile.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace pwmt::agency {

namespace {

// The most data one BIFF8 record carries; more goes on in CONTINUE records.
constexpr size_t kMaxRecordData = 8224;
// Every text fits one record whole, so no string is cut between two.
constexpr size_t kMaxTextUnits = 4000;
constexpr size_t kMaxRows = 65536;
constexpr size_t kMaxColumns = 256;
// Cells use the first cell format, after Excel's 15 style formats.
constexpr uint16_t kCellXf = 15;

void Put8(std::string& out, uint32_t v) { out += static_cast<char>(v & 0xFF); }
void Put16(std::string& out, uint32_t v) {
    Put8(out, v);
    Put8(out, v >> 8);
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void Set32(std::string& out, size_t at, uint32_t v) {
    std::string bytes;
    Put32(bytes, v);
    out.replace(at, 4, bytes);
}

std::string Record(uint16_t type, const std::string& data) {
    std::string r;
    Put16(r, type);
    Put16(r, static_cast<uint32_t>(data.size()));
    return r + data;
}

// UTF-16 code units of UTF-8 text; a malformed byte stands as U+FFFD.
std::u16string Utf16(const std::string& utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        size_t len = 1;
        uint32_t cp = c;
        if (c >= 0xF0 && c < 0xF8)
            len = 4, cp = c & 0x07;
        else if (c >= 0xE0)
            len = 3, cp = c & 0x0F;
        else if (c >= 0xC0)
            len = 2, cp = c & 0x1F;
        bool ok = c < 0x80 || (c >= 0xC0 && c < 0xF8 && i + len <= utf8.size());
        for (size_t k = 1; ok && k < len; ++k) {
            const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
            ok = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (!ok || cp > 0x10FFFF) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
    return out;
}

// The characters of a BIFF8 string after its length: the option byte, then
// one byte a character when every one is below U+0100, else UTF-16LE.
std::string StringBody(const std::u16string& text) {
    const bool wide = std::any_of(text.begin(), text.end(), [](char16_t u) { return u > 0xFF; });
    std::string out;
    Put8(out, wide ? 0x01 : 0x00);
    for (char16_t u : text) wide ? Put16(out, u) : Put8(out, u);
    return out;
}

// An XLUnicodeString with a 16-bit length (the shared strings), or an
// 8-bit one (font and sheet names).
std::string LongString(const std::u16string& text) {
    std::string out;
    Put16(out, static_cast<uint32_t>(text.size()));
    return out + StringBody(text);
}
std::string ShortString(const std::u16string& text) {
    std::string out;
    Put8(out, static_cast<uint32_t>(text.size()));
    return out + StringBody(text);
}

// Columns wide enough for their longest text (a CJK character is two).
uint16_t ColumnWidth(size_t displayChars) {
    const size_t chars = std::clamp<size_t>(displayChars + 2, 8, 60);
    return static_cast<uint16_t>(chars * 256);
}
size_t DisplayWidth(const std::u16string& text) {
    size_t width = 0;
    for (char16_t u : text) width += u >= 0x1100 ? 2 : 1;
    return width;
}

// The shared string table: each distinct text once, cells by index.
class SharedStrings {
public:
    uint32_t Add(const std::u16string& text) {
        ++total_;
        auto [it, added] = index_.emplace(text, static_cast<uint32_t>(texts_.size()));
        if (added) texts_.push_back(text);
        return it->second;
    }

    // SST and its CONTINUE records, then EXTSST (where every eighth string or
    // so starts, for Excel's lookups), for an SST starting at stream offset `at`.
    std::string Records(size_t at) const {
        const size_t perBucket = std::max<size_t>(8, (texts_.size() + 127) / 128);
        std::vector<std::string> bodies(1);
        Put32(bodies[0], total_);
        Put32(bodies[0], static_cast<uint32_t>(texts_.size()));
        std::vector<std::pair<size_t, size_t>> buckets;  // record, offset in its data
        for (size_t i = 0; i < texts_.size(); ++i) {
            const std::string bytes = LongString(texts_[i]);
            if (bodies.back().size() + bytes.size() > kMaxRecordData) bodies.emplace_back();
            if (i % perBucket == 0) buckets.emplace_back(bodies.size() - 1, bodies.back().size());
            bodies.back() += bytes;
        }
        std::string out;
        std::vector<size_t> starts;
        for (size_t r = 0; r < bodies.size(); ++r) {
            starts.push_back(at + out.size());
            out += Record(r == 0 ? 0x00FC : 0x003C, bodies[r]);
        }
        std::string ext;
        Put16(ext, static_cast<uint32_t>(perBucket));
        for (const auto& [record, offset] : buckets) {
            Put32(ext, static_cast<uint32_t>(starts[record] + 4 + offset));
            Put16(ext, static_cast<uint32_t>(4 + offset));
            Put16(ext, 0);
        }
        return out + Record(0x00FF, ext);
    }

private:
    uint32_t total_ = 0;
    std::vector<std::u16string> texts_;
    std::map<std::u16string, uint32_t> index_;
};

std::string Bof(uint16_t kind) {
    std::string d;
    Put16(d, 0x0600);  // BIFF8
    Put16(d, kind);    // 5 workbook globals, 0x10 worksheet
    Put16(d, 0x0DBB);  // build
    Put16(d, 0x07CC);  // year
    Put32(d, 0);
    Put32(d, 6);  // lowest BIFF version that reads it
    return Record(0x0809, d);
}

// The globals' formatting: one font, the 15 style formats Excel expects and
// one cell format, the Normal style.
std::string Formats() {
    std::string out;
    std::string font;
    Put16(font, 240);     // 12 pt
    Put16(font, 0);       // plain
    Put16(font, 0x7FFF);  // automatic colour
    Put16(font, 400);     // normal weight
    Put16(font, 0);
    Put8(font, 0), Put8(font, 0), Put8(font, 0x86), Put8(font, 0);  // GB2312 character set
    font += ShortString(u"宋体");
    // Excel skips font index 4 and wants the four before it.
    for (int i = 0; i < 4; ++i) out += Record(0x0031, font);
    for (int i = 0; i <= kCellXf; ++i) {
        const bool style = i < kCellXf;
        std::string xf;
        Put16(xf, 0);                        // font
        Put16(xf, 0);                        // General
        Put16(xf, style ? 0xFFF5 : 0x0001);  // locked; a style, or a cell of style 0
        Put8(xf, 0x20);                      // bottom-aligned
        Put8(xf, 0);                         // no rotation
        Put8(xf, 0);                         // no indent, left-to-right
        Put8(xf, style ? 0xF4 : 0x00);       // which attributes a style leaves alone
        Put32(xf, 0), Put32(xf, 0);          // no borders
        Put16(xf, 0x20C0);                   // automatic pattern colours
        out += Record(0x00E0, xf);
    }
    std::string normal;
    Put16(normal, 0x8000);  // built in, format 0
    Put8(normal, 0), Put8(normal, 0xFF);
    return out + Record(0x0293, normal);
}

std::string Globals(const SharedStrings& strings) {
    std::string out = Bof(0x0005);
    std::string codepage;
    Put16(codepage, 1200);  // UTF-16
    out += Record(0x0042, codepage);
    std::string window;
    for (uint32_t v : {0u, 0u, 0x4000u, 0x2000u, 0x0038u, 0u, 0u, 1u, 0x0258u}) Put16(window, v);
    out += Record(0x003D, window);
    out += Formats();
    const size_t sheetAt = out.size() + 4;
    std::string sheet;
    Put32(sheet, 0);                 // its position, set below
    Put8(sheet, 0), Put8(sheet, 0);  // visible worksheet
    sheet += ShortString(u"Sheet1");
    out += Record(0x0085, sheet);
    out += strings.Records(out.size());
    out += Record(0x000A, "");
    Set32(out, sheetAt, static_cast<uint32_t>(out.size()));
    return out;
}

// The workbook stream as the "Workbook" stream of a version 3 compound file
// (512-byte sectors): header, the stream's sectors, one directory sector,
// then the FAT.
std::string CompoundFile(std::string stream) {
    constexpr size_t kSector = 512;
    constexpr uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD;
    // A smaller stream would belong in the mini stream.
    if (stream.size() < 4096) stream.resize(4096, '\0');
    const uint32_t size = static_cast<uint32_t>(stream.size());
    const uint32_t sectors = static_cast<uint32_t>((stream.size() + kSector - 1) / kSector);
    stream.resize(sectors * kSector, '\0');
    uint32_t fatSectors = 1;
    while (sectors + 1 + fatSectors > fatSectors * (kSector / 4)) ++fatSectors;
    if (fatSectors > 109) throw std::length_error("workbook too large for the header's FAT list");
    const uint32_t directory = sectors, firstFat = sectors + 1;

    std::string header;
    header += std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header += std::string(16, '\0');  // class id
    Put16(header, 0x003E);            // minor version
    Put16(header, 3);                 // major version: 512-byte sectors
    Put16(header, 0xFFFE);            // little-endian
    Put16(header, 9);                 // sector size 2^9
    Put16(header, 6);                 // mini sector size 2^6
    header += std::string(6, '\0');
    Put32(header, 0);  // directory sectors (always 0 in version 3)
    Put32(header, fatSectors);
    Put32(header, directory);
    Put32(header, 0);     // transaction signature
    Put32(header, 4096);  // mini stream cut-off
    Put32(header, kEnd);  // no mini FAT
    Put32(header, 0);
    Put32(header, kEnd);  // no DIFAT sectors
    Put32(header, 0);
    for (uint32_t i = 0; i < 109; ++i) Put32(header, i < fatSectors ? firstFat + i : kFree);

    std::string dir;
    auto entry = [&dir](const std::u16string& name, uint8_t type, uint32_t child, uint32_t start,
                        uint32_t bytes) {
        std::string e;
        for (char16_t u : name) Put16(e, u);
        e.resize(64, '\0');
        Put16(e, name.empty() ? 0 : static_cast<uint32_t>(2 * (name.size() + 1)));
        Put8(e, type);
        Put8(e, 1);  // black
        Put32(e, kFree), Put32(e, kFree), Put32(e, child);
        e.resize(116, '\0');  // class id, state, times
        Put32(e, start), Put32(e, bytes), Put32(e, 0);
        dir += e;
    };
    entry(u"Root Entry", 5, 1, kEnd, 0);
    entry(u"Workbook", 2, kFree, 0, size);
    entry(u"", 0, kFree, kFree, 0);
    entry(u"", 0, kFree, kFree, 0);

    std::string fat;
    for (uint32_t i = 0; i < sectors; ++i) Put32(fat, i + 1 < sectors ? i + 1 : kEnd);
    Put32(fat, kEnd);  // the directory
    for (uint32_t i = 0; i < fatSectors; ++i) Put32(fat, kFatSector);
    while (fat.size() < fatSectors * kSector) Put32(fat, kFree);
    return header + stream + dir + fat;
}

}  // namespace

std::string XlsFileBytes(const std::vector<std::string>& titles,
                         const std::vector<std::vector<std::string>>& rows) {
    if (rows.size() + 1 > kMaxRows) throw std::length_error("more rows than an .xls sheet holds");
    std::vector<const std::vector<std::string>*> lines{&titles};
    for (const auto& row : rows) lines.push_back(&row);
    size_t columns = 0;
    for (const auto* line : lines) columns = std::max(columns, line->size());
    if (columns > kMaxColumns) throw std::length_error("more columns than an .xls sheet holds");

    SharedStrings strings;
    std::string cells;
    std::vector<size_t> widths(columns, 0);
    for (size_t r = 0; r < lines.size(); ++r) {
        for (size_t c = 0; c < lines[r]->size(); ++c) {
            const std::u16string text = Utf16((*lines[r])[c]);
            if (text.empty()) continue;  // a blank cell
            if (text.size() > kMaxTextUnits) throw std::length_error("cell text too long");
            widths[c] = std::max(widths[c], DisplayWidth(text));
            std::string d;
            Put16(d, static_cast<uint32_t>(r));
            Put16(d, static_cast<uint32_t>(c));
            Put16(d, kCellXf);
            Put32(d, strings.Add(text));
            cells += Record(0x00FD, d);  // LABELSST
        }
    }

    std::string sheet = Bof(0x0010);
    for (size_t c = 0; c < columns; ++c) {
        std::string info;
        Put16(info, static_cast<uint32_t>(c)), Put16(info, static_cast<uint32_t>(c));
        Put16(info, ColumnWidth(widths[c]));
        Put16(info, kCellXf), Put16(info, 0), Put16(info, 0);
        sheet += Record(0x007D, info);  // COLINFO
    }
    std::string dimensions;
    Put32(dimensions, 0), Put32(dimensions, static_cast<uint32_t>(lines.size()));
    Put16(dimensions, 0), Put16(dimensions, static_cast<uint32_t>(columns)), Put16(dimensions, 0);
    sheet += Record(0x0200, dimensions);
    sheet += cells;
    std::string window;
    // Grid lines, headers, zeros, outline symbols; the selected, shown sheet.
    for (uint32_t v : {0x06B6u, 0u, 0u, 0x40u, 0u, 0u, 0u, 0u, 0u}) Put16(window, v);
    sheet += Record(0x023E, window);
    sheet += Record(0x000A, "");

    return CompoundFile(Globals(strings) + sheet);
}

}  // namespace pwmt::agency
