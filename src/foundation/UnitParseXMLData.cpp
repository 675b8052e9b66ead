#include "foundation/UnitParseXMLData.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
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
using B = ReplyBudget;

// A reply's records are many small blocks the allocator keeps once freed:
// past this many bytes of them they go back to the system when freed.
constexpr std::uint64_t kGiveBackFrom = std::uint64_t{8} << 20;
// Bytes handed to the parser at a time.
constexpr size_t kSlice = 64 * 1024;
// Bytes of the reply's start kept for the log.
constexpr size_t kLoggedStart = 256;
// The XML declaration is looked for in at most this many bytes.
constexpr size_t kMaxDeclarationBytes = 64 * 1024;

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

// UTF-16 units of UTF-8 text, as a cell counts them.
size_t Utf16Units(std::string_view text) {
    size_t n = 0;
    for (const unsigned char c : text) {
        if ((c & 0xC0) == 0x80) continue;
        n += c >= 0xF0 ? 2 : 1;
    }
    return n;
}

// Refuses a text longer than a cell holds. Bytes are never fewer than units,
// so only a long text is counted.
void CheckFieldLength(std::string_view text, std::string_view what) {
    if (text.size() <= static_cast<size_t>(B::kMaxFieldChars)) return;
    const size_t units = Utf16Units(text);
    if (units > static_cast<size_t>(B::kMaxFieldChars))
        throw XmlError(std::string(what) + " is longer than " + std::to_string(B::kMaxFieldChars) +
                       " characters (" + std::to_string(units) + ")");
}

// The interned names (pointers into the parser's dictionary) a reply has used.
class NameSet {
public:
    // False when the name is new and there were already `max` of them.
    bool Add(const void* name, size_t max) {
        if (!name) return true;
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        size_t s = SlotOf(name);
        while (slots_[s]) {
            if (slots_[s] == name) return true;
            s = (s + 1) & (slots_.size() - 1);
        }
        if (count_ >= max) return false;
        slots_[s] = name;
        ++count_;
        return true;
    }

    std::uint64_t Bytes() const { return slots_.capacity() * sizeof(const void*); }

private:
    size_t SlotOf(const void* p) const {
        const uint64_t mixed =
            static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(mixed >> 32) & (slots_.size() - 1);
    }
    void Grow() {
        std::vector<const void*> old;
        old.swap(slots_);
        slots_.assign(std::max<size_t>(256, old.size() * 2), nullptr);
        for (const void* p : old) {
            if (!p) continue;
            size_t s = SlotOf(p);
            while (slots_[s]) s = (s + 1) & (slots_.size() - 1);
            slots_[s] = p;
        }
    }
    std::vector<const void*> slots_;
    size_t count_ = 0;
};

// The reply is read as a stream. Each child of the document element (the
// status, then one element per record) is gathered into a small tree held in
// reused arrays, read by the record rules and dropped: a reply of ten thousand
// records never exists as a whole document in memory.
//
// Text nodes that hold only white space, comments and processing instructions
// are not counted as child nodes. A comment or instruction inside a text is
// dropped and the text runs on: "张<!-- x -->三" reads 张三, never a part of it.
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
        countedTo_ = 0;
        pendingUnits_ = 0;
        current_ = -1;
        // A record far larger than the others does not keep its room.
        if (nodes_.capacity() > 4096) std::vector<Node>().swap(nodes_);
        if (text_.capacity() > 256 * 1024) std::string().swap(text_);
    }
    bool Empty() const { return nodes_.empty(); }
    int Root() const { return 0; }
    // Memory held for the record being read.
    std::uint64_t Bytes() const { return nodes_.capacity() * sizeof(Node) + text_.capacity(); }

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
    void Characters(const char* ch, int len) {
        text_.append(ch, static_cast<size_t>(len));
        // A text far longer than a cell is refused as it comes, not once whole.
        if (text_.size() - pendingFrom_ > static_cast<size_t>(B::kMaxTextChars)) {
            pendingUnits_ +=
                Utf16Units(std::string_view(text_).substr(std::max(countedTo_, pendingFrom_)));
            countedTo_ = text_.size();
            if (pendingUnits_ > static_cast<size_t>(B::kMaxTextChars))
                throw XmlError("A text of the reply is longer than " +
                               std::to_string(B::kMaxTextChars) + " characters");
        }
    }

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
        pendingUnits_ = 0;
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
        countedTo_ = pendingFrom_;
    }

    std::vector<Node> nodes_;
    std::string text_;
    size_t pendingFrom_ = 0;   // text_ from here is a text node not yet ended
    size_t countedTo_ = 0;     // of it, counted in pendingUnits_ up to here
    size_t pendingUnits_ = 0;  // counted only once it may be too long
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

