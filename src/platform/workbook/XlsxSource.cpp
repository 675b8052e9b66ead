// .xlsx (Office Open XML) through libzip and libxml2's streaming reader.
#include <libxml/xmlreader.h>
#include <zip.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "WorkbookSources.h"

namespace pwmt {

namespace {

// A worksheet part larger than this is refused rather than inflated in memory.
constexpr zip_uint64_t kMaxPartSize = 256u * 1024u * 1024u;
// The sheet's limits: a row or column beyond them is not Excel's.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

std::string LocalName(xmlTextReaderPtr r) {
    const xmlChar* n = xmlTextReaderConstLocalName(r);
    return n ? reinterpret_cast<const char*>(n) : "";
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
    return t == XML_READER_TYPE_TEXT || t == XML_READER_TYPE_CDATA || t == XML_READER_TYPE_SIGNIFICANT_WHITESPACE ||
           t == XML_READER_TYPE_WHITESPACE;
}
std::string Value(xmlTextReaderPtr r) {
    const xmlChar* v = xmlTextReaderConstValue(r);
    return v ? reinterpret_cast<const char*>(v) : "";
}

class Reader {
public:
    explicit Reader(const std::string& xml) {
        // No network, no entity expansion, no DTD loading.
        r_ = xmlReaderForMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
        if (!r_) throw WorkbookError("unreadable workbook part");
    }
    ~Reader() { xmlFreeTextReader(r_); }
    bool Next() {
        int rc = xmlTextReaderRead(r_);
        if (rc < 0) throw WorkbookError("malformed workbook part");
        return rc == 1;
    }
    xmlTextReaderPtr get() const { return r_; }

private:
    xmlTextReaderPtr r_;
};

int ToInt(const std::string& s, int fallback = -1) {
    int v = fallback;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    return res.ec == std::errc{} ? v : fallback;
}

class XlsxSource : public WorkbookReader::Source {
public:
    explicit XlsxSource(const std::string& path) {
        int err = 0;
        zip_ = zip_open(path.c_str(), ZIP_RDONLY, &err);
        if (!zip_) throw WorkbookError("not a readable .xlsx file: " + path);
        ReadWorkbook();
        ReadSharedStrings();
        ReadStyles();
    }
    ~XlsxSource() override {
        if (zip_) zip_discard(zip_);
    }

    std::vector<std::string> SheetNames() const override {
        std::vector<std::string> names;
        for (const auto& s : sheets_) names.push_back(s.first);
        return names;
    }

