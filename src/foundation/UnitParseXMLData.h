#pragma once
// Reads a server reply (an XML document) into a TDataTableList, or raises the
// failure the server reported.
#include <memory>
#include <string_view>

#include "foundation/UnitDataModel.h"

namespace pwmt {

class TParseXML {
public:
    TParseXML() = default;
    virtual ~TParseXML() = default;
    TParseXML(const TParseXML&) = delete;
    TParseXML& operator=(const TParseXML&) = delete;
};

class TParseXMLData : public TParseXML {
public:
    // Plain mode: a field takes the value of its first child node.
    std::unique_ptr<TDataTableList> ParseXML(std::string_view stream);
    // Nested mode: a field holding elements becomes one "Item_" field per element.
    std::unique_ptr<TDataTableList> ParseXMLX(std::string_view stream);

private:
    std::unique_ptr<TDataTableList> Parse(std::string_view stream, bool nested);
};

}  // namespace pwmt
