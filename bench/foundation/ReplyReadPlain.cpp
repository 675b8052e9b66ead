// The plain road: libxml2 alone reading a reply file into rows of strings
// (one row per record element, one string per field element), in a fresh
// process. Three ways, so the driver can take the best: SAX2 over the whole
// reply in one call, SAX2 fed in 64 KiB slices, and xmlTextReader. A fourth,
// the leanest road to a table: SAX2 fed in slices into one store (one
// reserved UTF-8 buffer, an offset and a length per value, where each row's
// values start).
#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/ReplyProbe.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The first child of the document element is the status; each later child
// is a record, each of its children a field.
struct SaxRows {
    // One row per record element after the status, each holding its field texts in document order.
    Rows rows;
    // Characters gathered since the last start or end tag; both callbacks clear it, so a field
    // keeps only text that came after the last tag before its end.
    std::string text;
    // 1 inside the document element, 2 inside the status or a record, 3 inside a field.
    int depth = 0;
    // Set when the first depth-2 element (the status) ends; until then no row is opened and
    // depth-3 ends are dropped because rows is empty.
    bool seenStatus = false;
    // Field count of the last finished record, used to reserve the next row; a 7-field record
    // makes the next row reserve 7.
    size_t width = 0;

    static SaxRows& Self(void* ctx) { return *static_cast<SaxRows*>(ctx); }
    static void OnStart(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, int,
                        const xmlChar**, int, int, const xmlChar**) {
        SaxRows& s = Self(ctx);
        ++s.depth;
        s.text.clear();
        if (s.depth == 2 && s.seenStatus) {
            s.rows.emplace_back();
            s.rows.back().reserve(s.width);
        }
    }
    static void OnEnd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
        SaxRows& s = Self(ctx);
        if (s.depth == 2) {
            // The status's own end only sets seenStatus; each later record's end records its
            // width.
            if (s.seenStatus) s.width = s.rows.back().size();
            s.seenStatus = true;
        } else if (s.depth == 3 && !s.rows.empty()) {
            // An empty field still ends here and pushes an empty string, so every field element
            // gives exactly one value.
            s.rows.back().emplace_back(s.text);
        }
        s.text.clear();
        --s.depth;
    }
    static void OnCharacters(void* ctx, const xmlChar* ch, int len) {
        // libxml2 may hand one text over in several calls, so the pieces are appended.
        Self(ctx).text.append(reinterpret_cast<const char*>(ch), static_cast<size_t>(len));
    }
    static xmlSAXHandler Handler() {
        xmlSAXHandler sax;
        // Zeroed so every callback left unset is null; XML_SAX2_MAGIC makes libxml2 call the
        // namespace-aware startElementNs and endElementNs.
        std::memset(&sax, 0, sizeof sax);
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = &OnStart;
        sax.endElementNs = &OnEnd;
        sax.characters = &OnCharacters;
        return sax;
    }
};

bool ReadSaxWhole(const std::string& doc, Rows& out) {
    SaxRows s;
    xmlSAXHandler sax = SaxRows::Handler();
    const bool ok = xmlSAXUserParseMemory(&sax, &s, doc.data(), static_cast<int>(doc.size())) == 0;
    // Rows are handed out even when parsing failed; the caller checks the result.
    out = std::move(s.rows);
    return ok;
}

bool ReadSaxSliced(const std::string& doc, Rows& out) {
    SaxRows s;
    xmlSAXHandler sax = SaxRows::Handler();
    constexpr size_t kSlice = 64 * 1024;
    // The push context is given the first 4 bytes so libxml2 can detect the encoding; the slices
    // then start at byte 4.
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, &s, doc.data(), 4, nullptr);
    bool ok = ctxt != nullptr;
    // A 204,800-byte reply goes in as three 65,536-byte slices and a last one of 8,188 bytes.
    for (size_t at = 4; ok && at < doc.size(); at += kSlice)
        ok = xmlParseChunk(ctxt, doc.data() + at,
                           static_cast<int>(std::min(kSlice, doc.size() - at)), 0) == 0;
    // The terminating call flushes what is left, and wellFormed is also checked.
    ok = ok && xmlParseChunk(ctxt, nullptr, 0, 1) == 0 && ctxt->wellFormed;
    if (ctxt) xmlFreeParserCtxt(ctxt);
    out = std::move(s.rows);
    return ok;
}

// One store for the whole table: texts in one buffer reserved at the reply's
// size, values as (offset, length), rows as the index of their first value.
struct SaxStore {
    // Only field texts, back to back.
    std::string texts;
    struct Value {
        uint32_t offset, length;
    };
    std::vector<Value> values;
    // For each record, the index in values of its first value; a record's values run to the next
    // record's index.
    std::vector<uint32_t> rows;
    // Where the current element's text begins in texts.
    size_t textFrom = 0;
    int depth = 0;
    bool seenStatus = false;