void SetField(TableRecordBuilder& b, std::string_view name, std::string_view value,
              const void* key = nullptr) {
    if (value.size() > static_cast<size_t>(B::kMaxFieldChars)) {
        // Counted as stored: without the blanks and control characters around it.
        std::string_view stored = value;
        while (!stored.empty() && static_cast<unsigned char>(stored.front()) <= ' ')
            stored.remove_prefix(1);
        while (!stored.empty() && static_cast<unsigned char>(stored.back()) <= ' ')
            stored.remove_suffix(1);
        CheckFieldLength(stored, "Field \"" + Clip(name, 64) + "\"");
    }
    b.Set(name, value, key);
}

std::unique_ptr<TDataRecord> ReadRecord(const Subtree& t, TableRecordBuilder& b) {
    b.BeginRecord(FieldCount(t));
    for (int f = t.At(t.Root()).firstChild; f != -1; f = t.At(f).next) {
        const Node& field = t.At(f);
        if (field.IsText() || field.firstChild == -1) continue;
        const int first = field.firstChild;
        if (t.At(first).IsText()) {
            SetField(b, field.name, t.Text(t.At(first)), field.name);
        } else if (auto v = t.Value(first)) {
            SetField(b, field.name, *v, field.name);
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
            SetField(b, field.name, t.Text(t.At(first)), field.name);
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
            SetField(b, "Item_" + Trim(t.Name(inner)), *v);
        }
    }
    return b.TakeRecord();
}

// What a record costs in memory, near enough: its entry in the table, the
// record, and its values and their texts in the table's store.
std::uint64_t RecordBytes(const TDataRecord& record) {
    std::uint64_t bytes = 48 + sizeof(TDataRecord) + 16;
    for (int i = 0; i < record.Count(); ++i)
        bytes += sizeof(TFieldValue) + record.GetObject(i)->Value.size();
    return bytes;
}

}  // namespace

