#pragma once
// Date edits that may stand blank (a blank edit is its minimum date), read
// and set as "yyyy-MM-dd" texts.
#include <QDateEdit>
#include <string>

namespace pwmt {

void PrepareDateEdit(QDateEdit* edit);
void SetDateBlank(QDateEdit* edit);
bool IsDateBlank(const QDateEdit* edit);
// The date as "yyyy-MM-dd" (or another pattern); empty when blank.
std::string DateEditText(const QDateEdit* edit, const char* pattern = "yyyy-MM-dd");
// Sets the edit from a "yyyy-MM-dd" text; false (edit unchanged) when the
// text is no date.
bool SetDateFromText(QDateEdit* edit, const std::string& text);

}  // namespace pwmt
