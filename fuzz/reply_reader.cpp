// The agency's reply reader in both modes on any bytes: it returns a list or
// raises one of its own exceptions; nothing else may escape or crash.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "FuzzHome.h"
#include "UnitCommonExp.h"
#include "UnitParseXMLData.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Home();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    for (bool nested : {false, true}) {
        pwmt::TParseXMLData reader;
        try {
            auto list = nested ? reader.ParseXMLX(reply) : reader.ParseXML(reply);
            if (!list) std::abort();
            for (int t = 0; t < list->Count(); ++t) {
                const pwmt::TDataTable* table = list->GetTable(t);
                if (!table) std::abort();
                for (int r = 0; r < table->Count(); ++r)
                    if (!table->GetRecord(r)) std::abort();
            }
        } catch (const pwmt::EASCException&) {
        }
    }
    return 0;
}
