/*
 * Rewrites and reads fields of TDataTable records without touching any widget. Code translation
 * turns each dictionary into two parallel lists, codes in From and texts in To, and hands them to
 * TUtilSystem's replace calls, so the dictionary order is the pairing order. Date formatting walks
 * the records in order. The lookups scan for the first exact key match and return an empty string
 * when nothing matches.
 */
#include "foundation/UnitUtilFormCore.h"

#include <exception>
#include <vector>

#include "foundation/UnitUtilSystem.h"

namespace pwmt {

namespace {
// The dictionary's codes and texts, in its order.
TUtilSystem::FieldPairs DictionaryPairs(const TDataTable& dictionary, const std::string& textField,
                                        const std::string& codeField, const std::string& target) {
    // From and To stay index-aligned: entry i supplies From[i] from codeField and To[i] from
    // textField.
    TUtilSystem::FieldPairs pairs{target, {}, {}};
    pairs.From.reserve(static_cast<size_t>(dictionary.Count()));
    pairs.To.reserve(static_cast<size_t>(dictionary.Count()));
    for (int i = 0; i < dictionary.Count(); ++i) {
        const TDataRecord& entry = *dictionary.GetRecord(i);
        pairs.From.push_back(entry.GetValue(codeField));
        pairs.To.push_back(entry.GetValue(textField));
    }
    return pairs;
}
}  // namespace

TDataTable* TUtilFormCore::TranslateCodes(const TDataTable* dictionary, TDataTable* records,
                                          const std::string& textField,
                                          const std::string& codeField,
                                          const std::string& targetField) {
    // A missing dictionary or record table changes nothing; the records pointer, possibly null, is
    // given back.
    if (!dictionary || !records) return records;
    const TUtilSystem::FieldPairs pairs =
        DictionaryPairs(*dictionary, textField, codeField, targetField);
    TUtilSystem::ReplaceFieldValues(records, targetField, pairs.From, pairs.To);
    return records;
}

TDataTable* TUtilFormCore::TranslateCodeFields(const std::vector<CodeField>& fields,
                                               TDataTable* records, const std::string& textField,
                                               const std::string& codeField) {
    if (!records) return records;
    std::vector<TUtilSystem::FieldPairs> pairs;
    pairs.reserve(fields.size());
    // Entries with a null Dictionary are skipped, so the remaining targets are still translated in
    // one ReplaceFieldsValues call.
    for (const CodeField& f : fields)
        if (f.Dictionary)
            pairs.push_back(DictionaryPairs(*f.Dictionary, textField, codeField, f.TargetField));
    TUtilSystem::ReplaceFieldsValues(records, pairs);
    return records;
}

TDataTable* TUtilFormCore::FormatDateField(TDataTable* records, const std::string& fieldName) {
    if (!records) return nullptr;
    for (int r = 0; r < records->Count(); ++r) {
        TDataRecord& record = *records->GetRecord(r);
        const std::string value = record.GetValue(fieldName);
        // Empty values are skipped rather than ending the pass.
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

// Takes keyField before key, the reverse of LookupValue; any std::exception thrown during the scan
// yields an empty string instead.
std::string TUtilFormCore::GetValueByKey(const TDataTable* table, const std::string& keyField,
                                         const std::string& key, const std::string& resultField) {
    try {
        return LookupValue(table, key, keyField, resultField);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace pwmt
