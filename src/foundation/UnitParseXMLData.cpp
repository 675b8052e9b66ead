#include "foundation/UnitParseXMLData.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "foundation/TextUtil.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitLog.h"

namespace pwmt {

namespace {

class XmlError : public ENamedError {
public:
    using ENamedError::ENamedError;
    const char* ClassName() const override { return "EXmlReadError"; }
};

// At most max bytes of s, not cutting a UTF-8 character; "..." when cut.
std::string Clip(std::string_view s, size_t max) {
    if (s.size() <= max) return std::string(s);
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return std::string(s.substr(0, end)) + "...";
}

const char kUnreadableReply[] = "服务器返回的数据无法识别（0021），请稍后再试。";

// The agency's replies are one document element of this name (any letter case).
constexpr char kReplyRoot[] = "root";
// The agency's replies nest four levels and carry one to three tables; far
// past that a reply is refused before it costs time and memory out of
// proportion to its bytes.
constexpr int kMaxDepth = 256;
constexpr int kMaxTables = 1000;

// The encoding the reply's XML declaration names, or empty.
std::string DeclaredEncoding(std::string_view reply) {
    // A declaration is "<?xml" and a blank; "<?xml-stylesheet" or
    // "<?xmlFoo" is an instruction of another name that declares nothing.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    if (reply.size() < 6 || reply.substr(0, 5) != "<?xml" || !blank(reply[5])) return "";
    const std::string_view decl = reply.substr(0, reply.find("?>", 5));
    // Its pseudo-attributes one by one, so that a value never passes for a name.
    size_t at = 5;
    for (;;) {
        while (at < decl.size() && blank(decl[at])) ++at;
        const size_t nameStart = at;
        while (at < decl.size() && std::isalpha(static_cast<unsigned char>(decl[at]))) ++at;
        const std::string_view name = decl.substr(nameStart, at - nameStart);
        if (name.empty()) return "";
        while (at < decl.size() && blank(decl[at])) ++at;
        if (at >= decl.size() || decl[at] != '=') return "";
        ++at;
        while (at < decl.size() && blank(decl[at])) ++at;
        if (at >= decl.size() || (decl[at] != '"' && decl[at] != '\'')) return "";
        const size_t end = decl.find(decl[at], at + 1);
        if (end == std::string_view::npos) return "";
        if (name == "encoding") return std::string(decl.substr(at + 1, end - at - 1));
        at = end + 1;
    }
}

// GBK and its subset GB2312 are read as GB18030, their superset: rare name
// characters the agency sends in GB18030 form survive, and every GBK byte
// sequence reads as before.
bool IsGbkFamily(const std::string& encoding) {
    for (const char* name : {"GBK", "GB2312", "GB18030", "CP936"})
        if (SameTextAscii(encoding, name)) return true;
    return false;
}

// The reply is read as a stream. Each child of the document element (the
// status, then one element per record) is gathered into a small tree held in
// reused arrays, read by the record rules and dropped: a reply of ten thousand
// records never exists as a whole document in memory.
//
// Text nodes that hold only white space, comments and processing instructions
// are not counted as child nodes.
struct Node {
    const char* name = nullptr;  // element name (interned by the parser); null for text
    int parent = -1, firstChild = -1, lastChild = -1, next = -1;
    size_t textOffset = 0, textLength = 0;
    bool IsText() const { return name == nullptr; }
};

class Subtree {
public:
    void Reset() {
        nodes_.clear();
        text_.clear();
        pendingFrom_ = 0;
        current_ = -1;
    }
    bool Empty() const { return nodes_.empty(); }
    int Root() const { return 0; }

    void StartElement(const char* name) {
        FlushText();
        int id = Add(Node{name});
        current_ = id;
    }
    void EndElement() {
        FlushText();
        current_ = nodes_[static_cast<size_t>(current_)].parent;
    }
    // Text goes straight to its place; FlushText keeps it or takes it back.
    void Characters(const char* ch, int len) { text_.append(ch, static_cast<size_t>(len)); }
    // A comment or processing instruction ends a text node.
    void Break() { FlushText(); }

