/*
 * Builds .xls bytes in memory. XlsWithCells and XlsOfNumbers each put together a workbook-globals
 * substream and a sheet substream from BiffRecord and detail::Packed. CompoundFile then wraps the
 * joined bytes as the single Workbook stream of a compound file. The globals' sheet entry must
 * hold the byte offset of the sheet's BOF, so the globals are built first and their size is
 * measured. Every value is copied in host byte order.
 */
#pragma once
// Crafted .xls files for tests: a BIFF8 workbook stream of one sheet with
// text, number and error cells, and the compound file that holds a stream.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pwmt::test {

// The stream as the "Workbook" of a version 3 compound file (512-byte
// sectors, an empty mini stream); a FAT of more than 109 sectors is listed
// in DIFAT sectors after it, as a large file has it.
inline std::string CompoundFile(std::string stream) {
    const size_t kSector = 512;
    // A stream shorter than the 4096-byte cutoff written at header offset 56 would belong in the
    // mini stream. Zero padding keeps Workbook in ordinary sectors.
    if (stream.size() < 4096) stream.resize(4096, '\0');
    // Rounds up to whole sectors: 4096 bytes take 8 sectors, 4097 take 9.
    const uint32_t n = static_cast<uint32_t>((stream.size() + kSector - 1) / kSector);
    // Sector numbers follow file order: the stream takes 0 to n-1, then come the directory, the
    // mini FAT and one mini-stream sector, then the FAT sectors, then the DIFAT sectors.
    const uint32_t dir = n, miniFat = n + 1, mini = n + 2;
    uint32_t fatSectors = 1, difatSectors = 0;
    // Finds the smallest FAT, at 128 entries per sector, that maps every sector including its own
    // and the DIFAT's; the header lists 109 FAT sectors and each DIFAT sector 127 more. Example: n
    // = 14000 takes 111 FAT sectors and 1 DIFAT sector (14115 ≤ 14208), because 110 would need
    // 14114 > 14080.
    for (;;) {
        difatSectors = fatSectors > 109 ? (fatSectors - 109 + 126) / 127 : 0;
        if (n + 3 + fatSectors + difatSectors <= fatSectors * 128) break;
        ++fatSectors;
    }
    const uint32_t firstFat = mini + 1, firstDifat = firstFat + fatSectors;
    std::vector<uint32_t> fat;
    fat.reserve(static_cast<size_t>(fatSectors) * 128);
    // The stream's chain links each sector to the next and ends at the last one.
    for (uint32_t i = 0; i < n; ++i) fat.push_back(i + 1 < n ? i + 1 : 0xFFFFFFFEu);
    fat.insert(fat.end(), {0xFFFFFFFEu, 0xFFFFFFFEu, 0xFFFFFFFEu});
    // FAT and DIFAT sectors get their own markers, and the unused tail of the last FAT sector is
    // marked free.
    for (uint32_t i = 0; i < fatSectors; ++i) fat.push_back(0xFFFFFFFDu);
    for (uint32_t i = 0; i < difatSectors; ++i) fat.push_back(0xFFFFFFFCu);
    fat.resize(static_cast<size_t>(fatSectors) * 128, 0xFFFFFFFFu);
    auto u16 = [](std::string& s, size_t at, uint16_t v) { std::memcpy(&s[at], &v, 2); };
    auto u32 = [](std::string& s, size_t at, uint32_t v) { std::memcpy(&s[at], &v, 4); };

    std::string header(512, '\0');
    std::memcpy(&header[0], "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // Version 3 header fields: minor version, major version 3, the byte-order mark, sector shift 9
    // (512 bytes) and mini sector shift 6 (64 bytes).
    u16(header, 24, 0x3E), u16(header, 26, 3), u16(header, 28, 0xFFFE), u16(header, 30, 9),
        u16(header, 32, 6);
    u32(header, 44, fatSectors), u32(header, 48, dir), u32(header, 56, 4096),
        u32(header, 60, miniFat);
    // There is one mini FAT sector; the first DIFAT sector, or end of chain when there are none;
    // then the DIFAT count.
    u32(header, 64, 1), u32(header, 68, difatSectors ? firstDifat : 0xFFFFFFFEu),
        u32(header, 72, difatSectors);
    for (uint32_t i = 0; i < 109; ++i)
        u32(header, 76 + 4 * i, i < fatSectors ? firstFat + i : 0xFFFFFFFFu);
    std::string difat(static_cast<size_t>(difatSectors) * kSector, '\xFF');
    for (uint32_t k = 0; k < difatSectors; ++k) {
        for (uint32_t j = 0; j < 127; ++j) {
            // DIFAT sector k lists FAT sectors from 109 + 127k on; for k = 0 and j = 0 that is FAT
            // sector 109, stored at firstFat + 109.
            const uint32_t f = 109 + k * 127 + j;
            if (f < fatSectors) u32(difat, k * kSector + 4 * j, firstFat + f);
        }
        // The last four bytes of each DIFAT sector chain to the next one, and the final sector
        // ends the chain.
        u32(difat, k * kSector + 508, k + 1 < difatSectors ? firstDifat + k + 1 : 0xFFFFFFFEu);
    }

    std::string dirs(512, '\0');
    auto entry = [&](size_t at, const char* name, uint8_t type, uint32_t child, uint32_t start,
                     uint32_t size) {
        size_t i = 0;
        // ASCII names become UTF-16LE by filling the low bytes only. The length field counts bytes
        // including the terminating null: "Workbook" gives 18.
        for (; name[i]; ++i) dirs[at + 2 * i] = name[i];
        u16(dirs, at + 64, static_cast<uint16_t>(2 * (i + 1)));
        dirs[at + 66] = static_cast<char>(type);
        dirs[at + 67] = 1;
        u32(dirs, at + 68, 0xFFFFFFFFu), u32(dirs, at + 72, 0xFFFFFFFFu), u32(dirs, at + 76, child);
        u32(dirs, at + 116, start), u32(dirs, at + 120, size);
    };
    // The root entry has Workbook (entry 1) as its child and owns the mini stream, which is the
    // one 64-byte mini sector at sector mini.
    entry(0, "Root Entry", 5, 1, mini, 64);
    entry(128, "Workbook", 2, 0xFFFFFFFFu, 0, static_cast<uint32_t>(stream.size()));
    // Entries 2 and 3 stay typeless, but their sibling and child links are set to none.
    for (size_t at : {256, 384})
        u32(dirs, at + 68, 0xFFFFFFFFu), u32(dirs, at + 72, 0xFFFFFFFFu),
            u32(dirs, at + 76, 0xFFFFFFFFu);

    std::string miniFatSector(512, '\xFF');
    u32(miniFatSector, 0, 0xFFFFFFFEu);
    // Padding to whole sectors puts the directory at sector n. The directory still records the
    // size from before the padding.
    stream.resize(n * kSector, '\0');
    // The order here must match the sector numbers chosen above; the zero block is the mini-stream
    // sector.
    return header + stream + dirs + miniFatSector + std::string(512, '\0') +
           std::string(reinterpret_cast<const char*>(fat.data()), fat.size() * 4) + difat;
}

// One cell of a crafted sheet, 0-based as BIFF counts.
struct XlsCell {
    enum Kind { TextCell, NumberCell, ErrorCell } What;
    uint16_t Row, Column;
    std::string Text;  // UTF-8; Text only (ASCII and CJK of the BMP)
    double Value = 0;  // NumberCell only
    uint8_t Code = 0;  // ErrorCell only: 0x07 #DIV/0!, 0x2A #N/A, ...
    // The cell's format: 0 General, 1 the built-in date format 14, 2 the
    // workbook's own format "yyyy-mm-dd" (a FORMAT record).
    uint16_t Xf = 0;
};

// A BIFF8 record.
inline std::string BiffRecord(uint16_t type, const std::string& data) {
    // The data must fit the record's 16-bit length field.
    std::string r(4, '\0');
    const uint16_t length = static_cast<uint16_t>(data.size());
    std::memcpy(&r[0], &type, 2);
    std::memcpy(&r[2], &length, 2);
    return r + data;
}

namespace detail {
// Appends the object bytes of each argument in order, sized by its exact type; that is why callers
// write uint16_t{0} or uint8_t{1}, since a bare int literal would add 4 bytes.
template <typename... T>
std::string Packed(T... values) {
    std::string out;
    (out.append(reinterpret_cast<const char*>(&values), sizeof values), ...);
    return out;
}

// UTF-8 of the BMP to UTF-16LE.
inline std::string Utf16(const std::string& text, uint16_t& units) {
    std::string out;
    units = 0;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        uint16_t u;
        // A 110xxxxx lead byte starts a two-byte sequence; any other non-ASCII lead byte is read
        // as a three-byte sequence, so E4 B8 AD gives 0x4E2D.
        if (c < 0x80) {
            u = c, i += 1;
        } else if ((c & 0xE0) == 0xC0) {
            u = static_cast<uint16_t>((c & 0x1F) << 6 | (text[i + 1] & 0x3F)), i += 2;
        } else {
            u = static_cast<uint16_t>((c & 0x0F) << 12 | (text[i + 1] & 0x3F) << 6 |
                                      (text[i + 2] & 0x3F)),
            i += 3;
        }
        out += Packed(u);
        ++units;
    }
    return out;
}
}  // namespace detail

