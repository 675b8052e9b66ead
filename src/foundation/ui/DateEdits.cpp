/*
 * Lets a QDateEdit stand blank: PrepareDateEdit must run first, fixing the minimum date that every
 * other function here treats as blank; DateEditText then returns empty text for it.
 */
#include "foundation/ui/DateEdits.h"

#include "foundation/DateText.h"

namespace pwmt {

namespace {
const QDate kBlankDate(1900, 1, 1);
}

void PrepareDateEdit(QDateEdit* edit) {
    edit->setMinimumDate(kBlankDate);
    // Qt shows the special value text whenever the date equals the minimum, so a blank edit shows
    // a single space.
    edit->setSpecialValueText(QStringLiteral(" "));
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
}

void SetDateBlank(QDateEdit* edit) { edit->setDate(edit->minimumDate()); }

bool IsDateBlank(const QDateEdit* edit) { return edit->date() == edit->minimumDate(); }

std::string DateEditText(const QDateEdit* edit, const char* pattern) {
    if (IsDateBlank(edit)) return {};
    return edit->date().toString(QString::fromLatin1(pattern)).toStdString();
}

bool SetDateFromText(QDateEdit* edit, const std::string& text) {
    const std::optional<TDate> d = TryStrToDate(text);
    if (!d) return false;
    edit->setDate(QDate(d->Year, d->Month, d->Day));
    return true;
}

}  // namespace pwmt