    const Node& At(int id) const { return nodes_[static_cast<size_t>(id)]; }
    std::string_view Text(const Node& n) const {
        return std::string_view(text_).substr(n.textOffset, n.textLength);
    }
    std::string Name(int id) const { return At(id).name ? At(id).name : ""; }

    // All text below a node, in document order. Walked along the links, not
    // by recursion: how deep a reply nests is the server's choice.
    std::string Content(int id) const {
        const Node& n = At(id);
        if (n.IsText()) return std::string(Text(n));
        std::string s;
        int c = n.firstChild;
        while (c != -1) {
            const Node& x = At(c);
            if (x.IsText()) s += Text(x);
            if (x.firstChild != -1) {
                c = x.firstChild;
                continue;
            }
            while (c != id && At(c).next == -1) c = At(c).parent;
            if (c == id) break;
            c = At(c).next;
        }
        return s;
    }
    // The value of a node: a text node's text; an element's text when it has
    // child nodes; nothing otherwise.
    std::optional<std::string> Value(int id) const {
        const Node& n = At(id);
        if (n.IsText()) return std::string(Text(n));
        if (n.firstChild != -1) return Content(id);
        return std::nullopt;
    }

private:
    int Add(Node n) {
        const int id = static_cast<int>(nodes_.size());
        n.parent = current_;
        if (current_ != -1) {
            Node& p = nodes_[static_cast<size_t>(current_)];
            if (p.lastChild != -1)
                nodes_[static_cast<size_t>(p.lastChild)].next = id;
            else
                p.firstChild = id;
            p.lastChild = id;
        }
        nodes_.push_back(n);
        return id;
    }
    void FlushText() {
        if (text_.size() == pendingFrom_) return;
        bool blank = true;
        for (size_t i = pendingFrom_; i < text_.size() && blank; ++i) {
            const char c = text_[i];
            blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        }
        if (!blank && current_ != -1) {
            Node t;
            t.textOffset = pendingFrom_;
            t.textLength = text_.size() - pendingFrom_;
            Add(t);
        } else {
            text_.resize(pendingFrom_);
        }
        pendingFrom_ = text_.size();
    }

    std::vector<Node> nodes_;
    std::string text_;
    size_t pendingFrom_ = 0;  // text_ from here is a text node not yet ended
    int current_ = -1;
};

// How many fields a record element gives at most (its non-empty children):
// room for exactly these, not for the last record's width.
int FieldCount(const Subtree& t) {
    int n = 0;
    for (int f = t.At(t.Root()).firstChild; f != -1; f = t.At(f).next)
        if (!t.At(f).IsText() && t.At(f).firstChild != -1) ++n;
    return n;
}

std::unique_ptr<TDataRecord> ReadRecord(const Subtree& t, TableRecordBuilder& b) {
    b.BeginRecord(FieldCount(t));
    for (int f = t.At(t.Root()).firstChild; f != -1; f = t.At(f).next) {
        const Node& field = t.At(f);
        if (field.IsText() || field.firstChild == -1) continue;
        const int first = field.firstChild;
        if (t.At(first).IsText()) {
            b.Set(field.name, t.Text(t.At(first)), field.name);
        } else if (auto v = t.Value(first)) {
            b.Set(field.name, *v, field.name);
        }
    }
    return b.TakeRecord();
}

std::unique_ptr<TDataRecord> ReadRecordNested(const Subtree& t, TableRecordBuilder& b) {
    b.BeginRecord();
    for (int f = t.At(t.Root()).firstChild; f != -1; f = t.At(f).next) {
        const Node& field = t.At(f);
        if (field.IsText() || field.firstChild == -1) continue;
        const int first = field.firstChild;
        if (!t.Value(first)) continue;
        if (t.At(first).IsText() && t.At(first).next == -1) {
            b.Set(field.name, t.Text(t.At(first)), field.name);
            continue;
        }
        for (int inner = first; inner != -1; inner = t.At(inner).next) {
            if (t.At(inner).IsText()) continue;
            const int innerFirst = t.At(inner).firstChild;
            std::optional<std::string> v;
            if (innerFirst != -1) v = t.Value(innerFirst);
            if (!v)
                throw XmlError("Element \"" + t.Name(inner) + "\" of field \"" + field.name +
                               "\" has no text");
            b.Set("Item_" + Trim(t.Name(inner)), *v);
        }
    }
    return b.TakeRecord();
}

class ReplyReader {
public:
    explicit ReplyReader(bool nested) : nested_(nested) {}

