// .xlsx (Office Open XML) through libzip and libxml2's streaming reader.
#include <libxml/parser.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "platform/workbook/WorkbookSources.h"

namespace pwmt {

namespace {

// All the parts read from one file inflate to at most this many bytes: the
// largest honest workbook (a million cells of shared strings, 64 MB of text,
// its styles) inflates to about 110 MB; a file that inflates to more is
// refused.
constexpr zip_uint64_t kMaxInflated = 128u * 1024u * 1024u;
// The parser is fed reads of this size: a long construct is looked through
// a few times, not once per small read.
constexpr size_t kFeedBytes = 64u * 1024u;
// Sheets, relationships and styles a workbook may have; more is not a real workbook.
constexpr size_t kMaxEntries = 65536;
// Elements nested deeper than this in a part: a real workbook needs a handful.
constexpr int kMaxDepth = 256;
// Attributes (namespace declarations included) of one start tag: the parts
// read here have at most about twenty (a sheet view, page setup or
// protection; a root's namespaces). libxml2 checks each new attribute against
// all before it, so a tag costs in the square of its attributes: tags of a
// thousand cost seconds; they are refused before the parser sees them.
constexpr int kMaxAttributes = 64;
// The bytes of one start tag, attribute values included. libxml2 looks for the
// end of a tag from its start at every read, so a tag left open for megabytes
// costs in the square of its length; real tags are a few hundred bytes.
constexpr size_t kMaxTagBytes = 2u << 20;
// The text of the shared strings, in bytes (each string counted up to the
// length of a cell).
constexpr size_t kMaxSharedText = kWorkbookMaxSheetText;
constexpr size_t kMaxCellChars = static_cast<size_t>(kWorkbookMaxCellChars);

// What one part may cost: the bytes it inflates to and its markup (each
// element and attribute counted, and the parser's check of each attribute
// against those before it, a sixteenth for each pair), set by what a
// spreadsheet program writes into such a part, so that a part of dense
// markup costs no more than an honest part holding as much. The markup allowed grows with what the
// part holds: each element named `Grows` (a cell, a row, a shared string) allows `By` more, besides
// the `Markup` any part of the kind may have.
struct PartBudget {
    zip_uint64_t Bytes;
    size_t Markup;
    const char* Grows = nullptr;
    size_t By = 0;
    const char* AlsoGrows = nullptr;
    size_t AlsoBy = 0;
};
// A sheet: its views, columns, merges and the like, then each cell with a
// reference, style and type and its value (or an inline string of a few
// formatted runs), each row with its height, spans and style.
constexpr PartBudget kSheetBudget{kMaxInflated, 256u * 1024u, "c", 12, "row", 16};
// The shared strings: each with its phonetic properties and two runs of
// full formatting (font, size, colour, family, charset, scheme); a few
// strings of many runs. (The file's total below binds first for a file of
// dense markup.)
constexpr PartBudget kSharedStringsBudget{kMaxInflated, 1u << 20, "si", 48};
// Styles: the 65,536 formats a workbook may have (cell and style formats),
// each with its alignment and protection, their fonts, fills, borders and
// named styles, with room to spare.
constexpr PartBudget kStylesBudget{32u << 20, 4u << 20};
// The workbook and its relationships: sheet names and defined names.
constexpr PartBudget kWorkbookBudget{32u << 20, 1u << 20};
// The markup of all the parts read from one file: the largest honest
// workbook (a million cells with shared strings) has about eight million.
constexpr size_t kMaxMarkup = 12u << 20;

// Text gathered from the nodes of one value, kept only up to the length of a
// cell: what is longer is marked, never held.
class BoundedText {
public:
    void Clear() {
        text_.clear();
        chars_ = 0;
        tooLong_ = false;
    }
    void Append(std::string_view more) {
        if (tooLong_) return;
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

// Counts the attributes and bytes of each start tag in the bytes before the parser
// sees them. Markup characters are ASCII in every encoding a part may use:
// UTF-8 and the other ASCII-compatible ones (a byte of a multi-byte character
// is never '<', '>', '=' or a quote), and UTF-16, read by units. Comments,
// processing instructions and CDATA sections are skipped, so their text is
// never taken for a tag.
class AttributeGuard {
public:
    // False when the part must be refused (a tag too long or of too many attributes, or
    // an encoding whose markup is not ASCII).
    bool Scan(const char* data, size_t size) {
        size_t i = 0;
        for (; i < size && mode_ == Mode::Unknown; ++i) {
            start_ += data[i];
            if (start_.size() < 4) continue;
            if (!Choose()) return false;
            for (char c : std::exchange(start_, {}))
                if (!Byte(static_cast<unsigned char>(c))) return false;
        }
        while (i < size) {
            // 8-bit text runs to the next character that can change the state.
            if (mode_ == Mode::Bytes && !declaration_) {
                char stop = 0;
                if (state_ == State::Text)
                    stop = '<';
                else if (state_ == State::Comment || state_ == State::Cdata ||
                         state_ == State::Instruction)
                    stop = '>';
                else if (state_ == State::Quoted)
                    stop = quote_;
                if (stop) {
                    const void* hit = std::memchr(data + i, stop, size - i);
                    const size_t k =
                        hit ? static_cast<size_t>(static_cast<const char*>(hit) - data) : size;
                    if (state_ == State::Quoted && (tagBytes_ += k - i) > kMaxTagBytes)
                        return false;
                    // The characters before it may end a comment ("--").
                    for (size_t j = std::max(i, k >= 2 ? k - 2 : 0); j < k; ++j)
                        Remember(static_cast<unsigned char>(data[j]));
                    i = k;
                    if (i == size) break;
                }
            }
            if (!Byte(static_cast<unsigned char>(data[i++]))) return false;
        }
        return true;
    }
    // At the end of the part: a part shorter than four bytes is read as 8-bit.
    bool Finish() {
        if (mode_ != Mode::Unknown) return true;
        mode_ = Mode::Bytes;
        for (char c : std::exchange(start_, {}))
            if (!Byte(static_cast<unsigned char>(c))) return false;
        return true;
    }

private:
    enum class Mode { Unknown, Bytes, Utf16Le, Utf16Be };
    enum class State { Text, Open, Tag, Quoted, Comment, Instruction, Bang, Cdata };

    bool Choose() {
        const auto b = [&](size_t i) { return static_cast<unsigned char>(start_[i]); };
        if ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == '<' && b(1) == 0)) {
            mode_ = Mode::Utf16Le;
        } else if ((b(0) == 0xFE && b(1) == 0xFF) || (b(0) == 0 && b(1) == '<')) {
            mode_ = Mode::Utf16Be;
        } else if (b(0) == 0 || b(1) == 0 || b(2) == 0 || b(3) == 0 || b(0) == 0x4C) {
            return false;  // UCS-4 or EBCDIC: no spreadsheet program writes them
        } else {
            mode_ = Mode::Bytes;
        }
        return true;
    }
    bool Byte(unsigned char byte) {
        if (mode_ == Mode::Bytes) return Unit(byte);
        if (!pending_) {
            pending_ = true;
            first_ = byte;
            return true;
        }
        pending_ = false;
        const unsigned unit = mode_ == Mode::Utf16Le ? (first_ | byte << 8) : (first_ << 8 | byte);
        return Unit(unit);
    }
    // Whether the last characters seen end with `tail`.
    bool Ends(const char* tail) const {
        const size_t n = std::strlen(tail);
        return recent_.size() >= n && recent_.compare(recent_.size() - n, n, tail) == 0;
    }
    void Remember(unsigned unit) {
        recent_ += unit < 0x80 ? static_cast<char>(unit) : '\x01';
        if (recent_.size() > 16) recent_.erase(0, recent_.size() - 9);
    }
    bool Unit(unsigned unit) {
        const char c = unit < 0x80 ? static_cast<char>(unit) : '\x01';
        if (declaration_ && !Declaration(c)) return false;
        Remember(unit);
        switch (state_) {
            case State::Text:
                if (c == '<') state_ = State::Open;
                break;
            case State::Open:
                attributes_ = 0;
                tagBytes_ = 0;
                state_ = c == '!' ? State::Bang : c == '?' ? State::Instruction : State::Tag;
                if (state_ == State::Tag && c == '>') state_ = State::Text;
                break;
            case State::Bang:
                if (Ends("<!--"))
                    state_ = State::Comment;
                else if (Ends("<![CDATA["))
                    state_ = State::Cdata;
                else if (c == '>')
                    state_ = State::Text;  // a declaration, refused by the parser
                break;
            case State::Comment:
                if (Ends("-->")) state_ = State::Text;
                break;
            case State::Instruction:
                if (Ends("?>")) state_ = State::Text;
                break;
            case State::Cdata:
                if (Ends("]]>")) state_ = State::Text;
                break;
            case State::Tag:
                if (++tagBytes_ > kMaxTagBytes) return false;
                if (c == '"' || c == '\'') {
                    quote_ = c;
                    state_ = State::Quoted;
                } else if (c == '=') {
                    if (++attributes_ > kMaxAttributes) return false;
                } else if (c == '>') {
                    state_ = State::Text;
                }
                break;
            case State::Quoted:
                if (++tagBytes_ > kMaxTagBytes) return false;
                if (c == quote_) state_ = State::Tag;
                break;
        }
        return true;
    }

