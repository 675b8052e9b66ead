#pragma once
// The rules of the posting breakdown that need no window: the area list of
// the letters, the typing filters of the contact edits, the confirmation's
// signed text and question.
#include <QChar>
#include <string>
#include <vector>

class QWidget;

namespace pwmt {

// A comma text as the settings hold it: entries separated by commas or
// blanks; an entry in double quotes may hold either ("" is a quote).
std::vector<std::string> SplitCommaText(const std::string& text);
// Whether the first three characters of the unit number are an entry of
// the area list exactly (letter case counts).
bool UnitInArea(const std::string& unitNo, const std::string& areaCode);

// The contact name takes only non-ASCII characters and backspace; the
// phone digits, backspace and one "-". A refused key becomes QChar(0).
void ContactNameKeyPress(QWidget* edit, QChar& key);
void ContactPhoneKeyPress(QWidget* edit, QChar& key);

// The text the key signs for the yearly confirmation (information type "12").
std::string ConfirmationText(const std::string& unitNo, const std::string& year,
                             const std::string& name, const std::string& phone);
// The fallback of the question "YL_OTHER_JZFJ_001" (LF CR after each line).
std::string ConfirmationQuestion(const std::string& year);

}  // namespace pwmt