// An .xls file of one sheet "S" holding the cells, each in its format.
inline std::string XlsWithCells(const std::vector<XlsCell>& cells) {
    using detail::Packed;
    // Only the substream kind varies: 0x0005 opens the globals, 0x0010 the sheet.
    auto bof = [](uint16_t kind) {
        return BiffRecord(0x0809, Packed(uint16_t{0x0600}, kind, uint16_t{0x0DBB}, uint16_t{0x07CC},
                                         uint32_t{0}, uint32_t{0x0206}));
    };
    // Only the number-format index varies between these XF records.
    auto xf = [](uint16_t format) {
        return BiffRecord(
            0x00E0, Packed(uint16_t{0}, format, uint16_t{1}, uint8_t{0x20}, uint8_t{0}, uint8_t{0},
                           uint8_t{0}, uint32_t{0}, uint32_t{0}, uint16_t{0x20C0}));
    };
    const std::string code = "yyyy-mm-dd";
    // The order of the XF records gives XlsCell::Xf its meaning. Index 2 points to format 164,
    // which the FORMAT record just before defines with its 10 characters stored as 8-bit chars
    // (flag 0).
    const std::string globals =
        bof(0x0005) + BiffRecord(0x0042, Packed(uint16_t{1200})) +
        BiffRecord(0x041E,
                   Packed(uint16_t{164}, static_cast<uint16_t>(code.size()), uint8_t{0}) + code) +
        xf(0) + xf(14) + xf(164);
    // The sheet declares a fixed extent; it is not computed from the cells.
    std::string sheet =
        bof(0x0010) + BiffRecord(0x0200, Packed(uint32_t{0}, uint32_t{65535}, uint16_t{0},
                                                uint16_t{256}, uint16_t{0}));
    for (const XlsCell& c : cells) {
        switch (c.What) {
            case XlsCell::TextCell: {
                uint16_t units = 0;
                const std::string chars = detail::Utf16(c.Text, units);
                sheet +=
                    BiffRecord(0x0204, Packed(c.Row, c.Column, c.Xf, units, uint8_t{1}) + chars);
                break;
            }
            case XlsCell::NumberCell:
                sheet += BiffRecord(0x0203, Packed(c.Row, c.Column, c.Xf, c.Value));
                break;
            case XlsCell::ErrorCell:
                // The byte after the code marks the value as an error, not a boolean.
                sheet += BiffRecord(0x0205, Packed(c.Row, c.Column, c.Xf, c.Code, uint8_t{1}));
                break;
        }
    }
    sheet += BiffRecord(0x000A, "");
    // Built only to be measured: the 0 placeholder has the same width as the real offset.
    const std::string sheetEntry =
        Packed(uint32_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{1}, uint8_t{0}) + "S";
    // The sheet's BOF follows the sheet-entry record (a 4-byte header plus 9 bytes) and the 4-byte
    // end record; with 200 bytes of globals it starts at 217.
    const uint32_t at = static_cast<uint32_t>(globals.size() + 4 + sheetEntry.size() + 4);
    const std::string entry = Packed(at, uint8_t{0}, uint8_t{0}, uint8_t{1}, uint8_t{0}) + "S";
    // The order of these pieces must match the sum in at.
    return CompoundFile(globals + BiffRecord(0x0085, entry) + BiffRecord(0x000A, "") + sheet);
}

