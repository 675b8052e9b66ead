#include "UnitParseXMLData.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <stdexcept>
#include <vector>

#include "UnitCommonExp.h"
#include "UnitLog.h"

namespace pwmt {

namespace {

class XmlError : public ENamedError {
public:
    using ENamedError::ENamedError;
    const char* ClassName() const override { return "EXmlReadError"; }
};

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

bool IsTextNode(const xmlNode* n) { return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE; }

bool IsBlankText(const xmlNode* n) {
    if (!IsTextNode(n) || !n->content) return false;
    for (const xmlChar* p = n->content; *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
    return true;
}

// Child nodes as the reply format counts them: elements and text, without
// whitespace-only text, comments and processing instructions.
bool CountsAsChild(const xmlNode* n) {
    if (n->type == XML_ELEMENT_NODE) return true;
    if (IsTextNode(n)) return !IsBlankText(n);
    return n->type == XML_ENTITY_REF_NODE;
}

xmlNode* FirstChild(xmlNode* parent) {
    for (xmlNode* c = parent->children; c; c = c->next)
        if (CountsAsChild(c)) return c;
    return nullptr;
}

xmlNode* NextChild(xmlNode* node) {
    for (xmlNode* c = node->next; c; c = c->next)
        if (CountsAsChild(c)) return c;
    return nullptr;
}

std::string Name(const xmlNode* n) { return n->name ? reinterpret_cast<const char*>(n->name) : ""; }

std::string Content(const xmlNode* n) {
    xmlChar* c = xmlNodeGetContent(n);
    std::string s = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return s;
}

// The value of a node: the text of a text node; for an element, its text when
// it has any; nothing otherwise.
bool NodeValue(xmlNode* n, std::string& value) {
    if (IsTextNode(n)) {
        value = n->content ? reinterpret_cast<const char*>(n->content) : "";
        return true;
    }
    if (n->type == XML_ELEMENT_NODE && FirstChild(n)) {
        value = Content(n);
        return true;
    }
    return false;
}

// Text of an element that must have text.
std::string RequiredText(xmlNode* element, const char* what) {
    if (!FirstChild(element)) throw XmlError(std::string("Element \"") + Name(element) + "\" (" + what + ") has no text");
    return Content(element);
}

xmlNode* ChildByName(xmlNode* parent, const char* name) {
    for (xmlNode* c = parent->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && Name(c) == name) return c;
    return nullptr;
}

std::string ParserMessage() {
    const xmlError* err = xmlGetLastError();
    if (err && err->message) {
        std::string m = err->message;
        while (!m.empty() && (m.back() == '\n' || m.back() == '\r')) m.pop_back();
        return "XML document is not well-formed: " + m + " (line " + std::to_string(err->line) + ")";
    }
    return "XML document is not well-formed";
}

void LogQuietly(const std::exception& e, const std::string& errorText) {
    try {
        TASCUtilLog::LogException("TParseXMLData", "TParseXMLData", e, errorText, "ParseXMLX");
    } catch (const std::exception&) {
        // A log that cannot be written must not hide the reply's failure.
    }
}

}  // namespace

std::unique_ptr<TDataRecord> TParseXMLData::ParseRecord(xmlNode* recordElement) {
    auto record = std::make_unique<TDataRecord>();
    for (xmlNode* f = FirstChild(recordElement); f; f = NextChild(f)) {
        if (f->type != XML_ELEMENT_NODE) continue;
        xmlNode* first = FirstChild(f);
        if (!first) continue;
        std::string value;
        if (!NodeValue(first, value)) continue;
        record->SetValue(Name(f), value);
    }
    if (record->Count() == 0) return nullptr;
    return record;
}

std::unique_ptr<TDataRecord> TParseXMLData::ParseRecordX(xmlNode* recordElement) {
    auto record = std::make_unique<TDataRecord>();
    for (xmlNode* f = FirstChild(recordElement); f; f = NextChild(f)) {
        if (f->type != XML_ELEMENT_NODE) continue;
        xmlNode* first = FirstChild(f);
        if (!first) continue;
        std::string probe;
        if (!NodeValue(first, probe)) continue;
        if (IsTextNode(first) && !NextChild(first)) {
            record->SetValue(Name(f), probe);
            continue;
        }
        for (xmlNode* inner = first; inner; inner = NextChild(inner)) {
            if (inner->type != XML_ELEMENT_NODE) continue;
            xmlNode* innerFirst = FirstChild(inner);
            std::string value;
            if (!innerFirst || !NodeValue(innerFirst, value))
                throw XmlError("Element \"" + Name(inner) + "\" of field \"" + Name(f) + "\" has no text");
            record->SetValue("Item_" + Trim(Name(inner)), value);
        }
    }
    if (record->Count() == 0) return nullptr;
    return record;
}

std::unique_ptr<TDataTableList> TParseXMLData::ParseXML(std::string_view stream) { return Parse(stream, false); }

std::unique_ptr<TDataTableList> TParseXMLData::ParseXMLX(std::string_view stream) { return Parse(stream, true); }

std::unique_ptr<TDataTableList> TParseXMLData::Parse(std::string_view stream, bool nested) {
    try {
        xmlResetLastError();
        std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(
            stream.data(), static_cast<int>(stream.size()), "reply.xml", nullptr,
            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA | XML_PARSE_COMPACT));
        if (!doc) throw XmlError(ParserMessage());
        xmlNode* root = xmlDocGetRootElement(doc.get());
        if (!root) throw XmlError("The reply has no document element");

        std::vector<xmlNode*> children;
        for (xmlNode* c = root->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE) children.push_back(c);
        if (children.empty()) throw XmlError("The reply has no status element");

        const std::string status = RequiredText(children[0], "status");
        if (SameTextAscii(status, "FAILED") || SameTextAscii(status, "Fail")) {
            std::string code, message;
            if (xmlNode* c = ChildByName(root, "errorcode")) code = RequiredText(c, "errorcode");
            if (xmlNode* m = ChildByName(root, "errmsg"); m && FirstChild(m)) message = Content(m);
            throw EResultXMLException(message, code);
        }

        auto list = std::make_unique<TDataTableList>();
        auto table = std::make_unique<TDataTable>();
        auto closeTable = [&]() {
            if (table->Count() > 0) list->AddTable(std::move(table));
            table.reset();
        };
        if (children.size() > 1) {
            table->TableName = Name(children[1]);
            for (size_t g = 1; g < children.size(); ++g) {
                const std::string name = Name(children[g]);
                if (name != table->TableName) {
                    closeTable();
                    table = std::make_unique<TDataTable>(name);
                }
                auto record = nested ? ParseRecordX(children[g]) : ParseRecord(children[g]);
                if (record) table->AddRecord(std::move(record));
            }
            closeTable();
        }
        return list;
    } catch (const EResultXMLException& e) {
        LogQuietly(e, LookupErrorText(e.Code()));
        throw EResultXMLException(e.Message(), e.Code());
    } catch (const std::exception& e) {
        std::string text;
        try {
            text = LookupErrorText("0021");
        } catch (const std::exception&) {
            text = "0021";
        }
        LogQuietly(e, text);
        throw EParseXMLException(e.what(), "0021");
    }
}

}  // namespace pwmt
