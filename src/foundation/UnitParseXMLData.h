#pragma once
// Reads a server reply (an XML document) into a TDataTableList, or raises the
// failure the server reported.
#include <memory>
#include <string_view>

#include "UnitDataModel.h"

typedef struct _xmlNode xmlNode;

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
    // Plain mode.
    std::unique_ptr<TDataTableList> ParseXML(std::string_view stream);
    // Nested mode: a field holding elements becomes one "Item_" field per element.
    std::unique_ptr<TDataTableList> ParseXMLX(std::string_view stream);

    static std::unique_ptr<TDataRecord> ParseRecord(xmlNode* recordElement);
    static std::unique_ptr<TDataRecord> ParseRecordX(xmlNode* recordElement);

private:
    std::unique_ptr<TDataTableList> Parse(std::string_view stream, bool nested);
};

}  // namespace pwmt
