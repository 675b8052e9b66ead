#pragma once
// The parts of a written .xlsx, for tests that check its layout, and crafted
// .xlsx files for tests and benchmarks. Its users link libzip.
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

namespace pwmt::test {

// One part of an .xlsx as text; empty when the file or the part is missing.
inline std::string Part(const std::string& file, const char* name) {
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &err);
    if (!z) return {};
    std::string out;
    zip_stat_t st;
    if (zip_stat(z, name, 0, &st) == 0) {
        zip_file_t* f = zip_fopen(z, name, 0);
        out.resize(st.size);
        zip_fread(f, out.data(), st.size);
        zip_fclose(f);
    }
    zip_discard(z);
    return out;
}

// Every part of an .xlsx by name; empty when the file cannot be opened.
inline std::map<std::string, std::string> AllParts(const std::string& file) {
    std::map<std::string, std::string> parts;
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &err);
    if (!z) return parts;
    const zip_int64_t entries = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
        if (name) parts[name] = Part(file, name);
    }
    zip_discard(z);
    return parts;
}

// The parts of a minimal .xlsx of one sheet "S" holding `sheetData`; a test
// replaces or adds parts by name.
inline std::map<std::string, std::string> MinimalXlsxParts(const std::string& sheetData) {
    return {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"xl/workbook.xml",
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"worksheet\" "
         "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<sheetData>" +
             sheetData + "</sheetData></worksheet>"},
    };
}

// Writes the parts as a .xlsx deflated at the highest level (crafted files stay
// small); false when it cannot.
inline bool WriteXlsxParts(const std::string& file,
                           const std::map<std::string, std::string>& parts) {
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    for (const auto& [name, text] : parts) {
        zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
        if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
        zip_set_file_compression(z, zip_name_locate(z, name.c_str(), 0), ZIP_CM_DEFLATE, 9);
    }
    return zip_close(z) == 0;
}

// A part of `Count` copies of `Fill` (of `Piece`, when one is given) between
// `Head` and `Tail`, made as it is deflated: hundreds of MB of blanks or
// markup cost no memory to write.
struct RepeatedPart {
    std::string Head;
    char Fill = ' ';
    uint64_t Count = 0;
    std::string Tail;
    std::string Piece = {};
};

namespace detail {
struct RepeatedSource {
    RepeatedPart Part;
    uint64_t At = 0;
    uint64_t Unit() const { return Part.Piece.empty() ? 1 : Part.Piece.size(); }
    uint64_t Size() const { return Part.Head.size() + Part.Count * Unit() + Part.Tail.size(); }
};

inline zip_int64_t ReadRepeated(void* state, void* data, zip_uint64_t length,
                                zip_source_cmd_t command) {
    auto* s = static_cast<RepeatedSource*>(state);
    switch (command) {
        case ZIP_SOURCE_OPEN: s->At = 0; return 0;
        case ZIP_SOURCE_READ: {
            auto* out = static_cast<char*>(data);
            zip_uint64_t n = 0;
            const uint64_t head = s->Part.Head.size(), body = head + s->Part.Count * s->Unit();
            while (n < length && s->At < s->Size()) {
                if (s->At < head) {
                    const uint64_t k = std::min<uint64_t>(length - n, head - s->At);
                    std::memcpy(out + n, s->Part.Head.data() + s->At, k);
                    n += k, s->At += k;
                } else if (s->At < body && s->Part.Piece.empty()) {
                    const uint64_t k = std::min<uint64_t>(length - n, body - s->At);
                    std::memset(out + n, s->Part.Fill, k);
                    n += k, s->At += k;
                } else if (s->At < body) {
                    const std::string& piece = s->Part.Piece;
                    const uint64_t from = (s->At - head) % piece.size();
                    const uint64_t k =
                        std::min<uint64_t>({length - n, body - s->At, piece.size() - from});
                    std::memcpy(out + n, piece.data() + from, k);
                    n += k, s->At += k;
                } else {
                    const uint64_t k = std::min<uint64_t>(length - n, s->Size() - s->At);
                    std::memcpy(out + n, s->Part.Tail.data() + (s->At - body), k);
                    n += k, s->At += k;
                }
            }
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = s->Size();
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR: return 2 * sizeof(int);
        case ZIP_SOURCE_FREE: delete s; return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                  ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default: return -1;
    }
}
}  // namespace detail

// The parts and the repeated parts (these replace parts of the same name) as
// a .xlsx deflated at the highest level; false when it cannot.
inline bool WriteXlsxParts(const std::string& file, std::map<std::string, std::string> parts,
                           const std::map<std::string, RepeatedPart>& repeated) {
    for (const auto& [name, part] : repeated) parts.erase(name);
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    auto add = [&](const std::string& name, zip_source_t* src) {
        if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(src);
            return false;
        }
        zip_set_file_compression(z, zip_name_locate(z, name.c_str(), 0), ZIP_CM_DEFLATE, 9);
        return true;
    };
    for (const auto& [name, text] : parts) {
        if (!add(name, zip_source_buffer(z, text.data(), text.size(), 0))) {
            zip_discard(z);
            return false;
        }
    }
    for (const auto& [name, part] : repeated) {
        auto* state = new detail::RepeatedSource{part};
        zip_source_t* src = zip_source_function(z, &detail::ReadRepeated, state);
        if (!src) delete state;
        if (!add(name, src)) {
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

}  // namespace pwmt::test
