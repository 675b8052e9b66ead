#pragma once
// One person declaration (first enrolment, change of active staff, change of
// a retiree) as one field table: the fields in send order, the value sent
// for a blank field, and the kind's own differences. The entry windows and
// the batch imports fill it by field code; ToWire() is the one conversion to
// the wire record.
#include <memory>
#include <string>
#include <vector>

#include "foundation/UnitDataModel.h"

namespace pwmt {

// BAEA86 of the declaration: "1", "2", "3".
enum class PersonDeclarationKind { FirstEnrolment, ChangeActive, ChangeRetiree };

class PersonDeclarationRecord {
public:
    explicit PersonDeclarationRecord(
        PersonDeclarationKind kind = PersonDeclarationKind::FirstEnrolment);

    PersonDeclarationKind Kind() const { return kind_; }
    // The field codes of a kind in send order (72 for a first enrolment).
    static const std::vector<std::string>& Fields(PersonDeclarationKind kind);
    const std::vector<std::string>& Fields() const { return Fields(kind_); }
    static bool HasField(PersonDeclarationKind kind, const std::string& field);

    // Stores the trimmed value; a code the kind does not send throws
    // std::invalid_argument (a misspelt code must not vanish quietly).
    void Set(const std::string& field, const std::string& value);
    // The value as set (trimmed); empty when never set.
    std::string Get(const std::string& field) const;
    // The value that goes out: the set value, or the field's default when blank.
    std::string Value(const std::string& field) const;
    // The value sent for a blank field of this kind.
    static std::string Default(PersonDeclarationKind kind, const std::string& field);

    // Every field in send order with its value.
    std::unique_ptr<TDataRecord> ToWire() const;

private:
    int IndexOf(const std::string& field) const;
    PersonDeclarationKind kind_;
    std::vector<std::string> values_;
};

// The kind's BAEA86 code.
std::string PersonDeclarationKindCode(PersonDeclarationKind kind);

}  // namespace pwmt
