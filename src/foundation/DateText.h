#pragma once
// Calendar dates as the program shows and reads them: the process date format
// is "yyyy-mm-dd" with "-" as separator, whatever the user's locale.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "foundation/UnitCommonExp.h"

namespace pwmt {

struct TDate {
    int Year = 0;
    int Month = 0;
    int Day = 0;
    friend bool operator==(const TDate&, const TDate&) = default;
};

// A text that cannot be read as a number or a date.
class EConvertError : public ENamedError {
public:
    using ENamedError::ENamedError;
    const char* ClassName() const override { return "EConvertError"; }
};

bool IsValidDate(int year, int month, int day);
// Reads year-month-day with "-" separators (surrounding blanks ignored, one or
// two digit months and days; a one or two digit year falls in the fifty years
// either side of the current one). Nothing when the text is not a date.
std::optional<TDate> TryStrToDate(std::string_view text);
// The same; throws EConvertError.
TDate StrToDate(std::string_view text);
// Patterns of FormatDate: yyyy, MM or mm, dd; other characters copied.
std::string FormatTDate(const TDate& date, const std::string& pattern);
// A decimal integer made only of digits; throws EConvertError otherwise.
int StrToIntDigits(std::string_view text);

}  // namespace pwmt
