#include "foundation/UnitUtilFormCore.h"

#include <exception>
#include <vector>

#include "foundation/UnitUtilSystem.h"

namespace pwmt {

TDataTable* TUtilFormCore::TranslateCodes(const TDataTable* dictionary, TDataTable* records,
                                          const std::string& textField,
                                          const std::string& codeField,
                                          const std::string& targetField) {
    if (!dictionary || !records) return records;
    std::vector<std::string> codes, texts;
    codes.reserve(static_cast<size_t>(dictionary->Count()));
    texts.reserve(static_cast<size_t>(dictionary->Count()));
    for (int i = 0; i < dictionary->Count(); ++i) {
        const TDataRecord& entry = *dictionary->GetRecord(i);
        codes.push_back(entry.GetValue(codeField));
        texts.push_back(entry.GetValue(textField));
    }
    TUtilSystem::ReplaceFieldValues(records, targetField, codes, texts);
    return records;
}

TDataTable* TUtilFormCore::FormatDateField(TDataTable* records, const std::string& fieldName) {
    if (!records) return nullptr;
    for (int r = 0; r < records->Count(); ++r) {
        TDataRecord& record = *records->GetRecord(r);
        const std::string value = record.GetValue(fieldName);
        if (value.empty()) continue;
        auto date = TryStrToDate(value);
        if (!date) break;
        record.SetValue(fieldName, FormatTDate(*date, "yyyy-MM-dd"));
    }
    return records;
}

std::string TUtilFormCore::LookupValue(const TDataTable* table, const std::string& key,
                                       const std::string& keyField,
                                       const std::string& resultField) {
    if (!table) return {};
    for (int r = 0; r < table->Count(); ++r) {
        const TDataRecord& record = *table->GetRecord(r);
        if (record.GetValue(keyField) == key) return record.GetValue(resultField);
    }
    return {};
}

std::string TUtilFormCore::GetValueByKey(const TDataTable* table, const std::string& keyField,
                                         const std::string& key, const std::string& resultField) {
    try {
        return LookupValue(table, key, keyField, resultField);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace pwmt
