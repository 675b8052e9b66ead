/*
 * Keeps a report's table as declared fields, each a name with a size in GBK bytes, plus records
 * that hold one string per field in declaration order. Fields are found by name through
 * SameTextAscii, and SetValue cuts each value to its field's size before storing it. The calls
 * must come in order: Close, then AddField for each field while the table is not created, then
 * CreateDataSet, and only after that Append, SetValue and Value.
 */
#include "platform/report/MemTable.h"

#include "foundation/TextUtil.h"

namespace pwmt {

std::string CutToGbkBytes(const std::string& utf8, int maxBytes) {
    if (maxBytes <= 0) return {};
    if (static_cast<int>(utf8.size()) <= maxBytes) {
        // Every GBK character is at most as long as its UTF-8 form.
        return utf8;
    }
    int used = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the character's UTF-8 length, for example 0xE4 gives 3; a
        // continuation byte or a malformed lead counts as a single byte.
        size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // A sequence cut short at the end of the string is clamped to the bytes that remain.
        if (i + len > utf8.size()) len = utf8.size() - i;
        // A character GBK cannot hold counts its GB18030 bytes.
        const int bytes = len == 1 ? 1 : static_cast<int>(Utf8ToGbk(utf8.substr(i, len)).size());
        // Stops before the first character that would overflow, so the result never ends inside a
        // character: "a中文" with maxBytes 3 keeps 'a' (1) and 中 (2 in GBK, total 3), then stops at
        // 文 (total 5), giving "a中".
        if (used + bytes > maxBytes) break;
        used += bytes;
        i += len;
    }
    return utf8.substr(0, i);
}

void MemTable::Close() {
    fields_.clear();
    records_.clear();
    created_ = false;
}

void MemTable::AddField(const std::string& field, int size) {
    if (created_)
        throw ReportError("table " + name_ + " is open; close it before declaring fields");
    // A duplicate is judged by FieldIndex, so two names that SameTextAscii treats as equal are
    // rejected as one field declared twice.
    if (FieldIndex(field) >= 0) throw ReportError("field " + field + " declared twice in " + name_);
    fields_.emplace_back(field, size);
}

void MemTable::CreateDataSet() {
    // Does not check that any field was declared, and it drops any records kept from before.
    created_ = true;
    records_.clear();
}

void MemTable::EmptyDataSet() { records_.clear(); }

int MemTable::Append() {
    if (!created_) throw ReportError("table " + name_ + " is not created");
    // Each new record gets one empty string per field declared at this moment.
    records_.emplace_back(fields_.size());
    return static_cast<int>(records_.size()) - 1;
}

int MemTable::FieldIndex(const std::string& field) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (SameTextAscii(fields_[i].first, field)) return static_cast<int>(i);
    return -1;
}

void MemTable::SetValue(int record, const std::string& field, const std::string& value) {
    const int f = FieldIndex(field);
    if (f < 0) throw ReportError("field " + field + " not found in " + name_);
    if (record < 0 || record >= RecordCount())
        throw ReportError("no record " + std::to_string(record));
    // What is stored is the cut value, so Value may give back less than was set.
    records_[static_cast<size_t>(record)][static_cast<size_t>(f)] =
        CutToGbkBytes(value, fields_[static_cast<size_t>(f)].second);
}

const std::string& MemTable::Value(int record, const std::string& field) const {
    const int f = FieldIndex(field);
    if (f < 0) throw ReportError("field " + field + " not found in " + name_);
    if (record < 0 || record >= RecordCount())
        throw ReportError("no record " + std::to_string(record));
    return records_[static_cast<size_t>(record)][static_cast<size_t>(f)];
}

bool MemTable::HasField(const std::string& field) const { return FieldIndex(field) >= 0; }

int MemTable::FieldSize(const std::string& field) const {
    const int f = FieldIndex(field);
    // An unknown field reports size 0 instead of throwing.
    return f < 0 ? 0 : fields_[static_cast<size_t>(f)].second;
}

std::vector<std::string> MemTable::FieldNames() const {
    std::vector<std::string> names;
    for (const auto& f : fields_) names.push_back(f.first);
    return names;
}

}  // namespace pwmt