// Reads one reply as its bytes come, with a push parser fed slice by slice:
// libxml2 holds a slice of the reply (and of its UTF-8 conversion), never a
// whole copy. A GBK-family reply is decoded here, slice by slice, and handed
// over as UTF-8.
class TParseXMLData::Reader {
public:
    explicit Reader(bool nested) : nested_(nested) {
        std::memset(&sax_, 0, sizeof sax_);
        xmlSAXVersion(&sax_, 2);
        sax_.startElementNs = &OnStart;
        sax_.endElementNs = &OnEnd;
        sax_.characters = &OnCharacters;
        sax_.cdataBlock = &OnCharacters;
        sax_.ignorableWhitespace = &OnCharacters;
        sax_.comment = &OnComment;
        sax_.processingInstruction = &OnPI;
        sax_.serror = &OnError;
        sax_.error = nullptr;
        sax_.warning = nullptr;
        sax_.startElement = nullptr;
        sax_.endElement = nullptr;
        // The agency's replies never declare a document type: one that does is
        // refused where the declaration starts, before an entity or a default
        // attribute could be defined, let alone expanded.
        sax_.internalSubset = &OnDocumentType;
        sax_.externalSubset = &OnDocumentType;
        sax_.entityDecl = &OnEntityDecl;
        sax_.attributeDecl = &OnAttributeDecl;
        sax_.elementDecl = &OnElementDecl;
        sax_.notationDecl = &OnNotationDecl;
        sax_.unparsedEntityDecl = &OnUnparsedEntityDecl;
        sax_.reference = &OnReference;
        sax_.getEntity = &NoEntity;
        sax_.getParameterEntity = &NoEntity;
        sax_.resolveEntity = &NoInput;
    }
    ~Reader() {
        if (ctxt_) {
            if (ctxt_->myDoc)
                xmlFreeDoc(ctxt_->myDoc);  // the empty document the start handler made
            xmlFreeParserCtxt(ctxt_);
        }
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    const std::string& Start() const { return start_; }
    std::uint64_t HeldBytes() const {
        std::uint64_t bytes = modelBytes_ + tree_.Bytes() + utf8_.capacity() + head_.capacity() +
                              start_.capacity() + names_.Bytes();
        if (ctxt_ && ctxt_->input && ctxt_->input->base && ctxt_->input->end)
            bytes += static_cast<std::uint64_t>(ctxt_->input->end - ctxt_->input->base);
        return bytes;
    }

    void Feed(std::string_view bytes) {
        if (start_.size() < kLoggedStart)
            start_.append(bytes.substr(0, kLoggedStart - start_.size()));
        fed_ += bytes.size();
        if (!ctxt_) {
            const size_t take = std::min(bytes.size(), kMaxDeclarationBytes - head_.size());
            head_.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            if (!HeadComplete()) return;
            std::string head;
            head.swap(head_);
            Open(head);
        }
        Push(bytes);
    }

    std::unique_ptr<TDataTableList> Finish() {
        if (fed_ == 0) throw XmlError("The reply is empty");
        if (!ctxt_) {
            std::string head;
            head.swap(head_);
            Open(head);
        }
        if (gb18030_) {
            std::string utf8;
            if (!decoder_.Feed({}, true, utf8)) Undecodable();
            Parse(utf8);
        }
        Parse({}, true);
        const bool wellFormed = ctxt_->wellFormed != 0;
        if (!wellFormed || parserFailed_) NotWellFormed();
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
    // Enough of the reply's start to know the encoding its declaration names.
    // Each byte is looked at once, however small the pieces.
    bool HeadComplete() {
        static constexpr std::string_view kOpen = "<?xml";
        const size_t n = std::min(head_.size(), kOpen.size());
        if (std::string_view(head_).substr(0, n) != kOpen.substr(0, n)) return true;
        if (head_.size() < 6) return false;
        const char c = head_[5];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return true;
        const size_t from = std::max<size_t>(5, headSearched_);
        headSearched_ = head_.size() - 1;  // "?" may end this piece
        return head_.find("?>", from) != std::string::npos || head_.size() >= kMaxDeclarationBytes;
    }

    void Open(const std::string& head) {
        gb18030_ = IsGbkFamily(DeclaredEncoding(head));
        const size_t first = std::min<size_t>(4, head.size());  // "<?xm" when gb18030
        firstBytes_ = first;
        ctxt_ =
            xmlCreatePushParserCtxt(&sax_, nullptr, head.data(), static_cast<int>(first), nullptr);
        if (!ctxt_) throw XmlError("The reply cannot be read");
        ctxt_->_private = this;  // userData stays the context: the default handlers need it
        int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
        if (gb18030_) options |= XML_PARSE_IGNORE_ENC;  // what it gets is UTF-8
        xmlCtxtUseOptions(ctxt_, options);
        Push(std::string_view(head).substr(first));
    }

    void Push(std::string_view bytes) {
        for (size_t at = 0; at < bytes.size(); at += kSlice) {
            std::string_view slice = bytes.substr(at, kSlice);
            if (gb18030_) {
                utf8_.clear();
                if (!decoder_.Feed(slice, false, utf8_)) Undecodable();
                slice = utf8_;
            }
            Parse(slice);
        }
    }

    void Parse(std::string_view slice, bool terminate = false) {
        if (slice.empty() && !terminate) return;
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
        parsed_ += slice.size();
        const int rc =
            xmlParseChunk(ctxt_, slice.data(), static_cast<int>(slice.size()), terminate ? 1 : 0);
        if (failure_) std::rethrow_exception(failure_);
        // Whatever stopped the parser fails the reply: what was read before
        // an error is never handed out as the whole.
        if (rc != 0 || parserFailed_) NotWellFormed();
        // The parser reads a start tag only once it has all of it; one that
        // keeps growing is refused before it is read.
        if (ctxt_->instate == XML_PARSER_START_TAG && ctxt_->input &&
            ctxt_->input->end - ctxt_->input->cur > B::kMaxStartTagBytes)
            throw XmlError("A start tag of the reply is longer than " +
                           std::to_string(B::kMaxStartTagBytes) + " bytes");
    }

    [[noreturn]] void Undecodable() const {
        throw XmlError("Byte " + std::to_string(decoder_.ErrorOffset() + firstBytes_) +
                       " of the reply is no GB18030 character (" + HexBytes(decoder_.ErrorBytes()) +
                       ")");
    }
    [[noreturn]] void NotWellFormed() const {
        throw XmlError(parserMessage_.empty()
                           ? "XML document is not well-formed"
                           : "XML document is not well-formed: " + parserMessage_);
    }

    static Reader& Self(void* ctx) {
        return *static_cast<Reader*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
    }

    // The parser is C: nothing may unwind through it. A failure (out of
    // memory, a reply that is not the agency's) is kept and the parse stopped.
    template <class F>
    static void Guarded(Reader& r, F&& work) noexcept {
        if (r.failure_) return;
        try {
            work();
        } catch (...) {
            r.failure_ = std::current_exception();
            xmlStopParser(r.ctxt_);
        }
    }
    static void Refuse(void* ctx, const std::string& what) {
        Reader& r = Self(ctx);
        Guarded(r, [&] { throw XmlError(what); });
    }

    // Every name the parser keeps costs it a dictionary entry.
    void CountName(const xmlChar* name) {
        if (!names_.Add(name, B::kMaxNames))
            throw XmlError("The reply uses more than " + std::to_string(B::kMaxNames) +
                           " distinct names");
    }
    // The records read and the one being read stay within the budget of the
    // bytes the parser has been given so far (a reply handed over whole is
    // given slice by slice).
    void CheckMemory() const {
        const std::uint64_t used = modelBytes_ + tree_.Bytes();
        if (used > B::kModelBytesPerReplyByte * parsed_ + B::kModelFloorBytes)
            throw XmlError("The reply's records take " + std::to_string(used) +
                           " bytes of memory for " + std::to_string(parsed_) + " bytes of reply");
    }

    static void OnStart(void* ctx, const xmlChar* localname, const xmlChar* prefix,
                        const xmlChar* uri, int namespaceCount, const xmlChar** namespaces,
                        int attributeCount, int defaultedCount, const xmlChar** attributes) {
        Reader& r = Self(ctx);
        const char* name = reinterpret_cast<const char*>(localname);
        ++r.depth_;
        Guarded(r, [&] {
            r.CheckStartTagRead();
            if (namespaceCount + attributeCount + defaultedCount > B::kMaxAttributes)
                throw XmlError("Element \"" + Clip(name, 64) + "\" has more than " +
                               std::to_string(B::kMaxAttributes) + " attributes");
            r.CountName(localname);
            r.CountName(prefix);
            r.CountName(uri);
            for (int i = 0; i < namespaceCount * 2; ++i) r.CountName(namespaces[i]);
            for (int i = 0; i < (attributeCount + defaultedCount) * 5; i += 5) {
                r.CountName(attributes[i]);
                r.CountName(attributes[i + 1]);
                r.CountName(attributes[i + 2]);
            }
            if (r.depth_ > B::kMaxDepth)
                throw XmlError("The reply nests deeper than " + std::to_string(B::kMaxDepth) +
                               " levels");
        });
        if (r.failure_) return;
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
            r.CheckMemory();
        });
    }

