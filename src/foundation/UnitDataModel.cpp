#include "UnitDataModel.h"

namespace pwmt {

std::string TDataRecord::GetValue(const std::string& fieldName) const {
    TFieldValue* v = FindByName(fieldName);
    if (!v) return "";
    if (SameTextAscii(v->Value, "NULL")) return "";
    return v->Value;
}

void TDataRecord::SetValue(const std::string& fieldName, const std::string& text) {
    SetItem(std::make_unique<TFieldValue>(Trim(text)), fieldName);
}

TDataTable* TDataTableList::FindTable(const std::string& name) const {
    if (TDataTable* t = FindByName(name)) return t;
    for (int i = 0; i < Count(); ++i) {
        if (SameTextAscii(GetName(i), name)) return GetTable(i);
    }
    return nullptr;
}

std::unique_ptr<TDataRecord> CloneRecord(const TDataRecord& record) {
    auto copy = std::make_unique<TDataRecord>();
    for (int i = 0; i < record.Count(); ++i) {
        const std::string& name = record.GetName(i);
        copy->SetValue(name, record.GetValue(name));
    }
    return copy;
}

}  // namespace pwmt
