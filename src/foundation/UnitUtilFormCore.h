#pragma once
// The widget-free half of TUtilForm: code translation, date reformatting,
// value lookups and the citizen identity-number checks. TUtilForm (ui/)
// adds the grid and combo-box operations.
#include <string>
#include <vector>

#include "foundation/DateText.h"
#include "foundation/UnitDataModel.h"

namespace pwmt {

class TUtilFormCore {
public:
    // Replaces, in every record, the target field's code by the text of the
    // dictionary entry whose code equals it without regard to case.
    static TDataTable* TranslateCodes(const TDataTable* dictionary, TDataTable* records,
                                      const std::string& textField, const std::string& codeField,
                                      const std::string& targetField);
    // TranslateCodes for several target fields, each by its own dictionary,
    // in the order given: one pass over the records.
    struct CodeField {
        const TDataTable* Dictionary;
        std::string TargetField;
    };
    static TDataTable* TranslateCodeFields(const std::vector<CodeField>& fields,
                                           TDataTable* records, const std::string& textField,
                                           const std::string& codeField);
    // Rewrites the field as "yyyy-MM-dd" in record order; stops silently at
    // the first value that is not a date, leaving the rest as they were.
    static TDataTable* FormatDateField(TDataTable* records, const std::string& fieldName);
    // resultField of the first record whose keyField equals key exactly.
    static std::string LookupValue(const TDataTable* table, const std::string& key,
                                   const std::string& keyField, const std::string& resultField);
    static std::string GetValueByKey(const TDataTable* table, const std::string& keyField,
                                     const std::string& key, const std::string& resultField);

    // Identity numbers: 15 digits, or 17 digits and a digit, "X" or "x".
    // Every failed check tells the user in an information box.
    static bool CheckIdCardFormat(const std::string& number);
    // "男" for an odd sequence number, "女" for an even one; empty for a bad
    // length. Throws EConvertError on non-digits (check the format first).
    static std::string SexFromIdCard(const std::string& number);
    // Throws EConvertError for a bad length, non-digits or an impossible date.
    static TDate BirthDateFromIdCard(const std::string& number);
    static bool CheckIdCardBirthDate(const std::string& number, const TDate& date);
    // GB 11643 check character; throws EConvertError on non-digits.
    static bool CheckIdCardCheckDigit(const std::string& number);
};

}  // namespace pwmt
