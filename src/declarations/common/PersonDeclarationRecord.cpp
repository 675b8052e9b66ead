/*
 * One table, kRows, gives the send order and the blank defaults of all three declaration kinds. A
 * null default means the kind does not send the field at all, while "" means a field sent blank.
 * Each kind's field list is built once. ChangeActive and ChangeRetiree share the change list and
 * differ only in BAEA86. values_ holds one string per field in list order. Set and Get find a
 * field by a linear search. Value and ToWire put the default in place of a blank.
 */
#include "declarations/common/PersonDeclarationRecord.h"

#include <stdexcept>

#include "foundation/TextUtil.h"

namespace pwmt {

namespace {

// The fields of the first enrolment in send order. "" = blank stays blank.
struct FieldRow {
    const char* Code;
    // A nullptr in either default column drops the field from those kinds; "" keeps it with a
    // blank default.
    const char* FirstDefault;   // first enrolment
    const char* ChangeDefault;  // changes of active staff and retirees
};

// A row with the change kinds' AAC001 follows AAB001; the first enrolment has
// no AAC001, the changes have no BAEA87 and no XGBZ.
const FieldRow kRows[] = {
    {"BAEA86", "1", ""},  // replaced by the kind's code
    {"BAEA88", "2", "2"},
    {"AAB001", "", ""},
    {"AAC001", nullptr, ""},
    {"AAC002", "", ""},
    {"AAC003", "", ""},
    {"AAC004", "", ""},
    {"AAC012", "", ""},
    {"AAC005", "", ""},
    {"AAC011", "", ""},
    {"AAC017", "", ""},
    {"BAEA97", "0", "0"},
    {"BAEAF7", "", ""},
    {"AAC013", "", ""},
    {"AAC014", "999", ""},
    {"AAC015", "999", ""},
    {"AAC020", "999", ""},
    {"AAC009", "", ""},
    {"AAC010", "", ""},
    {"AAE007", "", ""},
    {"AAE005", "", ""},
    {"AAE006", "", ""},
    {"BAEA74", "", ""},
    {"AAC006", "", ""},
    {"AAC007", "", ""},
    {"BAEA78", "", ""},
    {"AAB034", "", ""},
    {"BAEAF2", "", ""},
    {"BICA01", "0", "0"},
    {"BIAA05", "", ""},
    {"BAEAF1", "", ""},
    {"BAEAP1", "", ""},
    {"BAEAP3", "000", ""},
    {"BAEAP5", "000", ""},
    {"BAEAP7", "", ""},
    {"AAC008", "", ""},
    {"AAB033", "", ""},
    {"BAEAE2", "0", "0"},
    {"BAEAI3", "", ""},
    {"BAEAI4", "0", "0"},
    {"BAEAI5", "", ""},
    {"BAEAI6", "", ""},
    {"BAEAJ0", "0", "0"},
    {"BAEAJ1", "0", "0"},
    {"BAEAJ2", "0", "0"},
    {"BAEAQ1", "0", "0"},
    {"BAEAJ3", "0", "0"},
    {"BAEAJ4", "", "0"},  // the first enrolment's injury base
    {"BAEAJ5", "", "0"},  // the first enrolment's maternity base
    {"BAEAJ6", "0", "0"},
    {"BAEAJ7", "0", "0"},
    {"BAEAJ8", "0", "0"},
    {"BAEAJ9", "0", "0"},
    {"BAEAK0", "0", "0"},
    {"BAEAK1", "0", "0"},
    {"BAEAK2", "0", "0"},
    {"BAEAX1", "0", "0"},
    {"BAEAX2", "0", "0"},
    {"BAEAX3", "0", "0"},
    {"BAEAX4", "0", "0"},
    {"BAEAX5", "0", "0"},
    {"BAEAX6", "0", "0"},
    {"BAEAX7", "0", "0"},
    {"BAEAX8", "0", "0"},
    {"BAEAX9", "0", "0"},
    {"BAEA87", "001", nullptr},  // "000" only for a declared non-farmer
                                 // worker
    {"BAEA85", "", ""},
    {"BAEA92", "00", ""},  // the changes carry it from the list row
    {"BAEA94", "00", ""},
    {"BAEAP9", "", ""},
    {"BAEAQ6", "0", "0"},
    {"BAEBA6", "", ""},
    {"XGBZ", "0", nullptr},
};

// Only the first enrolment has its own column, and both change kinds read ChangeDefault.
bool IsFirst(PersonDeclarationKind kind) { return kind == PersonDeclarationKind::FirstEnrolment; }

const char* DefaultOf(const FieldRow& row, PersonDeclarationKind kind) {
    return IsFirst(kind) ? row.FirstDefault : row.ChangeDefault;
}

// Linear search over all 73 rows; the first row with that code wins, and an unknown code gives
// nullptr.
const FieldRow* RowOf(const std::string& field) {
    for (const FieldRow& row : kRows)
        if (field == row.Code) return &row;
    return nullptr;
}

// Keeps the rows with a non-null default for the kind, in table order: 72 for a first enrolment
// (no AAC001), 71 for the changes (no BAEA87, no XGBZ).
std::vector<std::string> BuildFields(PersonDeclarationKind kind) {
    std::vector<std::string> fields;
    for (const FieldRow& row : kRows)
        if (DefaultOf(row, kind)) fields.emplace_back(row.Code);
    return fields;
}

}  // namespace

std::string PersonDeclarationKindCode(PersonDeclarationKind kind) {
    switch (kind) {
        case PersonDeclarationKind::FirstEnrolment: return "1";
        case PersonDeclarationKind::ChangeActive: return "2";
        case PersonDeclarationKind::ChangeRetiree: return "3";
    }
    // Reached only for a value outside the enum; it falls back to the first enrolment's code.
    return "1";
}

// values_ starts as one empty string per field. Index 0 is BAEA86 in both lists, so the kind's
// code fills it, and this is what tells a retiree change ("3") from an active-staff change ("2")
// that shares the same list.
PersonDeclarationRecord::PersonDeclarationRecord(PersonDeclarationKind kind)
    : kind_(kind), values_(Fields(kind).size()) {
    values_[0] = PersonDeclarationKindCode(kind);
}

// Function-local statics are built once, on the first call; ChangeRetiree is served the
// ChangeActive list.
const std::vector<std::string>& PersonDeclarationRecord::Fields(PersonDeclarationKind kind) {
    static const std::vector<std::string> first =
        BuildFields(PersonDeclarationKind::FirstEnrolment);
    static const std::vector<std::string> change = BuildFields(PersonDeclarationKind::ChangeActive);
    return IsFirst(kind) ? first : change;
}

// Both an unknown code and a field whose default is null for the kind answer false.
bool PersonDeclarationRecord::HasField(PersonDeclarationKind kind, const std::string& field) {
    const FieldRow* row = RowOf(field);
    return row && DefaultOf(*row, kind);
}

// Searches this kind's own list, so a code that only the other kind sends gives -1.
int PersonDeclarationRecord::IndexOf(const std::string& field) const {
    const auto& fields = Fields();
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i] == field) return static_cast<int>(i);
    return -1;
}