    // A start tag the parser had whole in one piece is held to the bound a
    // tag still arriving is held to, so that how the transfer cut the reply
    // never decides. The parser is at the tag's ">" (or "/>") now; its "<" is
    // the last one before, as a start tag holds no other.
    void CheckStartTagRead() const {
        const xmlParserInputPtr in = ctxt_->input;
        if (!in || !in->cur || !in->base) return;
        const xmlChar* end = in->cur;
        if (end < in->end && *end == '/') ++end;  // "/>": the "/" belongs to the tag
        const xmlChar* floor =
            end - in->base > B::kMaxStartTagBytes ? end - B::kMaxStartTagBytes : in->base;
        for (const xmlChar* p = end; p > floor;)
            if (*--p == '<') return;
        if (floor != in->base)
            throw XmlError("A start tag of the reply is longer than " +
                           std::to_string(B::kMaxStartTagBytes) + " bytes");
    }

    static void OnEnd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
        Reader& r = Self(ctx);
        if (r.depth_ >= 2) {
            Guarded(r, [&] {
                r.tree_.EndElement();
                if (r.depth_ == 2) r.TopChildDone();
            });
        }
        --r.depth_;
    }

    static void OnCharacters(void* ctx, const xmlChar* ch, int len) {
        Reader& r = Self(ctx);
        if (r.depth_ >= 2)
            Guarded(r, [&] { r.tree_.Characters(reinterpret_cast<const char*>(ch), len); });
    }
    static void OnComment(void* ctx, const xmlChar*) {
        Reader& r = Self(ctx);
        if (r.depth_ >= 2) Guarded(r, [&] { r.CheckMemory(); });
    }
    static void OnPI(void* ctx, const xmlChar* target, const xmlChar*) {
        Reader& r = Self(ctx);
        Guarded(r, [&] {
            r.CountName(target);
            if (r.depth_ >= 2) r.CheckMemory();
        });
    }
    static void OnDocumentType(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
        Refuse(ctx, "The reply declares a document type");
    }
    static void OnEntityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*,
                             xmlChar*) {
        Refuse(ctx, "The reply declares an entity");
    }
    static void OnAttributeDecl(void* ctx, const xmlChar*, const xmlChar*, int, int, const xmlChar*,
                                xmlEnumerationPtr tree) {
        xmlFreeEnumeration(tree);  // handed over to the handler
        Refuse(ctx, "The reply declares attributes");
    }
    static void OnElementDecl(void* ctx, const xmlChar*, int, xmlElementContentPtr) {
        Refuse(ctx, "The reply declares an element");
    }
    static void OnNotationDecl(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
        Refuse(ctx, "The reply declares a notation");
    }
    static void OnUnparsedEntityDecl(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*,
                                     const xmlChar*) {
        Refuse(ctx, "The reply declares an entity");
    }
    static void OnReference(void* ctx, const xmlChar*) {
        Refuse(ctx, "The reply refers to an entity");
    }
    static xmlEntityPtr NoEntity(void*, const xmlChar*) { return nullptr; }
    static xmlParserInputPtr NoInput(void*, const xmlChar*, const xmlChar*) { return nullptr; }

    static void OnError(void* userData, xmlErrorPtr error) {
        auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
        Reader* r = ctxt ? static_cast<Reader*>(ctxt->_private) : nullptr;
        if (r) r->NoteError(error);
    }
    static void Silent(void*, const char*, ...) {}
    static void OnGlobalError(void* reader, xmlErrorPtr error) {
        if (reader) static_cast<Reader*>(reader)->NoteError(error);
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
            if (++tableCount_ > B::kMaxTables)
                throw XmlError("The reply holds more than " + std::to_string(B::kMaxTables) +
                               " tables");
            if (table_)
                CloseTable();
            else
                list_ = std::make_unique<TDataTableList>();
            table_ = std::make_unique<TDataTable>(name);
            builder_.BeginTable();
        }
        auto record = nested_ ? ReadRecordNested(tree_, builder_) : ReadRecord(tree_, builder_);
        if (record) {
            modelBytes_ += RecordBytes(*record);
            table_->AddRecord(std::move(record));
        }
        CheckMemory();
    }

    void CloseTable() {
        if (!list_) list_ = std::make_unique<TDataTableList>();
        if (table_ && table_->Count() > 0) list_->AddTable(std::move(table_));
        table_.reset();
        if (modelBytes_ >= kGiveBackFrom) list_->GiveMemoryBackWhenFreed();
    }

    bool nested_;
    xmlSAXHandler sax_;
    xmlParserCtxtPtr ctxt_ = nullptr;
    std::string head_;         // the reply's start until its declaration is known
    size_t headSearched_ = 0;  // head_ holds no "?>" starting before this
    std::string start_;        // for the log
    std::uint64_t fed_ = 0;
    std::uint64_t parsed_ = 0;  // handed to the parser (as UTF-8 when decoded here)
    size_t firstBytes_ = 0;     // given to the parser at its creation
    bool gb18030_ = false;
    Gb18030Decoder decoder_;
    std::string utf8_;
    NameSet names_;
    std::uint64_t modelBytes_ = 0;
    int depth_ = 0;
    bool sawRoot_ = false;
    int topCount_ = 0;
    int tableCount_ = 0;  // runs of one name, empty ones too
    bool failed_ = false;
    std::optional<std::pair<std::string, bool>> errorCode_, errMsg_;
    std::string parserMessage_;
    bool parserFailed_ = false;
    std::exception_ptr failure_;
    Subtree tree_;
    TableRecordBuilder builder_;
    std::unique_ptr<TDataTableList> list_;
    std::unique_ptr<TDataTable> table_;
};

