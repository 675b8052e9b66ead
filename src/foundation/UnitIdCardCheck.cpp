// Citizen identity numbers (GB 11643): 15 characters with a two-digit birth
// year, or 18 with a four-digit year and a check character.
#include <string_view>

#include "foundation/UnitUtilFormCore.h"
#include "foundation/UnitUtilSystem.h"

namespace pwmt {

namespace {
// Message each of the three parsing methods below shows on a length other than 15 or 18.
const char kBadLength[] = "身份证位数有误！";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Characters from..to, 1-based and inclusive.
std::string_view Chars(const std::string& number, size_t from, size_t to) {
    // From must be at least 1: Chars(n, 7, 14) is substr(6, 8), eight characters.
    return std::string_view(number).substr(from - 1, to - from + 1);
}
}  // namespace

bool TUtilFormCore::CheckIdCardFormat(const std::string& number) {
    const size_t length = number.size();
    if (length != 15 && length != 18) {
        TUtilSystem::ShowInfo("身份证号码必须是15位或者18位！");
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        const char c = number[i];
        // The X or x check character is allowed only as the eighteenth character.
        const bool lastOf18 = length == 18 && i == 17;
        if (!IsDigit(c) && !(lastOf18 && (c == 'X' || c == 'x'))) {
            TUtilSystem::ShowInfo("公民身份证号码中有非法字符！");
            return false;
        }
    }
    return true;
}

std::string TUtilFormCore::SexFromIdCard(const std::string& number) {
    std::string_view sequence;
    if (number.size() == 15)
        sequence = Chars(number, 13, 15);
    else if (number.size() == 18)
        sequence = Chars(number, 15, 17);
    else {
        TUtilSystem::ShowInfo(kBadLength);
        return {};
    }
    // Parity decides: a sequence of 123 gives the first string, 124 the second.
    return StrToIntDigits(sequence) % 2 == 1 ? "男" : "女";
}

TDate TUtilFormCore::BirthDateFromIdCard(const std::string& number) {
    std::string digits;
    // 15 characters hold yyMMdd at 7 to 12, read as the 1900s: 800115 becomes 19800115, then
    // 1980-01-15.
    if (number.size() == 15)
        digits = "19" + std::string(Chars(number, 7, 12));
    else if (number.size() == 18)
        digits = std::string(Chars(number, 7, 14));
    else {
        TUtilSystem::ShowInfo(kBadLength);
        return StrToDate("");
    }
    // Non-digits are refused here, before StrToDate sees the yyyy-MM-dd text.
    for (char c : digits)
        if (!IsDigit(c)) throw EConvertError("'" + digits + "' is not a valid date");
    return StrToDate(digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2));
}

bool TUtilFormCore::CheckIdCardBirthDate(const std::string& number, const TDate& date) {
    const std::string written = FormatTDate(date, "yyyyMMdd");
    bool same;
    // A 15-character number is matched against the date's last six digits: 19800115 against
    // 800115.
    if (number.size() == 15)
        same = Chars(number, 7, 12) == std::string_view(written).substr(2);
    else if (number.size() == 18)
        same = Chars(number, 7, 14) == written;
    else {
        TUtilSystem::ShowInfo(kBadLength);
        return false;
    }
    // The mismatch message is shown only when the length was valid.
    if (!same) TUtilSystem::ShowInfo("身份证与出生日期不一致！");
    return same;
}

bool TUtilFormCore::CheckIdCardCheckDigit(const std::string& number) {
    // 15-character numbers have no check character and always pass.
    if (number.size() == 15) return true;
    if (number.size() != 18) {
        TUtilSystem::ShowInfo(kBadLength);
        return false;
    }
    static const int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char kCheck[11] = {'1', '0', 'x', '9', '8', '7', '6', '5', '4', '3', '2'};
    int sum = 0;
    for (size_t i = 0; i < 17; ++i)
        sum += StrToIntDigits(Chars(number, i + 1, i + 1)) * kWeights[i];
    // The weighted sum of the first 17 digits, modulo 11, indexes kCheck: a sum of 189 leaves 2,
    // so the last character must be x or X.
    const char expected = kCheck[sum % 11];
    const char last = number[17];
    return expected == last || (expected == 'x' && last == 'X');
}

}  // namespace pwmt
