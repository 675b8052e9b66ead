#pragma once
// Reads a server reply (an XML document) into a TDataTableList, or raises the
// failure the server reported.
#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/UnitDataModel.h"

namespace pwmt {

// What one reply may hold. A reply past any of these is refused as unreadable
// ("0021") as soon as the reader meets it; the agency's replies stay far below
// every one. The transport caps a reply's bytes (TransferLimits::MaxReplyBytes).
struct ReplyBudget {
    // Nesting of elements (the agency's replies nest four levels).
    static constexpr int kMaxDepth = 256;
    // Runs of records of one name (the agency sends one to three tables).
    static constexpr int kMaxTables = 1000;
    // Distinct names of one reply: elements, attributes, namespace prefixes and
    // addresses, instruction targets (a real reply has a few hundred).
    static constexpr int kMaxNames = 50000;
    // Attributes (namespace declarations included) of one start tag; the
    // reader uses none.
    static constexpr int kMaxAttributes = 256;
    // Bytes of one start tag, up to its ">": whether it came in one piece or
    // is still waiting for its end.
    static constexpr int kMaxStartTagBytes = 16 * 1024;
    // Length of one field's value, and of one text as it arrives (blanks
    // around a full value included), counted in UTF-16 units as a cell
    // counts them, not in characters: a character beyond U+FFFF counts two.
    static constexpr int kMaxFieldChars = 32767;
    static constexpr int kMaxTextChars = 65536;
    // The reply model (and the record being read) may take this many bytes
    // per byte of the reply read so far, past a floor every small reply fits.
    static constexpr std::uint64_t kModelBytesPerReplyByte = 4;
    static constexpr std::uint64_t kModelFloorBytes = std::uint64_t{32} << 20;
};

class TParseXML {
public:
    TParseXML() = default;
    virtual ~TParseXML() = default;
    TParseXML(const TParseXML&) = delete;
    TParseXML& operator=(const TParseXML&) = delete;
};

class TParseXMLData : public TParseXML {
public:
    TParseXMLData();
    ~TParseXMLData() override;

    // Plain mode: a field takes the value of its first child node.
    std::unique_ptr<TDataTableList> ParseXML(std::string_view stream);
    // Nested mode: a field holding elements becomes one "Item_" field per element.
    std::unique_ptr<TDataTableList> ParseXMLX(std::string_view stream);

    // The same, read as the reply's bytes arrive: Begin, Feed for every piece,
    // End. Feed raises EParseXMLException (logged) as soon as the reply is
    // known to be unreadable; End gives the list or raises as ParseXML does.
    void Begin(bool nested);
    void Feed(std::string_view bytes);
    std::unique_ptr<TDataTableList> End();

    // Drops the reply being read, if any, and what was built of it; memory a
    // large one took goes back to the system. Every end that hands out no
    // list comes here: a refusal, a new Begin, the reader's destruction, a
    // transfer that stopped (over its cap, cut, stalled).
    void Abandon();
    // Bytes the reader holds for the reply being read (its records, the record
    // being read, the parser's buffers); 0 when it reads none.
    std::uint64_t HeldBytes() const;
    // Bytes of dropped replies given back to the system so far, by every reader.
    static std::uint64_t BytesGivenBack();

    // libxml2 sets itself up lazily, which is not safe while two threads read
    // replies: the program calls this once at start, before any thread.
    static void InitLibrary();

private:
    class Reader;
    std::unique_ptr<TDataTableList> Parse(std::string_view stream, bool nested);
    [[noreturn]] void Fail(const std::exception& e);

    std::unique_ptr<Reader> reader_;
};

}  // namespace pwmt