namespace {

// The start of an unreadable reply, for the log: what the server (or the
// proxy in between) actually sent.
std::string ReplyStart(std::string_view reply) {
    std::string text = Clip(reply, kLoggedStart);
    if (!IsValidUtf8(text)) text = Clip(GbkToUtf8(reply.substr(0, kLoggedStart)), 512);  // GBK
    return text;
}

void LogQuietly(const std::exception& e, const std::string& errorText) {
    try {
        TASCUtilLog::LogException("TParseXMLData", "TParseXMLData", e, errorText, "ParseXMLX");
    } catch (const std::exception&) {
        // A log that cannot be written must not hide the reply's failure.
    }
}

std::atomic<std::uint64_t> givenBack{0};

}  // namespace

TParseXMLData::TParseXMLData() = default;
TParseXMLData::~TParseXMLData() { Abandon(); }

void TParseXMLData::InitLibrary() { xmlInitParser(); }

void TParseXMLData::Abandon() {
    if (!reader_) return;
    const std::uint64_t held = reader_->HeldBytes();
    reader_.reset();
    // A reply's records are many small blocks the allocator would keep.
    if (held >= kGiveBackFrom) {
        ::malloc_trim(0);
        givenBack += held;
    }
}

std::uint64_t TParseXMLData::HeldBytes() const { return reader_ ? reader_->HeldBytes() : 0; }