    std::unique_ptr<TDataTableList> Read(std::string_view stream) {
        xmlSAXHandler sax;
        std::memset(&sax, 0, sizeof sax);
        xmlSAXVersion(&sax, 2);
        sax.startElementNs = &OnStart;
        sax.endElementNs = &OnEnd;
        sax.characters = &OnCharacters;
        sax.cdataBlock = &OnCharacters;
        sax.ignorableWhitespace = &OnCharacters;
        sax.comment = &OnComment;
        sax.processingInstruction = &OnPI;
        sax.serror = &OnError;
        sax.error = nullptr;
        sax.warning = nullptr;
        sax.startElement = nullptr;
        sax.endElement = nullptr;

        // Fed in slices to a push parser: libxml2 then holds a slice of the
        // reply (and of its UTF-8 conversion), not a whole copy of each. A
        // GBK-family reply is decoded here, slice by slice, and handed over as
        // UTF-8.
        if (stream.empty()) throw XmlError("The reply is empty");
        constexpr size_t kSlice = 64 * 1024;
        const bool gb18030 = IsGbkFamily(DeclaredEncoding(stream));
        const size_t head = std::min<size_t>(4, stream.size());  // "<?xm" when gb18030
        xmlParserCtxtPtr ctxt =
            xmlCreatePushParserCtxt(&sax, nullptr, stream.data(), static_cast<int>(head), nullptr);
        if (!ctxt) throw XmlError("The reply cannot be read");
        struct FreeContext {
            void operator()(xmlParserCtxtPtr c) const {
                if (c->myDoc) xmlFreeDoc(c->myDoc);  // the empty document the start handler made
                xmlFreeParserCtxt(c);
            }
        };
        std::unique_ptr<xmlParserCtxt, FreeContext> owner(ctxt);
        ctxt->_private = this;  // userData stays the context: the default handlers need it
        ctxt_ = ctxt;
        int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
        if (gb18030) options |= XML_PARSE_IGNORE_ENC;  // what it gets is UTF-8
        xmlCtxtUseOptions(ctxt, options);

        // Errors libxml2 raises outside the context (a failed conversion of
        // another declared encoding) come here, not to stderr.
        struct HandlerScope {
            xmlStructuredErrorFunc handler = xmlStructuredError;
            void* context = xmlStructuredErrorContext;
            xmlGenericErrorFunc generic = xmlGenericError;
            void* genericContext = xmlGenericErrorContext;
            ~HandlerScope() {
                xmlSetStructuredErrorFunc(context, handler);
                xmlSetGenericErrorFunc(genericContext, generic);
            }
        } restore;
        xmlSetStructuredErrorFunc(this, &OnGlobalError);
        xmlSetGenericErrorFunc(nullptr, &Silent);  // the failure is told by the return code

        Gb18030Decoder decoder;
        std::string utf8;
        int rc = 0;
        for (size_t at = head; at < stream.size() && !failure_ && rc == 0; at += kSlice) {
            const size_t n = std::min(kSlice, stream.size() - at);
            std::string_view slice = stream.substr(at, n);
            if (gb18030) {
                utf8.clear();
                if (!decoder.Feed(slice, at + n == stream.size(), utf8)) {
                    undecodable_ = "Byte " + std::to_string(decoder.ErrorOffset() + head) +
                                   " of the reply is no GB18030 character (" +
                                   HexBytes(decoder.ErrorBytes()) + ")";
                    break;
                }
                slice = utf8;
            }
            rc = xmlParseChunk(ctxt, slice.data(), static_cast<int>(slice.size()), 0);
        }
        if (!failure_ && rc == 0 && undecodable_.empty()) rc = xmlParseChunk(ctxt, nullptr, 0, 1);
        const bool wellFormed = ctxt->wellFormed != 0;
        owner.reset();
        ctxt_ = nullptr;

        if (failure_) std::rethrow_exception(failure_);
        // Whatever stopped the parser fails the reply: what was read before
        // an error is never handed out as the whole.
        if (!undecodable_.empty()) throw XmlError(undecodable_);
        if (!wellFormed || rc != 0 || parserFailed_) {
            throw XmlError(parserMessage_.empty()
                               ? "XML document is not well-formed"
                               : "XML document is not well-formed: " + parserMessage_);
        }
        if (!sawRoot_) throw XmlError("The reply has no document element");
        if (topCount_ == 0) throw XmlError("The reply has no status element");
        if (failed_) {
            std::string code;
            if (errorCode_) {
                if (!errorCode_->second) throw XmlError("Element \"errorcode\" has no text");
                code = errorCode_->first;
            }
            std::string message = errMsg_ && errMsg_->second ? errMsg_->first : "";
            throw EResultXMLException(message, code);
        }
        CloseTable();
        return std::move(list_);
    }

private:
    static ReplyReader& Self(void* ctx) {
        return *static_cast<ReplyReader*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
    }