void PersonDeclarationRecord::Set(const std::string& field, const std::string& value) {
    const int i = IndexOf(field);
    // Unlike Get, an unknown field throws here.
    if (i < 0) throw std::invalid_argument("person declaration without field " + field);
    // Trimmed, so "  x " is stored as "x", and a value of only spaces becomes blank and goes out
    // as the default.
    values_[i] = Trim(value);
}

std::string PersonDeclarationRecord::Get(const std::string& field) const {
    const int i = IndexOf(field);
    // An unknown field reads as empty instead of throwing.
    return i < 0 ? std::string() : values_[i];
}

std::string PersonDeclarationRecord::Default(PersonDeclarationKind kind, const std::string& field) {
    // BAEA86 is answered before the table because its change default is "", which would otherwise
    // send a blank kind; ChangeRetiree gives "3".
    if (field == "BAEA86") return PersonDeclarationKindCode(kind);
    const FieldRow* row = RowOf(field);
    // An unknown field, or one the kind does not send, has the default "".
    const char* d = row ? DefaultOf(*row, kind) : nullptr;
    return d ? d : "";
}

std::string PersonDeclarationRecord::Value(const std::string& field) const {
    const std::string v = Get(field);
    // E.g. AAC014 never set gives "999" for a first enrolment and "" for a change.
    return v.empty() ? Default(kind_, field) : v;
}

std::unique_ptr<TDataRecord> PersonDeclarationRecord::ToWire() const {
    auto r = std::make_unique<TDataRecord>();
    const auto& fields = Fields();
    for (size_t i = 0; i < fields.size(); ++i)
        r->AppendNewField(fields[i], values_[i].empty() ? Default(kind_, fields[i]) : values_[i]);
    return r;
}

}  // namespace pwmt
