// .xlsx (Office Open XML) through libzip and libxml2's streaming reader.
#include <libxml/xmlreader.h>
#include <zip.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>

#include "platform/workbook/WorkbookSources.h"

namespace pwmt {

namespace {

// A part that inflates to more than this is refused.
constexpr zip_uint64_t kMaxPartSize = 256u * 1024u * 1024u;
// Sheets, relationships and styles a workbook may have; more is not a real workbook.
constexpr size_t kMaxEntries = 65536;
// Elements nested deeper than this in a part: a real workbook needs a handful.
constexpr int kMaxDepth = 256;
// The text of the shared strings, in bytes (each string counted up to the
// length of a cell).
constexpr size_t kMaxSharedText = kWorkbookMaxSheetText;
constexpr size_t kMaxCellChars = static_cast<size_t>(kWorkbookMaxCellChars);

// Text gathered from the nodes of one value, kept only up to the length of a
// cell: what is longer is marked, never held.
class BoundedText {
public:
    void Clear() {
        text_.clear();
        chars_ = 0;
        tooLong_ = false;
    }
    void Append(const xmlChar* value) {
        if (!value || tooLong_) return;
        const std::string_view more(reinterpret_cast<const char*>(value));
        const size_t chars = workbook_detail::Utf16Length(more);
        if (chars_ + chars > kMaxCellChars) {
            tooLong_ = true;
            text_.clear();
            text_.shrink_to_fit();
            return;
        }
        chars_ += chars;
        text_ += more;
    }
    bool TooLong() const { return tooLong_; }
    const std::string& Text() const { return text_; }
    std::string Take() { return std::move(text_); }

private:
    std::string text_;
    size_t chars_ = 0;
    bool tooLong_ = false;
};

std::string LocalName(xmlTextReaderPtr r) {
    const xmlChar* n = xmlTextReaderConstLocalName(r);
    return n ? reinterpret_cast<const char*>(n) : "";
}

std::string_view ConstLocalName(xmlTextReaderPtr r) {
    const xmlChar* n = xmlTextReaderConstLocalName(r);
    return n ? std::string_view(reinterpret_cast<const char*>(n)) : std::string_view();
}

std::string Attr(xmlTextReaderPtr r, const char* name) {
    xmlChar* v = xmlTextReaderGetAttribute(r, reinterpret_cast<const xmlChar*>(name));
    if (!v) return {};
    std::string s = reinterpret_cast<const char*>(v);
    xmlFree(v);
    return s;
}

// Attribute by local name whatever its prefix (r:id).
std::string AttrLocal(xmlTextReaderPtr r, const char* local) {
    std::string value;
    if (xmlTextReaderMoveToFirstAttribute(r) == 1) {
        do {
            const xmlChar* n = xmlTextReaderConstLocalName(r);
            if (n && std::strcmp(reinterpret_cast<const char*>(n), local) == 0) {
                const xmlChar* v = xmlTextReaderConstValue(r);
                value = v ? reinterpret_cast<const char*>(v) : "";
                break;
            }
        } while (xmlTextReaderMoveToNextAttribute(r) == 1);
        xmlTextReaderMoveToElement(r);
    }
    return value;
}

bool IsElement(xmlTextReaderPtr r) { return xmlTextReaderNodeType(r) == XML_READER_TYPE_ELEMENT; }
bool IsEnd(xmlTextReaderPtr r) { return xmlTextReaderNodeType(r) == XML_READER_TYPE_END_ELEMENT; }
bool IsText(xmlTextReaderPtr r) {
    int t = xmlTextReaderNodeType(r);
    return t == XML_READER_TYPE_TEXT || t == XML_READER_TYPE_CDATA ||
           t == XML_READER_TYPE_SIGNIFICANT_WHITESPACE || t == XML_READER_TYPE_WHITESPACE;
}

// One part of the package, inflated as the XML reader asks for it, so a part
// that expands to far more than its size on disk never sits in memory whole.
class Reader {
public:
    Reader(zip_t* zip, const std::string& name) {
        file_ = zip_fopen(zip, name.c_str(), ZIP_FL_NOCASE);
        if (!file_) throw WorkbookError("workbook part missing: " + name);
        // No network, no entity expansion, no DTD loading.
        r_ = xmlReaderForIO(
            &Reader::Read, nullptr, this, nullptr, nullptr,
            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
        if (!r_) {
            zip_fclose(file_);
            throw WorkbookError("unreadable workbook part");
        }
    }
    ~Reader() {
        xmlFreeTextReader(r_);
        zip_fclose(file_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    bool Next() {
        int rc = xmlTextReaderRead(r_);
        if (tooLarge_) throw WorkbookError("workbook part too large");
        if (rc < 0) throw WorkbookError("malformed workbook part");
        // Refused before the reader holds a deep chain of open elements.
        if (rc == 1 && xmlTextReaderDepth(r_) > kMaxDepth)
            throw WorkbookError("workbook part nested too deep");
        return rc == 1;
    }
    xmlTextReaderPtr get() const { return r_; }

private:
    static int Read(void* context, char* buffer, int len) {
        auto* self = static_cast<Reader*>(context);
        const zip_int64_t n = zip_fread(self->file_, buffer, static_cast<zip_uint64_t>(len));
        if (n < 0) return -1;
        self->read_ += static_cast<zip_uint64_t>(n);
        if (self->read_ > kMaxPartSize) {
            self->tooLarge_ = true;
            return -1;
        }
        return static_cast<int>(n);
    }

    zip_file_t* file_ = nullptr;
    xmlTextReaderPtr r_ = nullptr;
    zip_uint64_t read_ = 0;
    bool tooLarge_ = false;
};

int ToInt(const std::string& s, int fallback = -1) {
    int v = fallback;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    return res.ec == std::errc{} ? v : fallback;
}

class XlsxSource : public WorkbookReader::Source {
public:
    XlsxSource(zip_t* zip, const WorkbookBounds& bounds) : zip_(zip), bounds_(bounds) {
        ReadWorkbook();
        ReadSharedStrings();
        ReadStyles();
    }
    ~XlsxSource() override { zip_discard(zip_); }

    std::vector<std::string> SheetNames() const override {
        std::vector<std::string> names;
        for (const auto& s : sheets_) names.push_back(s.first);
        return names;
    }

    void Load(int index, WorkbookReader::Cells& cells) override {
        if (index < 0 || index >= static_cast<int>(sheets_.size()))
            throw WorkbookError("no such worksheet");
        if (!HasPart(sheets_[static_cast<size_t>(index)].second))
            throw WorkbookError("worksheet part missing");
        Reader rd(zip_, PartName(sheets_[static_cast<size_t>(index)].second));
        auto* r = rd.get();
        int row = 0, column = 0;
        int seen = 0;
        size_t textBytes = 0;
        bool inCell = false;
        std::string type;
        BoundedText value, inlineText;
        int style = 0;
        bool inV = false, inIs = false, inT = false, inPhonetic = false;
        while (rd.Next()) {
            const int node = xmlTextReaderNodeType(r);
            if (node == XML_READER_TYPE_ELEMENT) {
                const std::string_view name = ConstLocalName(r);
                // An empty element (<t/>) opens nothing: no end follows it.
                const bool opens = !xmlTextReaderIsEmptyElement(r);
                if (name == "row") {
                    int rr = ToInt(Attr(r, "r"), 0);
                    if (rr > kWorkbookMaxRows) throw WorkbookError("row outside the sheet");
                    row = rr > 0 ? rr : row + 1;
                    column = 0;
                    // Rows come in order: nothing after this one is wanted.
                    if (row > bounds_.LastRow) return;
                } else if (name == "c") {
                    // Every cell counts, wanted or not: a few hundred KB on
                    // disk can name millions of them.
                    if (++seen > kWorkbookMaxCells)
                        throw WorkbookError("worksheet with too many cells");
                    int cr = 0, cc = 0;
                    if (workbook_detail::ParseCellRef(Attr(r, "r"), cr, cc)) {
                        row = cr;
                        column = cc;
                    } else if (column < kWorkbookMaxColumns) {
                        ++column;
                    } else {
                        column = kWorkbookMaxColumns + 1;  // past the sheet: never stored
                    }
                    const bool wanted = row > 0 && column > 0 && row <= bounds_.LastRow &&
                                        column <= bounds_.LastColumn;
                    inCell = wanted && opens;
                    inV = inIs = inT = inPhonetic = false;
                    if (inCell) {
                        type = Attr(r, "t");
                        style = ToInt(Attr(r, "s"), 0);
                        value.Clear();
                        inlineText.Clear();
                    }
                } else if (inCell && name == "v") {
                    inV = opens;
                } else if (inCell && name == "is") {
                    inIs = opens;
                } else if (inIs && name == "rPh") {
                    inPhonetic = opens;
                } else if (inIs && name == "t") {
                    inT = opens;
                }
            } else if (node == XML_READER_TYPE_END_ELEMENT) {
                const std::string_view name = ConstLocalName(r);
                if (name == "v")
                    inV = false;
                else if (name == "t")
                    inT = false;
                else if (name == "rPh")
                    inPhonetic = false;
                else if (name == "is")
                    inIs = false;
                else if (name == "c" && inCell) {
                    inCell = false;
                    inV = inIs = inT = inPhonetic = false;
                    std::string text = CellText(type, value, inlineText, style);
                    if (text.empty()) continue;
                    textBytes += text.size();
                    if (textBytes > kWorkbookMaxSheetText)
                        throw WorkbookError("worksheet with too much text");
                    cells[{row, column}] = std::move(text);
                }
            } else if (IsText(r)) {
                if (inV)
                    value.Append(xmlTextReaderConstValue(r));
                else if (inT && !inPhonetic)
                    inlineText.Append(xmlTextReaderConstValue(r));
            }
        }
    }

private:
    static std::string PartName(std::string name) {
        if (!name.empty() && name[0] == '/') name.erase(0, 1);
        return name;
    }
    bool HasPart(const std::string& name) const {
        return zip_name_locate(zip_, PartName(name).c_str(), ZIP_FL_NOCASE) >= 0;
    }

    void ReadWorkbook() {
        if (!HasPart("xl/workbook.xml")) throw WorkbookError("no workbook part");
        std::map<std::string, std::string> targets;
        if (HasPart("xl/_rels/workbook.xml.rels")) {
            Reader rd(zip_, "xl/_rels/workbook.xml.rels");
            while (rd.Next()) {
                if (IsElement(rd.get()) && LocalName(rd.get()) == "Relationship") {
                    if (targets.size() >= kMaxEntries)
                        throw WorkbookError("workbook with too many parts");
                    targets[Attr(rd.get(), "Id")] = Attr(rd.get(), "Target");
                }
            }
        }
        Reader rd(zip_, "xl/workbook.xml");
        while (rd.Next()) {
            if (!IsElement(rd.get())) continue;
            const std::string name = LocalName(rd.get());
            if (name == "workbookPr") {
                std::string v = Attr(rd.get(), "date1904");
                date1904_ = (v == "1" || v == "true");
            } else if (name == "sheet") {
                std::string target = targets[AttrLocal(rd.get(), "id")];
                if (target.empty()) continue;
                if (target[0] != '/') target = "xl/" + target;
                if (sheets_.size() >= kMaxEntries)
                    throw WorkbookError("workbook with too many sheets");
                sheets_.emplace_back(Attr(rd.get(), "name"), target);
            }
        }
        if (sheets_.empty()) throw WorkbookError("workbook without worksheets");
    }

    void ReadSharedStrings() {
        if (!HasPart("xl/sharedStrings.xml")) return;
        Reader rd(zip_, "xl/sharedStrings.xml");
        auto* r = rd.get();
        BoundedText current;
        size_t textBytes = 0;
        bool inSi = false, inT = false, inPhonetic = false;
        auto add = [&] {
            if (strings_.size() >= static_cast<size_t>(kWorkbookMaxCells))
                throw WorkbookError("workbook with too many strings");
            textBytes += current.Text().size();
            if (textBytes > kMaxSharedText) throw WorkbookError("workbook with too much text");
            // A string longer than a cell is kept as a mark: only a cell
            // read that names it makes the sheet unreadable.
            if (current.TooLong()) tooLong_.insert(strings_.size());
            strings_.push_back(current.Take());
            current.Clear();
        };
        while (rd.Next()) {
            const std::string_view name = ConstLocalName(r);
            if (IsElement(r)) {
                const bool opens = !xmlTextReaderIsEmptyElement(r);
                if (name == "si") {
                    current.Clear();
                    inSi = opens;
                    inT = inPhonetic = false;
                    if (!opens) add();
                } else if (inSi && name == "rPh") {
                    inPhonetic = opens;
                } else if (inSi && name == "t") {
                    inT = opens;
                }
            } else if (IsText(r)) {
                if (inT && !inPhonetic) current.Append(xmlTextReaderConstValue(r));
            } else if (IsEnd(r)) {
                if (name == "t")
                    inT = false;
                else if (name == "rPh")
                    inPhonetic = false;
                else if (name == "si") {
                    add();
                    inSi = false;
                }
            }
        }
        strings_.shrink_to_fit();
    }

    void ReadStyles() {
        if (!HasPart("xl/styles.xml")) return;
        std::map<int, std::string> codes;
        Reader rd(zip_, "xl/styles.xml");
        auto* r = rd.get();
        bool inCellXfs = false;
        size_t styles = 0;
        while (rd.Next()) {
            const std::string name = LocalName(r);
            if (IsElement(r)) {
                if ((name == "numFmt" || name == "xf") && ++styles > kMaxEntries)
                    throw WorkbookError("workbook with too many styles");
                if (name == "numFmt") {
                    codes[ToInt(Attr(r, "numFmtId"))] = Attr(r, "formatCode");
                } else if (name == "cellXfs") {
                    inCellXfs = !xmlTextReaderIsEmptyElement(r);
                } else if (inCellXfs && name == "xf") {
                    int id = ToInt(Attr(r, "numFmtId"), 0);
                    auto it = codes.find(id);
                    dateStyles_.push_back(
                        workbook_detail::IsDateFormat(id, it == codes.end() ? "" : it->second));
                }
            } else if (IsEnd(r) && name == "cellXfs") {
                inCellXfs = false;
            }
        }
    }

    // The text of a cell read; a value longer than a cell holds makes the
    // sheet unreadable, as Excel would not open it.
    std::string CellText(const std::string& type, const BoundedText& raw,
                         const BoundedText& inlineText, int style) const {
        if (type == "inlineStr") {
            if (inlineText.TooLong()) throw WorkbookError("cell longer than a cell holds");
            return inlineText.Text();
        }
        if (raw.TooLong()) throw WorkbookError("cell longer than a cell holds");
        const std::string& value = raw.Text();
        if (type == "s") {
            int i = ToInt(value);
            if (i < 0 || i >= static_cast<int>(strings_.size())) return "";
            if (tooLong_.count(static_cast<size_t>(i)))
                throw WorkbookError("cell longer than a cell holds");
            return strings_[static_cast<size_t>(i)];
        }
        if (type == "str" || type == "e") return value;
        if (type == "b") return value == "1" ? "TRUE" : value.empty() ? "" : "FALSE";
        if (type == "d") {  // ISO 8601 date text
            std::string t = value;
            auto pos = t.find('T');
            if (pos != std::string::npos) {
                std::string time = t.substr(pos + 1, 8);
                t = t.substr(0, pos);
                if (time != "00:00:00" && !time.empty()) t += " " + time;
            }
            return t;
        }
        if (value.empty()) return {};
        double number = 0;
        const char* begin = value.data();
        if (*begin == '+') ++begin;
        auto res = std::from_chars(begin, value.data() + value.size(), number);
        if (res.ec != std::errc{}) return value;
        if (style >= 0 && style < static_cast<int>(dateStyles_.size()) &&
            dateStyles_[static_cast<size_t>(style)])
            return workbook_detail::SerialDateText(number, date1904_);
        return workbook_detail::NumberText(number);
    }

    zip_t* zip_;
    WorkbookBounds bounds_;
    std::vector<std::pair<std::string, std::string>> sheets_;  // name, part
    std::vector<std::string> strings_;
    std::set<size_t> tooLong_;  // strings longer than a cell, kept empty
    std::vector<bool> dateStyles_;
    bool date1904_ = false;
};

}  // namespace

std::unique_ptr<WorkbookReader::Source> OpenXlsxSource(const std::string& path,
                                                       const WorkbookBounds& bounds) {
    int err = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!zip) throw WorkbookError("not a readable .xlsx file: " + path);
    try {
        return std::make_unique<XlsxSource>(zip, bounds);
    } catch (...) {
        zip_discard(zip);
        throw;
    }
}

std::unique_ptr<WorkbookReader::Source> OpenXlsxSourceFromMemory(std::string bytes,
                                                                 const WorkbookBounds& bounds) {
    if (bytes.empty()) throw WorkbookError("not a readable .xlsx file");
    // The archive reads from a buffer it frees itself.
    void* copy = std::malloc(bytes.size());
    if (!copy) throw WorkbookError("out of memory");
    std::memcpy(copy, bytes.data(), bytes.size());
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(copy, bytes.size(), 1, &error);
    if (!source) {
        std::free(copy);
        zip_error_fini(&error);
        throw WorkbookError("not a readable .xlsx file");
    }
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!zip) {
        zip_source_free(source);
        throw WorkbookError("not a readable .xlsx file");
    }
    try {
        return std::make_unique<XlsxSource>(zip, bounds);
    } catch (...) {
        zip_discard(zip);
        throw;
    }
}

}  // namespace pwmt