    // The parser is C: nothing may unwind through it. A failure (out of
    // memory, a reply that is not the agency's) is kept and the parse stopped.
    template <class F>
    static void Guarded(ReplyReader& r, F&& work) noexcept {
        if (r.failure_) return;
        try {
            work();
        } catch (...) {
            r.failure_ = std::current_exception();
            xmlStopParser(r.ctxt_);
        }
    }

    static void OnStart(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar*, int,
                        const xmlChar**, int, int, const xmlChar**) {
        ReplyReader& r = Self(ctx);
        const char* name = reinterpret_cast<const char*>(localname);
        ++r.depth_;
        if (r.depth_ > kMaxDepth) {
            Guarded(r, [] {
                throw XmlError("The reply nests deeper than " + std::to_string(kMaxDepth) +
                               " levels");
            });
            return;
        }
        if (r.depth_ == 1) {
            r.sawRoot_ = true;
            // A page that happens to hold a "status" element is not a reply.
            Guarded(r, [&] {
                if (!SameTextAscii(name, kReplyRoot))
                    throw XmlError("The reply's document element is \"" + Clip(name, 64) +
                                   "\", not \"" + kReplyRoot + "\"");
            });
            return;
        }
        Guarded(r, [&] {
            if (r.depth_ == 2) r.tree_.Reset();
            r.tree_.StartElement(name);
        });
    }

    static void OnEnd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
        ReplyReader& r = Self(ctx);
        if (r.depth_ >= 2) {
            Guarded(r, [&] {
                r.tree_.EndElement();
                if (r.depth_ == 2) r.TopChildDone();
            });
        }
        --r.depth_;
    }

    static void OnCharacters(void* ctx, const xmlChar* ch, int len) {
        ReplyReader& r = Self(ctx);
        if (r.depth_ >= 2)
            Guarded(r, [&] { r.tree_.Characters(reinterpret_cast<const char*>(ch), len); });
    }
    static void OnComment(void* ctx, const xmlChar*) {
        ReplyReader& r = Self(ctx);
        if (r.depth_ >= 2) Guarded(r, [&] { r.tree_.Break(); });
    }
    static void OnPI(void* ctx, const xmlChar*, const xmlChar*) {
        ReplyReader& r = Self(ctx);
        if (r.depth_ >= 2) Guarded(r, [&] { r.tree_.Break(); });
    }
    static void OnError(void* userData, xmlErrorPtr error) {
        auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
        ReplyReader* r = ctxt ? static_cast<ReplyReader*>(ctxt->_private) : nullptr;
        if (r) r->NoteError(error);
    }
    static void Silent(void*, const char*, ...) {}
    static void OnGlobalError(void* reader, xmlErrorPtr error) {
        if (reader) static_cast<ReplyReader*>(reader)->NoteError(error);
    }
    // Any error (not a warning) fails the reply; the first one is told.
    void NoteError(xmlErrorPtr error) {
        if (!error || error->level < XML_ERR_ERROR) return;
        parserFailed_ = true;
        if (!error->message || !parserMessage_.empty()) return;
        std::string m = error->message;
        while (!m.empty() && (m.back() == '\n' || m.back() == '\r')) m.pop_back();
        parserMessage_ = m;
        if (error->line > 0) parserMessage_ += " (line " + std::to_string(error->line) + ")";
    }

