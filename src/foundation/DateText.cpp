/*
 * Reads and writes calendar dates in year-month-day form, and reads plain digit strings as
 * integers. TryStrToDate scans three numbers separated by '-', widens a short year around the
 * current one taken from Now, and checks the result with IsValidDate. StrToDate and StrToIntDigits
 * turn a failure into EConvertError.
 */
#include "foundation/DateText.h"

#include <charconv>

#include "foundation/Clock.h"
#include "foundation/TextUtil.h"

namespace pwmt {

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads up to four digits at pos; false when there is none.
bool ScanNumber(std::string_view s, size_t& pos, int& value, int& digits) {
    // Stops after four digits. A fifth digit right after makes the whole scan fail instead of
    // splitting the number, so "20245" is no year.
    size_t start = pos;
    value = 0;
    while (pos < s.size() && IsDigit(s[pos]) && pos - start < 4)
        value = value * 10 + (s[pos++] - '0');
    digits = static_cast<int>(pos - start);
    return digits > 0 && !(pos < s.size() && IsDigit(s[pos]));
}
}  // namespace

bool IsValidDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: a century year is a leap year only when divisible by 400, so February 29
    // passes in 2000 but not in 1900.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    return day <= last;
}

std::optional<TDate> TryStrToDate(std::string_view text) {
    const std::string s = Trim(text);
    size_t pos = 0;
    int n[3] = {0, 0, 0};
    int yearDigits = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (pos >= s.size() || s[pos] != '-') return std::nullopt;
            ++pos;
        }
        int digits = 0;
        if (!ScanNumber(s, pos, n[i], digits)) return std::nullopt;
        // Only the year may have three or four digits; a month or day longer than two digits is
        // rejected.
        if (i == 0)
            yearDigits = digits;
        else if (digits > 2)
            return std::nullopt;
    }
    if (pos != s.size()) return std::nullopt;
    int year = n[0];
    // A one or two digit year gets the current century added. It then moves one century back when
    // that lands more than fifty years ahead of the current year, or forward when more than fifty
    // behind. A three digit year is kept as written.
    if (yearDigits <= 2) {
        const int current = Now().year;
        year += current / 100 * 100;
        if (year < current - 50)
            year += 100;
        else if (year > current + 50)
            year -= 100;
    }
    if (!IsValidDate(year, n[1], n[2])) return std::nullopt;
    return TDate{year, n[1], n[2]};
}

TDate StrToDate(std::string_view text) {
    if (auto date = TryStrToDate(text)) return *date;
    throw EConvertError("'" + std::string(text) + "' is not a valid date");
}

std::string FormatTDate(const TDate& date, const std::string& pattern) {
    return FormatDate(LocalDateTime{date.Year, date.Month, date.Day, 0, 0, 0}, pattern);
}

int StrToIntDigits(std::string_view text) {
    int value = 0;
    // At most nine digits are allowed, so every accepted text fits in an int. A sign, a blank or
    // an empty text is rejected.
    bool digitsOnly = !text.empty() && text.size() <= 9;
    for (char c : text) digitsOnly = digitsOnly && IsDigit(c);
    if (!digitsOnly ||
        std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

}  // namespace pwmt