// An .xls of one sheet "S" of `rows` rows of `columns` numbers (1 to
// columns in each row), each row one MULRK record as Excel writes runs of
// numbers: 65,536 rows of 256 make a file of about 100 MB.
inline std::string XlsOfNumbers(uint16_t columns, uint32_t rows) {
    using detail::Packed;
    std::string cells;
    for (uint16_t c = 0; c < columns; ++c)
        cells += Packed(uint16_t{0}, static_cast<uint32_t>((c + 1u) << 2 | 2u));  // RK integer
    std::string sheetRows;
    // Each record adds 10 bytes to its entries: a 4-byte header, plus row, first column and last
    // column at 2 bytes each.
    sheetRows.reserve(static_cast<size_t>(rows) * (cells.size() + 10));
    for (uint32_t r = 0; r < rows; ++r)
        sheetRows += BiffRecord(0x00BD, Packed(static_cast<uint16_t>(r), uint16_t{0}) + cells +
                                            Packed(static_cast<uint16_t>(columns - 1)));
    auto bof = [](uint16_t kind) {
        return BiffRecord(0x0809, Packed(uint16_t{0x0600}, kind, uint16_t{0x0DBB}, uint16_t{0x07CC},
                                         uint32_t{0}, uint32_t{0x0206}));
    };
    const std::string globals =
        bof(0x0005) + BiffRecord(0x0042, Packed(uint16_t{1200})) +
        BiffRecord(0x00E0,
                   Packed(uint16_t{0}, uint16_t{0}, uint16_t{1}, uint8_t{0x20}, uint8_t{0},
                          uint8_t{0}, uint8_t{0}, uint32_t{0}, uint32_t{0}, uint16_t{0x20C0}));
    // Here the dimensions come from rows and columns. The single XF record is the index 0 that
    // every entry uses.
    const std::string sheet =
        bof(0x0010) +
        BiffRecord(0x0200, Packed(uint32_t{0}, rows, uint16_t{0}, columns, uint16_t{0})) +
        sheetRows + BiffRecord(0x000A, "");
    const std::string sheetEntry =
        Packed(uint32_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{1}, uint8_t{0}) + "S";
    // The same offset sum as in XlsWithCells.
    const uint32_t at = static_cast<uint32_t>(globals.size() + 4 + sheetEntry.size() + 4);
    const std::string entry = Packed(at, uint8_t{0}, uint8_t{0}, uint8_t{1}, uint8_t{0}) + "S";
    return CompoundFile(globals + BiffRecord(0x0085, entry) + BiffRecord(0x000A, "") + sheet);
}

}  // namespace pwmt::test