    void TopChildDone() {
        const int index = topCount_++;
        const std::string name = tree_.Name(tree_.Root());
        const bool hasText = tree_.At(tree_.Root()).firstChild != -1;
        if (name == "errorcode" && !errorCode_)
            errorCode_.emplace(hasText ? tree_.Content(0) : "", hasText);
        if (name == "errmsg" && !errMsg_) errMsg_.emplace(hasText ? tree_.Content(0) : "", hasText);
        if (index == 0) {
            if (!hasText) throw XmlError("Element \"" + name + "\" (status) has no text");
            // Only the agency's own words count: a proxy's error page or a
            // maintenance page is not a success.
            const std::string status = Trim(tree_.Content(0));
            failed_ = SameTextAscii(status, "FAILED") || SameTextAscii(status, "Fail");
            if (!failed_ && !SameTextAscii(status, "SUCCESS"))
                throw XmlError("Unexpected reply status \"" + Clip(status, 64) + "\"");
            return;
        }
        if (failed_) return;  // only the error elements matter now
        if (!table_ || name != table_->TableName) {
            if (++tableCount_ > kMaxTables)
                throw XmlError("The reply holds more than " + std::to_string(kMaxTables) +
                               " tables");
            if (table_)
                CloseTable();
            else
                list_ = std::make_unique<TDataTableList>();
            table_ = std::make_unique<TDataTable>(name);
            builder_.BeginTable();
        }
        auto record = nested_ ? ReadRecordNested(tree_, builder_) : ReadRecord(tree_, builder_);
        if (record) table_->AddRecord(std::move(record));
    }

    void CloseTable() {
        if (!list_) list_ = std::make_unique<TDataTableList>();
        if (table_ && table_->Count() > 0) list_->AddTable(std::move(table_));
        table_.reset();
    }

    bool nested_;
    xmlParserCtxtPtr ctxt_ = nullptr;
    int depth_ = 0;
    bool sawRoot_ = false;
    int topCount_ = 0;
    int tableCount_ = 0;  // runs of one name, empty ones too
    bool failed_ = false;
    std::optional<std::pair<std::string, bool>> errorCode_, errMsg_;
    std::string parserMessage_;
    bool parserFailed_ = false;
    std::string undecodable_;
    std::exception_ptr failure_;
    Subtree tree_;
    TableRecordBuilder builder_;
    std::unique_ptr<TDataTableList> list_;
    std::unique_ptr<TDataTable> table_;
};

// The start of an unreadable reply, for the log: what the server (or the
// proxy in between) actually sent.
std::string ReplyStart(std::string_view reply) {
    std::string text = Clip(reply, 256);
    if (!IsValidUtf8(text)) text = Clip(GbkToUtf8(reply.substr(0, 256)), 512);  // a GBK reply
    return text;
}

void LogQuietly(const std::exception& e, const std::string& errorText) {
    try {
        TASCUtilLog::LogException("TParseXMLData", "TParseXMLData", e, errorText, "ParseXMLX");
    } catch (const std::exception&) {
        // A log that cannot be written must not hide the reply's failure.
    }
}

}  // namespace

std::unique_ptr<TDataTableList> TParseXMLData::ParseXML(std::string_view stream) {
    return Parse(stream, false);
}

std::unique_ptr<TDataTableList> TParseXMLData::ParseXMLX(std::string_view stream) {
    return Parse(stream, true);
}

std::unique_ptr<TDataTableList> TParseXMLData::Parse(std::string_view stream, bool nested) {
    try {
        ReplyReader reader(nested);
        return reader.Read(stream);
    } catch (const EResultXMLException& e) {
        std::string text;
        try {
            text = LookupErrorText(e.Code());
        } catch (const std::exception&) {
            text = e.Code();
        }
        LogQuietly(e, text);
        throw EResultXMLException(e.Message(), e.Code());
    } catch (const std::exception& e) {
        std::string text;
        try {
            text = LookupErrorText("0021");
        } catch (const std::exception&) {
            text = "0021";
        }
        // The clerk reads a sentence and the code; the log keeps what went
        // wrong, where, and how the reply began.
        LogQuietly(XmlError(std::string(e.what()) + " Reply: " + ReplyStart(stream)), text);
        throw EParseXMLException(kUnreadableReply, "0021");
    }
}

}  // namespace pwmt
