/*
 * Builds TDataRecord and TDataTable values from name-value lists for tests, returned as unique_ptr
 * so the caller owns them, and reads a column back as strings.
 */
#pragma once
// Small builders for tables and records in tests.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/UnitDataModel.h"

namespace pwmt::test {

using FieldList = std::vector<std::pair<std::string, std::string>>;

inline std::unique_ptr<TDataRecord> MakeRecord(const FieldList& fields) {
    auto record = std::make_unique<TDataRecord>();
    for (const auto& [name, value] : fields) record->SetValue(name, value);
    return record;
}

inline std::unique_ptr<TDataTable> MakeTable(const std::vector<FieldList>& records,
                                             std::string name = {}) {
    auto table = std::make_unique<TDataTable>(std::move(name));
    for (const auto& fields : records) table->AddRecord(MakeRecord(fields));
    return table;
}

inline std::vector<std::string> Column(const TDataTable& table, const std::string& field) {
    std::vector<std::string> values;
    // A record without the field contributes an empty string, which the tests' expected columns
    // rely on.
    for (int r = 0; r < table.Count(); ++r) values.push_back(table.GetRecord(r)->GetValue(field));
    return values;
}

}  // namespace pwmt::test
