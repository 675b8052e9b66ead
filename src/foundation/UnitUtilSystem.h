#pragma once
// The system's message boxes (some worded by the server) and record
// operations by column title.
#include <string>
#include <vector>

#include "foundation/UnitDataModel.h"

namespace pwmt {

// The button the user pressed.
enum TModalResult : int { mrOk = 1, mrYes = 6, mrNo = 7 };

// Extra flags of a question box.
enum TMessageFlags : unsigned {
    MB_DEFBUTTON1 = 0x000,  // Yes is the default button
    MB_DEFBUTTON2 = 0x100,  // No is the default button
};

class TUtilSystem {
public:
    static int ShowInfo(const std::string& text);
    // Only mrYes proceeds; closing the box answers mrNo.
    static int ShowQuestion(const std::string& text, unsigned flags = 0);
    // The server's wording of a message code ("GET_MESSAGE"), else the
    // fallback; a failed lookup never stops the box.
    static int ShowServerInfo(const std::string& messageCode, const std::string& fallback);
    static int ShowServerQuestion(const std::string& messageCode, const std::string& fallback,
                                  unsigned flags = 0);
    // The server's text for a message code; empty on any failure.
    static std::string ServerMessage(const std::string& messageCode);

    // The record's value of the field the title maps to in the list; an
    // unknown title raises ETitleToFieldNameException.
    static std::string GetRecordFieldValue(const std::string& listName, const std::string& title,
                                           const TDataRecord& record);
    // Applies every (from, to) pair in order to each field of that name,
    // so a replaced value may be replaced again by a later pair. Always false.
    static bool ReplaceFieldValues(TDataTable* records, const std::string& fieldName,
                                   const std::vector<std::string>& fromValues,
                                   const std::vector<std::string>& toValues);
    // One field's pairs, for ReplaceFieldsValues.
    struct FieldPairs {
        std::string FieldName;
        std::vector<std::string> From, To;
    };
    // ReplaceFieldValues for each field in the order given, in one pass over
    // the records: a list's coded columns cost one look-up per value.
    static void ReplaceFieldsValues(TDataTable* records, const std::vector<FieldPairs>& fields);
    // Code to text through a code table (STATUS_CODE, STATUS_DESC); false at
    // once without a table.
    static bool TranslateField(TDataTable* records, const std::string& fieldName,
                               const TDataTable* codeTable);
    // The same, writing the text into listFieldName and keeping the code.
    static bool TranslateFieldAs(TDataTable* records, const std::string& fieldName,
                                 const std::string& listFieldName, const TDataTable* codeTable);
    static std::string GetErrorMessage(const std::string& code);
};

class TASCUtilSystem : public TUtilSystem {};

namespace tcomfun {
// A question captioned "系统消息".
int ShowQuestion(const std::string& text, unsigned flags = 0);
}  // namespace tcomfun

}  // namespace pwmt