    void Load(int index, WorkbookReader::Cells& cells) override {
        if (index < 0 || index >= static_cast<int>(sheets_.size())) throw WorkbookError("no such worksheet");
        std::string xml;
        if (!Part(sheets_[static_cast<size_t>(index)].second, xml)) throw WorkbookError("worksheet part missing");
        Reader rd(xml);
        auto* r = rd.get();
        int row = 0, column = 0;
        bool inCell = false;
        std::string type, value, inlineText;
        int style = 0;
        bool inV = false, inIs = false, inT = false, inPhonetic = false;
        while (rd.Next()) {
            const std::string name = LocalName(r);
            if (IsElement(r)) {
                if (name == "row") {
                    int rr = ToInt(Attr(r, "r"), 0);
                    if (rr > kMaxRows) throw WorkbookError("row outside the sheet");
                    row = rr > 0 ? rr : row + 1;
                    column = 0;
                } else if (name == "c") {
                    int cr = 0, cc = 0;
                    if (workbook_detail::ParseCellRef(Attr(r, "r"), cr, cc)) {
                        row = cr;
                        column = cc;
                    } else {
                        ++column;
                    }
                    type = Attr(r, "t");
                    style = ToInt(Attr(r, "s"), 0);
                    value.clear();
                    inlineText.clear();
                    inCell = !xmlTextReaderIsEmptyElement(r);
                } else if (inCell && name == "v") {
                    inV = true;
                } else if (inCell && name == "is") {
                    inIs = true;
                } else if (inIs && name == "rPh") {
                    inPhonetic = true;
                } else if (inIs && name == "t") {
                    inT = true;
                }
            } else if (IsText(r)) {
                if (inV) value += Value(r);
                else if (inT && !inPhonetic) inlineText += Value(r);
            } else if (IsEnd(r)) {
                if (name == "v") inV = false;
                else if (name == "t") inT = false;
                else if (name == "rPh") inPhonetic = false;
                else if (name == "is") inIs = false;
                else if (name == "c" && inCell) {
                    inCell = false;
                    std::string text = CellText(type, value, inlineText, style);
                    if (!text.empty() && row > 0 && column > 0 && row <= kMaxRows && column <= kMaxColumns)
                        cells[{row, column}] = std::move(text);
                }
            }
        }
    }

private:
    bool Part(std::string name, std::string& out) const {
        if (!name.empty() && name[0] == '/') name.erase(0, 1);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(zip_, name.c_str(), ZIP_FL_NOCASE, &st) != 0) return false;
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > kMaxPartSize) throw WorkbookError("workbook part too large");
        zip_file_t* f = zip_fopen(zip_, name.c_str(), ZIP_FL_NOCASE);
        if (!f) return false;
        out.assign(st.size, '\0');
        zip_int64_t got = st.size ? zip_fread(f, out.data(), st.size) : 0;
        zip_fclose(f);
        if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) throw WorkbookError("workbook part unreadable");
        return true;
    }

    void ReadWorkbook() {
        std::string xml, rels;
        if (!Part("xl/workbook.xml", xml)) throw WorkbookError("no workbook part");
        std::map<std::string, std::string> targets;
        if (Part("xl/_rels/workbook.xml.rels", rels)) {
            Reader rd(rels);
            while (rd.Next()) {
                if (IsElement(rd.get()) && LocalName(rd.get()) == "Relationship")
                    targets[Attr(rd.get(), "Id")] = Attr(rd.get(), "Target");
            }
        }
        Reader rd(xml);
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
                sheets_.emplace_back(Attr(rd.get(), "name"), target);
            }
        }
        if (sheets_.empty()) throw WorkbookError("workbook without worksheets");
    }

    void ReadSharedStrings() {
        std::string xml;
        if (!Part("xl/sharedStrings.xml", xml)) return;
        Reader rd(xml);
        auto* r = rd.get();
        std::string current;
        bool inSi = false, inT = false, inPhonetic = false;
        while (rd.Next()) {
            const std::string name = LocalName(r);
            if (IsElement(r)) {
                if (name == "si") {
                    current.clear();
                    inSi = true;
                    if (xmlTextReaderIsEmptyElement(r)) {
                        strings_.emplace_back();
                        inSi = false;
                    }
                } else if (inSi && name == "rPh") {
                    inPhonetic = !xmlTextReaderIsEmptyElement(r);
                } else if (inSi && name == "t") {
                    inT = !xmlTextReaderIsEmptyElement(r);
                }
            } else if (IsText(r)) {
                if (inT && !inPhonetic) current += Value(r);
            } else if (IsEnd(r)) {
                if (name == "t") inT = false;
                else if (name == "rPh") inPhonetic = false;
                else if (name == "si") {
                    strings_.push_back(current);
                    inSi = false;
                }
            }
        }
    }

    void ReadStyles() {
        std::string xml;
        if (!Part("xl/styles.xml", xml)) return;
        std::map<int, std::string> codes;
        Reader rd(xml);
        auto* r = rd.get();
        bool inCellXfs = false;
        while (rd.Next()) {
            const std::string name = LocalName(r);
            if (IsElement(r)) {
                if (name == "numFmt") {
                    codes[ToInt(Attr(r, "numFmtId"))] = Attr(r, "formatCode");
                } else if (name == "cellXfs") {
                    inCellXfs = !xmlTextReaderIsEmptyElement(r);
                } else if (inCellXfs && name == "xf") {
                    int id = ToInt(Attr(r, "numFmtId"), 0);
                    auto it = codes.find(id);
                    dateStyles_.push_back(workbook_detail::IsDateFormat(id, it == codes.end() ? "" : it->second));
                }
            } else if (IsEnd(r) && name == "cellXfs") {
                inCellXfs = false;
            }
        }
    }

    std::string CellText(const std::string& type, const std::string& value, const std::string& inlineText,
                         int style) const {
        if (type == "s") {
            int i = ToInt(value);
            return i >= 0 && i < static_cast<int>(strings_.size()) ? strings_[static_cast<size_t>(i)] : "";
        }
        if (type == "inlineStr") return inlineText;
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
        if (style >= 0 && style < static_cast<int>(dateStyles_.size()) && dateStyles_[static_cast<size_t>(style)])
            return workbook_detail::SerialDateText(number, date1904_);
        return workbook_detail::NumberText(number);
    }

    zip_t* zip_ = nullptr;
    std::vector<std::pair<std::string, std::string>> sheets_;  // name, part
    std::vector<std::string> strings_;
    std::vector<bool> dateStyles_;
    bool date1904_ = false;
};

}  // namespace

std::unique_ptr<WorkbookReader::Source> OpenXlsxSource(const std::string& path) {
    return std::make_unique<XlsxSource>(path);
}

}  // namespace pwmt