    // The XML declaration, read at the start: a part may name only an
    // encoding whose markup is ASCII (never UTF-7 or UTF-32, which would hide
    // its tags from the count), and none whose second byte of a character
    // may be ASCII (GBK, GB18030, Big5, Shift_JIS: "\x81]" is one character
    // to the parser but a "]" here, so a CDATA section would seem to end
    // where it goes on). Spreadsheet programs write UTF-8.
    bool Declaration(char c) {
        if (declared_.empty() && c == '\x01') return true;  // a byte order mark
        declared_ += c;
        const std::string_view d = declared_;
        constexpr std::string_view head = "<?xml";
        if (d.size() <= head.size()) {
            if (head.substr(0, d.size()) != d) declaration_ = false;  // none
            return true;
        }
        if (d.substr(d.size() - 2) != "?>") return d.size() <= 256;
        declaration_ = false;
        const size_t at = d.find("encoding");
        if (at == std::string_view::npos) return true;
        const size_t open = d.find_first_of("\"'", at);
        if (open == std::string_view::npos) return false;
        const size_t close = d.find(d[open], open + 1);
        if (close == std::string_view::npos) return false;
        std::string name(d.substr(open + 1, close - open - 1));
        for (char& ch : name)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        for (const char* known :
             {"UTF-8", "UTF8", "UTF-16", "UTF16", "US-ASCII", "ASCII", "ISO-8859-", "ISO8859",
              "LATIN", "GB2312", "WINDOWS-125", "CP125", "EUC-"})
            if (name.rfind(known, 0) == 0) return true;
        return false;
    }