    static SaxStore& Self(void* ctx) { return *static_cast<SaxStore*>(ctx); }
    static void OnStart(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, int,
                        const xmlChar**, int, int, const xmlChar**) {
        SaxStore& s = Self(ctx);
        ++s.depth;
        s.textFrom = s.texts.size();
        if (s.depth == 2 && s.seenStatus) s.rows.push_back(static_cast<uint32_t>(s.values.size()));
    }
    static void OnEnd(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
        SaxStore& s = Self(ctx);
        if (s.depth == 2) {
            s.seenStatus = true;
            // Cuts texts back to textFrom, dropping any text that was not kept as a value.
            s.texts.resize(s.textFrom);
        } else if (s.depth == 3 && !s.rows.empty()) {
            // A field's value is what was appended since its start; an empty field gives length 0.
            s.values.push_back({static_cast<uint32_t>(s.textFrom),
                                static_cast<uint32_t>(s.texts.size() - s.textFrom)});
            s.textFrom = s.texts.size();
        } else {
            // Other ends (root, or fields seen before any record) cut their text back out.
            s.texts.resize(s.textFrom);
        }
        --s.depth;
    }
    static void OnCharacters(void* ctx, const xmlChar* ch, int len) {
        SaxStore& s = Self(ctx);
        // Only text directly inside a field is stored; whitespace between elements is never
        // copied.
        if (s.depth == 3)
            s.texts.append(reinterpret_cast<const char*>(ch), static_cast<size_t>(len));
    }
};

bool ReadSaxStore(const std::string& doc, long& records, long& fields, long& bytes) {
    SaxStore s;
    s.texts.reserve(doc.size());
    // Guesses one value per 16 bytes of reply: 1,600,000 bytes reserve 100,000 values.
    s.values.reserve(doc.size() / 16);
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = &SaxStore::OnStart;
    sax.endElementNs = &SaxStore::OnEnd;
    sax.characters = &SaxStore::OnCharacters;
    constexpr size_t kSlice = 64 * 1024;
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, &s, doc.data(), 4, nullptr);
    bool ok = ctxt != nullptr;
    for (size_t at = 4; ok && at < doc.size(); at += kSlice)
        ok = xmlParseChunk(ctxt, doc.data() + at,
                           static_cast<int>(std::min(kSlice, doc.size() - at)), 0) == 0;
    ok = ok && xmlParseChunk(ctxt, nullptr, 0, 1) == 0 && ctxt->wellFormed;
    if (ctxt) xmlFreeParserCtxt(ctxt);
    records = static_cast<long>(s.rows.size());
    fields = bytes = 0;
    for (const SaxStore::Value& v : s.values) {
        // Only non-empty values count as fields, matching the other modes' count.
        fields += v.length ? 1 : 0;
        bytes += v.length;
    }
    return ok;
}

// The reader's depths start at 0, one below SaxRows': 0 is the root, 1 a record, 2 a field.
bool ReadTextReader(const std::string& doc, Rows& out) {
    xmlTextReaderPtr reader =
        xmlReaderForMemory(doc.data(), static_cast<int>(doc.size()), nullptr, nullptr, 0);
    if (!reader) return false;
    bool seenStatus = false;
    size_t width = 0;
    std::string text;
    int ret;
    while ((ret = xmlTextReaderRead(reader)) == 1) {
        const int type = xmlTextReaderNodeType(reader);
        const int depth = xmlTextReaderDepth(reader);
        if (type == XML_READER_TYPE_ELEMENT) {
            text.clear();
            if (depth == 1 && seenStatus) {
                out.emplace_back();
                out.back().reserve(width);
            }
            // An empty element such as a self-closing field gives no END_ELEMENT here, so its
            // empty value is pushed at its start.
            if (depth == 2 && !out.empty() && xmlTextReaderIsEmptyElement(reader))
                out.back().emplace_back();
        } else if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
                   type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
            if (const xmlChar* v = xmlTextReaderConstValue(reader))
                text.append(reinterpret_cast<const char*>(v));
        } else if (type == XML_READER_TYPE_END_ELEMENT) {
            if (depth == 1) {
                // Mirrors SaxRows: the first depth-1 end is the status's.
                if (seenStatus) width = out.back().size();
                seenStatus = true;
            } else if (depth == 2 && !out.empty()) {
                out.back().emplace_back(text);
            }
            text.clear();
        }
    }
    xmlFreeTextReader(reader);
    // xmlTextReaderRead returns 0 at the end of the document and -1 on an error.
    return ret == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s sax|sax-sliced|sax-store|reader reply.xml\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    // An unknown mode exits with 2 without a message.
    if (mode != "sax" && mode != "sax-sliced" && mode != "sax-store" && mode != "reader") return 2;
    // The reply is loaded before the probe exists, so the file read counts toward neither CPU time
    // nor peak.
    const std::string reply = reply_probe::ReadWhole(argv[2]);
    Rows rows;
    reply_probe::Probe probe;
    if (mode == "sax-store") {
        long records = 0, fields = 0, bytes = 0;
        const bool ok = ReadSaxStore(reply, records, fields, bytes);
        probe.Stop();
        if (!ok) {
            std::fprintf(stderr, "%s: the reply is not well-formed\n", argv[0]);
            return 1;
        }
        probe.Print(records, fields, bytes);
        // _exit skips destructors, so freeing the store is not part of the run; Print has already
        // flushed.
        _exit(0);
    }
    // The probe stops right after the read, so the counting loop below is not measured.
    const bool ok = mode == "sax"          ? ReadSaxWhole(reply, rows)
                    : mode == "sax-sliced" ? ReadSaxSliced(reply, rows)
                                           : ReadTextReader(reply, rows);
    probe.Stop();
    if (!ok) {
        std::fprintf(stderr, "%s: the reply is not well-formed\n", argv[0]);
        return 1;
    }
    long fields = 0, bytes = 0;
    for (const auto& row : rows)
        for (const std::string& v : row) {
            fields += v.empty() ? 0 : 1;
            bytes += static_cast<long>(v.size());
        }
    probe.Print(static_cast<long>(rows.size()), fields, bytes);
    _exit(0);
}
