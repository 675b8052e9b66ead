#pragma once
// The data dictionary a test needs, written as a table of texts: each type,
// code and text as the agency's SJZD_LIST lists them.
#include <initializer_list>
#include <memory>

#include "foundation/UnitDataModel.h"
#include "foundation/UnitUtilBasicData.h"

namespace pwmt::test {

struct DictionaryText {
    const char* Type;
    const char* Code;
    const char* Desc;
};

// Replaces the dictionary with these texts, then one text ("1", "代码一")
// for each type in `filler` (types a window loads but the test never reads).
inline void LoadDictionaryTexts(std::initializer_list<DictionaryText> texts,
                                std::initializer_list<const char*> filler = {}) {
    TDataTableList reply;
    auto table = std::make_unique<TDataTable>("SJZD_LIST");
    auto add = [&](const char* type, const char* code, const char* desc) {
        auto r = std::make_unique<TDataRecord>();
        r->SetValue("STATUS_TYPE", type);
        r->SetValue("STATUS_CODE", code);
        r->SetValue("STATUS_DESC", desc);
        table->AddRecord(std::move(r));
    };
    for (const DictionaryText& t : texts) add(t.Type, t.Code, t.Desc);
    for (const char* type : filler) add(type, "1", "代码一");
    reply.AddTable(std::move(table));
    TUtilBasicData::LoadDataDictionary(reply);
}

}  // namespace pwmt::test