std::uint64_t TParseXMLData::BytesGivenBack() { return givenBack.load(); }

std::unique_ptr<TDataTableList> TParseXMLData::ParseXML(std::string_view stream) {
    return Parse(stream, false);
}

std::unique_ptr<TDataTableList> TParseXMLData::ParseXMLX(std::string_view stream) {
    return Parse(stream, true);
}

std::unique_ptr<TDataTableList> TParseXMLData::Parse(std::string_view stream, bool nested) {
    Begin(nested);
    Feed(stream);
    return End();
}

void TParseXMLData::Begin(bool nested) {
    Abandon();
    reader_ = std::make_unique<Reader>(nested);
}

void TParseXMLData::Feed(std::string_view bytes) {
    if (!reader_) throw std::logic_error("TParseXMLData::Feed before Begin");
    try {
        reader_->Feed(bytes);
    } catch (const std::exception& e) {
        Fail(e);
    }
}

std::unique_ptr<TDataTableList> TParseXMLData::End() {
    if (!reader_) throw std::logic_error("TParseXMLData::End before Begin");
    try {
        std::unique_ptr<TDataTableList> list = reader_->Finish();
        reader_.reset();
        return list;
    } catch (const std::exception& e) {
        Fail(e);
    }
}

void TParseXMLData::Fail(const std::exception& e) {
    const std::string start = ReplyStart(reader_->Start());
    Abandon();
    if (const auto* result = dynamic_cast<const EResultXMLException*>(&e)) {
        std::string text;
        try {
            text = LookupErrorText(result->Code());
        } catch (const std::exception&) {
            text = result->Code();
        }
        LogQuietly(*result, text);
        throw EResultXMLException(result->Message(), result->Code());
    }
    std::string text;
    try {
        text = LookupErrorText("0021");
    } catch (const std::exception&) {
        text = "0021";
    }
    // The clerk reads a sentence and the code; the log keeps what went
    // wrong, where, and how the reply began.
    LogQuietly(XmlError(std::string(e.what()) + " Reply: " + start), text);
    throw EParseXMLException(kUnreadableReply, "0021");
}

}  // namespace pwmt