    Mode mode_ = Mode::Unknown;
    bool declaration_ = true;
    std::string declared_;
    State state_ = State::Text;
    std::string start_, recent_;
    bool pending_ = false;
    unsigned first_ = 0;
    char quote_ = 0;
    int attributes_ = 0;
    size_t tagBytes_ = 0;
};

// One part of the package, inflated in reads of kFeedBytes and parsed by
// libxml2's push parser with its own limits on (never XML_PARSE_HUGE): a
// text, name or attribute value over 10 MB, or a construct left open for
// as long, is refused by the parser; a part that declares a document type
// is refused before anything in it is expanded; and every part read counts
// against the bytes the whole file may inflate to. What the parser reports
// is queued as events, one read's worth at a time, so that a part never
// sits in memory whole.
class Reader {
public:
    enum Kind { Element, EndElement, Characters };

    // `inflated` and `markup`: of every part read from the file so far.
    // `stop`: when set, the next read of the part throws WorkbookStopped.
    Reader(zip_t* zip, const std::string& name, zip_uint64_t& inflated, size_t& markup,
           PartBudget budget, const std::atomic<bool>* stop)
        : inflated_(inflated),
          fileMarkup_(markup),
          budget_(budget),
          allowed_(budget.Markup),
          stop_(stop) {
        file_ = zip_fopen(zip, name.c_str(), ZIP_FL_NOCASE);
        if (!file_) throw WorkbookError("workbook part missing: " + name);
        buffer_.resize(kFeedBytes);
    }
    ~Reader() {
        if (ctxt_) xmlFreeParserCtxt(ctxt_);
        zip_fclose(file_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The next event; false at the end of a well-formed part. Throws
    // WorkbookError when the part is refused.
    bool Next() {
        ++next_;
        while (next_ >= events_.size()) {
            if (failure_) throw WorkbookError(failure_);
            if (ended_) return false;
            Feed();
        }
        return true;
    }

    Kind What() const { return events_[next_].What; }
    // The element's local name (Element and EndElement).
    std::string_view Name() const { return View(events_[next_].Name); }
    std::string_view Text() const { return View(events_[next_].Value); }
    // An Element's attribute by local name: unprefixed only, or with any prefix (r:id).
    std::string Attr(std::string_view local, bool anyPrefix = false) const {
        const Event& e = events_[next_];
        for (size_t i = e.FirstAttribute; i < e.FirstAttribute + e.Attributes; ++i) {
            const Attribute& a = attributes_[i];
            if ((anyPrefix || !a.Prefixed) && View(a.Local) == local)
                return std::string(View(a.Value));
        }
        return {};
    }

private:
    struct Span {
        size_t Offset = 0, Length = 0;
    };
    struct Event {
        Kind What;
        Span Name, Value;
        size_t FirstAttribute = 0, Attributes = 0;
    };
    struct Attribute {
        Span Local, Value;
        bool Prefixed;
    };

    std::string_view View(Span s) const {
        return std::string_view(arena_).substr(s.Offset, s.Length);
    }
    Span Keep(const xmlChar* text, size_t length) {
        Span s{arena_.size(), length};
        arena_.append(reinterpret_cast<const char*>(text), length);
        return s;
    }
    Span Keep(const xmlChar* text) {
        return Keep(text, text ? std::strlen(reinterpret_cast<const char*>(text)) : 0);
    }

    void Stop(const char* why) {
        if (!failure_) failure_ = why;
        xmlStopParser(ctxt_);
    }

    static void OnStart(void* ctx, const xmlChar* local, const xmlChar*, const xmlChar*, int,
                        const xmlChar**, int attributes, int, const xmlChar** values) {
        auto* self = static_cast<Reader*>(ctx);
        // Refused before the parser holds a deep chain of open elements.
        if (++self->depth_ > kMaxDepth) return self->Stop("workbook part nested too deep");
        const size_t n = static_cast<size_t>(attributes);
        const size_t markup = 1 + n + n * (n - (n > 0 ? 1 : 0)) / 32;
        self->markup_ += markup;
        self->fileMarkup_ += markup;
        const PartBudget& b = self->budget_;
        const char* name = reinterpret_cast<const char*>(local);
        if (b.Grows && std::strcmp(name, b.Grows) == 0) self->allowed_ += b.By;
        if (b.AlsoGrows && std::strcmp(name, b.AlsoGrows) == 0) self->allowed_ += b.AlsoBy;
        if (self->markup_ > self->allowed_ || self->fileMarkup_ > kMaxMarkup)
            return self->Stop("workbook part with more markup than a spreadsheet writes");
        Event e{Element,
                self->Keep(local),
                {},
                self->attributes_.size(),
                static_cast<size_t>(attributes)};
        // Each attribute is local name, prefix, URI, value start and end.
        for (int i = 0; i < attributes; ++i) {
            const xmlChar** a = values + 5 * i;
            self->attributes_.push_back({self->Keep(a[0]),
                                         self->Keep(a[3], static_cast<size_t>(a[4] - a[3])),
                                         a[1] != nullptr});
        }
        self->events_.push_back(e);
    }
    static void OnEnd(void* ctx, const xmlChar* local, const xmlChar*, const xmlChar*) {
        auto* self = static_cast<Reader*>(ctx);
        --self->depth_;
        self->events_.push_back({EndElement, self->Keep(local), {}});
    }
    static void OnText(void* ctx, const xmlChar* text, int length) {
        auto* self = static_cast<Reader*>(ctx);
        if (length <= 0) return;
        // Pieces of one text run together into one event.
        if (!self->events_.empty() && self->events_.back().What == Characters &&
            self->events_.back().Value.Offset + self->events_.back().Value.Length ==
                self->arena_.size()) {
            self->arena_.append(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
            self->events_.back().Value.Length += static_cast<size_t>(length);
            return;
        }
        self->events_.push_back({Characters, {}, self->Keep(text, static_cast<size_t>(length))});
    }
    // No spreadsheet program writes a document type: one is refused before
    // its declarations are read, so no entity of it is ever expanded.
    static void OnDocumentType(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
        static_cast<Reader*>(ctx)->Stop("workbook part declares a document type");
    }
    static void OnError(void*, xmlErrorPtr) {}

    // Parses the next read of the part into events.
    void Feed() {
        // Once per read of the part: a stop is seen within 64 KB inflated.
        if (stop_ && stop_->load(std::memory_order_relaxed)) throw WorkbookStopped();
        events_.clear();
        attributes_.clear();
        arena_.clear();
        next_ = 0;
        const zip_int64_t n = zip_fread(file_, buffer_.data(), buffer_.size());
        if (n < 0) throw WorkbookError("unreadable workbook part");
        inflated_ += static_cast<zip_uint64_t>(n);
        partBytes_ += static_cast<zip_uint64_t>(n);
        if (inflated_ > kMaxInflated || partBytes_ > budget_.Bytes)
            throw WorkbookError("workbook too large once inflated");
        if (!(n == 0 ? guard_.Finish() : guard_.Scan(buffer_.data(), static_cast<size_t>(n))))
            throw WorkbookError(
                "workbook part with a tag too long or of too many attributes, or in an "
                "unknown encoding");
        const char* data = buffer_.data();
        int size = static_cast<int>(n);
        if (!ctxt_) {
            xmlSAXHandler sax{};
            sax.initialized = XML_SAX2_MAGIC;
            sax.startElementNs = &Reader::OnStart;
            sax.endElementNs = &Reader::OnEnd;
            sax.characters = &Reader::OnText;
            sax.ignorableWhitespace = &Reader::OnText;
            sax.cdataBlock = &Reader::OnText;
            sax.internalSubset = &Reader::OnDocumentType;
            sax.externalSubset = &Reader::OnDocumentType;
            sax.serror = &Reader::OnError;
            // The first bytes tell the parser the encoding.
            const int first = std::min(size, 4);
            ctxt_ = xmlCreatePushParserCtxt(&sax, this, data, first, nullptr);
            if (!ctxt_) throw WorkbookError("unreadable workbook part");
            // No network, no entity expansion, no DTD loading; libxml2's limits on.
            xmlCtxtUseOptions(ctxt_, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
            data += first;
            size -= first;
        }
        xmlParseChunk(ctxt_, data, size, n == 0 ? 1 : 0);
        if (n == 0) ended_ = true;
        if (!failure_ && !ctxt_->wellFormed) failure_ = "malformed workbook part";
        if (!failure_ && ended_ && depth_ != 0) failure_ = "workbook part cut short";
    }

    zip_file_t* file_ = nullptr;
    xmlParserCtxtPtr ctxt_ = nullptr;
    zip_uint64_t& inflated_;
    size_t& fileMarkup_;
    const PartBudget budget_;
    zip_uint64_t partBytes_ = 0;
    size_t markup_ = 0, allowed_;
    const std::atomic<bool>* stop_;
    std::vector<char> buffer_;
    AttributeGuard guard_;
    std::vector<Event> events_;
    std::vector<Attribute> attributes_;
    std::string arena_;
    size_t next_ = 0;
    int depth_ = 0;
    bool ended_ = false;
    const char* failure_ = nullptr;
};

int ToInt(const std::string& s, int fallback = -1) {
    int v = fallback;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    return res.ec == std::errc{} ? v : fallback;
}

class XlsxSource : public WorkbookReader::Source {
public:
    XlsxSource(zip_t* zip, const WorkbookBounds& bounds) : zip_(zip), bounds_(bounds) {
        RefuseTwinEntries();
        ReadWorkbook();
        ReadSharedStrings();
        ReadStyles();
    }
    ~XlsxSource() override { zip_discard(zip_); }
    void ForgetStop() override { bounds_.Stop = nullptr; }

    std::vector<std::string> SheetNames() const override {
        std::vector<std::string> names;
        for (const auto& s : sheets_) names.push_back(s.first);
        return names;
    }

    void Load(int index, WorkbookReader::Cells& cells,
              WorkbookReader::NumberCells* numbers) override {
        if (index < 0 || index >= static_cast<int>(sheets_.size()))
            throw WorkbookError("no such worksheet");
        if (!HasPart(sheets_[static_cast<size_t>(index)].second))
            throw WorkbookError("worksheet part missing");
        Reader rd(zip_, PartName(sheets_[static_cast<size_t>(index)].second), inflated_, markup_,
                  kSheetBudget, bounds_.Stop);
        int row = 0, column = 0;
        int seen = 0;
        size_t textBytes = 0;
        bool inCell = false;
        std::string type;
        BoundedText value, inlineText;
        int style = 0;
        bool inV = false, inIs = false, inT = false, inPhonetic = false;
        while (rd.Next()) {
            if (rd.What() == Reader::Element) {
                const std::string_view name = rd.Name();
                if (name == "row") {
                    int rr = ToInt(rd.Attr("r"), 0);
                    if (rr > kWorkbookMaxRows) throw WorkbookError("row outside the sheet");
                    // Rows come in order, each once, as every spreadsheet
                    // program writes and reads them; a row named again is a
                    // damaged sheet (millions of them a costly one).
                    if (rr > 0 && rr <= row) throw WorkbookError("rows out of order");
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
                    if (workbook_detail::ParseCellRef(rd.Attr("r"), cr, cc)) {
                        row = cr;
                        column = cc;
                    } else if (column < kWorkbookMaxColumns) {
                        ++column;
                    } else {
                        column = kWorkbookMaxColumns + 1;  // past the sheet: never stored
                    }
                    inCell = row > 0 && column > 0 && row <= bounds_.LastRow &&
                             column <= bounds_.LastColumn;
                    inV = inIs = inT = inPhonetic = false;
                    if (inCell) {
                        type = rd.Attr("t");
                        style = ToInt(rd.Attr("s"), 0);
                        value.Clear();
                        inlineText.Clear();
                    }
                } else if (inCell && name == "v") {
                    inV = true;
                } else if (inCell && name == "is") {
                    inIs = true;
                } else if (inIs && name == "rPh") {
                    inPhonetic = true;
                } else if (inIs && name == "t") {
                    inT = true;
                }
            } else if (rd.What() == Reader::EndElement) {
                const std::string_view name = rd.Name();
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
                    int digits = 0;
                    std::string text = CellText(type, value, inlineText, style, digits);
                    if (text.empty()) continue;
                    textBytes += text.size();
                    if (textBytes > kWorkbookMaxSheetText)
                        throw WorkbookError("worksheet with too much text");
                    cells[{row, column}] = std::move(text);
                    if (numbers && digits > 0) numbers->push_back({row, column, digits});
                }
            } else if (inV) {
                value.Append(rd.Text());
            } else if (inT && !inPhonetic) {
                inlineText.Append(rd.Text());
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

    // Parts are found without regard to case: two entries of one name (or
    // of names differing only in case) leave it open which one a program
    // reads, so such a file is taken as damaged.
    void RefuseTwinEntries() const {
        const zip_int64_t entries = zip_get_num_entries(zip_, 0);
        std::unordered_set<std::string> names;
        names.reserve(static_cast<size_t>(std::max<zip_int64_t>(entries, 0)));
        for (zip_int64_t i = 0; i < entries; ++i) {
            const char* n = zip_get_name(zip_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
            if (!n) throw WorkbookError("unreadable workbook entry name");
            std::string name = PartName(n);
            for (char& c : name)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (!names.insert(std::move(name)).second)
                throw WorkbookError("workbook with two entries of one name");
        }
    }

    void ReadWorkbook() {
        if (!HasPart("xl/workbook.xml")) throw WorkbookError("no workbook part");
        std::map<std::string, std::string> targets;
        if (HasPart("xl/_rels/workbook.xml.rels")) {
            Reader rd(zip_, "xl/_rels/workbook.xml.rels", inflated_, markup_, kWorkbookBudget,
                      bounds_.Stop);
            while (rd.Next()) {
                if (rd.What() == Reader::Element && rd.Name() == "Relationship") {
                    if (targets.size() >= kMaxEntries)
                        throw WorkbookError("workbook with too many parts");
                    targets[rd.Attr("Id")] = rd.Attr("Target");
                }
            }
        }
        Reader rd(zip_, "xl/workbook.xml", inflated_, markup_, kWorkbookBudget, bounds_.Stop);
        while (rd.Next()) {
            if (rd.What() != Reader::Element) continue;
            const std::string_view name = rd.Name();
            if (name == "workbookPr") {
                std::string v = rd.Attr("date1904");
                date1904_ = (v == "1" || v == "true");
            } else if (name == "sheet") {
                std::string target = targets[rd.Attr("id", true)];
                if (target.empty()) continue;
                if (target[0] != '/') target = "xl/" + target;
                if (sheets_.size() >= kMaxEntries)
                    throw WorkbookError("workbook with too many sheets");
                sheets_.emplace_back(rd.Attr("name"), target);
            }
        }
        if (sheets_.empty()) throw WorkbookError("workbook without worksheets");
    }

    void ReadSharedStrings() {
        if (!HasPart("xl/sharedStrings.xml")) return;
        Reader rd(zip_, "xl/sharedStrings.xml", inflated_, markup_, kSharedStringsBudget,
                  bounds_.Stop);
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
            strings_.push_back(workbook_detail::DecodeEscapes(current.Text()));
            current.Clear();
        };
        while (rd.Next()) {
            if (rd.What() == Reader::Element) {
                const std::string_view name = rd.Name();
                if (name == "si") {
                    current.Clear();
                    inSi = true;
                    inT = inPhonetic = false;
                } else if (inSi && name == "rPh") {
                    inPhonetic = true;
                } else if (inSi && name == "t") {
                    inT = true;
                }
            } else if (rd.What() == Reader::Characters) {
                if (inT && !inPhonetic) current.Append(rd.Text());
            } else {
                const std::string_view name = rd.Name();
                if (name == "t")
                    inT = false;
                else if (name == "rPh")
                    inPhonetic = false;
                else if (name == "si" && inSi) {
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
        Reader rd(zip_, "xl/styles.xml", inflated_, markup_, kStylesBudget, bounds_.Stop);
        bool inCellXfs = false;
        size_t styles = 0;
        while (rd.Next()) {
            if (rd.What() == Reader::Element) {
                const std::string_view name = rd.Name();
                if ((name == "numFmt" || name == "xf") && ++styles > kMaxEntries)
                    throw WorkbookError("workbook with too many styles");
                if (name == "numFmt") {
                    codes[ToInt(rd.Attr("numFmtId"))] = rd.Attr("formatCode");
                } else if (name == "cellXfs") {
                    inCellXfs = true;
                } else if (inCellXfs && name == "xf") {
                    int id = ToInt(rd.Attr("numFmtId"), 0);
                    auto it = codes.find(id);
                    dateStyles_.push_back(
                        workbook_detail::IsDateFormat(id, it == codes.end() ? "" : it->second));
                }
            } else if (rd.What() == Reader::EndElement && rd.Name() == "cellXfs") {
                inCellXfs = false;
            }
        }
    }

    // The text of a cell read; a value longer than a cell holds makes the
    // sheet unreadable, as Excel would not open it.
    // `digits`: those a number shows (0 for anything else).
    std::string CellText(const std::string& type, const BoundedText& raw,
                         const BoundedText& inlineText, int style, int& digits) const {
        if (type == "inlineStr") {
            if (inlineText.TooLong()) throw WorkbookError("cell longer than a cell holds");
            return workbook_detail::DecodeEscapes(inlineText.Text());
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
        // Whatever its format: a date format does not bring lost digits back
        // (and a number past the last date shows as a number anyway).
        if (std::isfinite(number)) digits = workbook_detail::NumberDigits(number);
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
    zip_uint64_t inflated_ = 0;  // by every part read so far
    size_t markup_ = 0;          // of every part read so far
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
