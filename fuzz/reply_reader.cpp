// The agency's reply reader in both modes on any bytes: it returns a list or
// raises one of its own exceptions; nothing else may escape or crash. Beyond
// that, what success means:
//  - a reply some of whose bytes do not decode in its declared encoding (GBK
//    and its kin read as GB18030 with GBK's one-byte euro sign, UTF-8 when
//    none is declared) never reads as success: a cut reply would be shown as
//    a whole one;
//  - every failure other than the agency's own "FAILED" is reader error
//    "0021", and every failure leaves a log entry of one line;
//  - what a success holds is in proportion to the reply's bytes: the names
//    and values of all its fields come to at most a few times its size (GBK
//    grows by half in UTF-8), whatever the reply declares, and no value is
//    longer than a cell holds;
//  - refused or read, the reply's reading never held much more heap than a
//    small multiple of its bytes (counted by the sanitizer's hooks);
//  - how the transfer cuts the reply decides nothing: fed in pieces, it is
//    refused or read exactly as when fed whole, with the same values.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "Decodes.h"
#include "FuzzHome.h"
#include "FuzzLog.h"
#include "PeakHeap.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitParseXMLData.h"

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The encoding named by the XML declaration at the start of the reply: its
// pseudo-attributes read one by one, so a value never passes for a name.
std::optional<std::string> DeclaredEncoding(std::string_view reply) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // "<?xmlFoo" is an instruction of another name, not a declaration.
    if (reply.size() < 6 || reply.substr(0, 5) != "<?xml" || !blank(reply[5])) return std::nullopt;
    size_t at = 5;
    for (;;) {
        while (at < reply.size() && blank(reply[at])) ++at;
        const size_t nameStart = at;
        while (at < reply.size() && std::isalpha(static_cast<unsigned char>(reply[at]))) ++at;
        const std::string_view name = reply.substr(nameStart, at - nameStart);
        if (name.empty()) return std::nullopt;
        while (at < reply.size() && blank(reply[at])) ++at;
        if (at >= reply.size() || reply[at] != '=') return std::nullopt;
        ++at;
        while (at < reply.size() && blank(reply[at])) ++at;
        if (at >= reply.size() || (reply[at] != '"' && reply[at] != '\'')) return std::nullopt;
        const size_t close = reply.find(reply[at], at + 1);
        if (close == std::string_view::npos) return std::nullopt;
        if (name == "encoding") return Lower(reply.substr(at + 1, close - at - 1));
        at = close + 1;
    }
}

enum class Expect { Unknown, Decodable, Undecodable };

// Whether all the reply's bytes decode in the encoding it is read in; Unknown
// where the reply's encoding is neither GBK's kin nor UTF-8 (UTF-16 and the
// like are detected from the first bytes, other declared names left alone).
Expect Decodability(std::string_view reply) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(reply[i]); };
    bool bom = false;
    if (reply.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
        bom = true;
    } else if (!reply.empty() && (byte(0) == 0x00 || byte(0) == 0xFE || byte(0) == 0xFF ||
                                  reply.substr(0, 4) == "\x4C\x6F\xA7\x94")) {
        return Expect::Unknown;
    } else if (reply.size() >= 2 && byte(1) == 0x00) {
        return Expect::Unknown;  // UTF-16 little-endian without a mark
    }
    const std::string_view body = reply.substr(bom ? 3 : 0);
    const std::optional<std::string> declared = DeclaredEncoding(body);
    bool decodes = false;
    if (!declared || *declared == "utf-8" || *declared == "utf8") {
        decodes = fuzz::Utf8().Decodes(body);
    } else if (!bom && (*declared == "gbk" || *declared == "gb2312" || *declared == "gb18030" ||
                        *declared == "cp936")) {
        // The wire's GB18030, in which GBK's one-byte euro sign 0x80 is a character.
        std::string text;
        decodes = fuzz::DecodeWire(body, text);
    } else {
        return Expect::Unknown;
    }
    return decodes ? Expect::Decodable : Expect::Undecodable;
}

// The characters of a value (UTF-8 sequences, counted by their lead bytes).
size_t Characters(std::string_view s) {
    size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// A value no longer than a cell holds; the fields' text within this many times the reply's bytes.
constexpr size_t kMaxFieldChars = 32767;
constexpr size_t kMaxGrowth = 4;
// The most heap the reader may hold at once while it reads: this many times
// the reply's bytes (a record of a few bytes costs its objects, some ten times
// them), beside a fixed part every small reply fits in: the bounded counts
// cost their share whatever the bytes (a thousand tables, about 1 MB; tens of
// thousands of distinct names, some 600 bytes each). Past it a 64 KB input
// that costs tens or hundreds of MB on the way is found, refused or read.
constexpr size_t kMaxHeapGrowth = 16;
constexpr size_t kHeapSlack = 32u * 1024 * 1024;

// Every table name, field name and value of a list, in order; "!" when refused.
std::string Flatten(pwmt::TParseXMLData& reader, std::string_view reply, size_t piece) {
    std::string out;
    try {
        reader.Begin(false);
        for (size_t at = 0; at < reply.size(); at += piece) reader.Feed(reply.substr(at, piece));
        auto list = reader.End();
        for (int t = 0; t < list->Count(); ++t) {
            const pwmt::TDataTable* table = list->GetTable(t);
            out += table->TableName + '\0';
            for (int r = 0; r < table->Count(); ++r) {
                const pwmt::TDataRecord* record = table->GetRecord(r);
                for (int f = 0; f < record->Count(); ++f)
                    out += record->GetName(f) + '\1' + record->GetObject(f)->Value.str() + '\2';
                out += '\3';
            }
        }
    } catch (const pwmt::EASCException&) {
        return "!";
    }
    return out;
}

void CheckLogged() {
    if (fuzz::LogLines().empty()) std::abort();
    for (const std::string& line : fuzz::LogLines())
        if (line.find_first_of("\r\n") != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Failures log into memory, and their error texts are looked up in no folder.
    fuzz::NoHome();
    fuzz::StartLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const Expect expect = Decodability(reply);
    for (bool nested : {false, true}) {
        pwmt::TParseXMLData reader;
        fuzz::StartLog();
        std::optional<fuzz::PeakHeap> heap(std::in_place);
        try {
            auto list = nested ? reader.ParseXMLX(reply) : reader.ParseXML(reply);
            if (!list) std::abort();
            size_t held = 0;
            for (int t = 0; t < list->Count(); ++t) {
                const pwmt::TDataTable* table = list->GetTable(t);
                if (!table) std::abort();
                held += table->TableName.size();
                for (int r = 0; r < table->Count(); ++r) {
                    const pwmt::TDataRecord* record = table->GetRecord(r);
                    if (!record) std::abort();
                    for (int f = 0; f < record->Count(); ++f) {
                        const std::string_view value = record->GetObject(f)->Value.View();
                        if (Characters(value) > kMaxFieldChars) __builtin_trap();
                        held += record->GetName(f).size() + value.size();
                    }
                }
            }
            // Far more than the reply's bytes: something expanded.
            if (held > kMaxGrowth * size) __builtin_trap();
            // A success with bytes that do not decode: records were lost unseen.
            if (expect == Expect::Undecodable) std::abort();
            if (!fuzz::LogLines().empty()) std::abort();
        } catch (const pwmt::EResultXMLException&) {
            CheckLogged();
        } catch (const pwmt::EParseXMLException& e) {
            if (e.Code() != "0021") std::abort();
            CheckLogged();
        }
        // Refused or read, the reply never held far more memory than its bytes.
        if (heap->Peak() > kMaxHeapGrowth * size + kHeapSlack) __builtin_trap();
        heap.reset();
        fuzz::EndLog();
    }
    // Whole, and cut in pieces that fall anywhere in a tag or a text.
    {
        pwmt::TParseXMLData reader;
        fuzz::StartLog();
        const std::string whole = Flatten(reader, reply, reply.size() + 1);
        for (size_t piece : {size_t{7}, size_t{4093}})
            if (Flatten(reader, reply, piece) != whole) __builtin_trap();
        fuzz::EndLog();
    }
    return 0;
}
