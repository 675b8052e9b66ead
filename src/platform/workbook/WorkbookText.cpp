// Cell texts as Excel shows them, shared by the two readers and the .xls helper.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/workbook/Workbook.h"

namespace pwmt {

namespace workbook_detail {

std::string NumberText(double value) {
    if (!std::isfinite(value)) return "#NUM!";
    if (value == 0) return "0";
    // Excel keeps 15 significant digits: take them and place the decimal
    // point, so that 0.1+0.2 shows "0.3" and a big identity number shows its
    // digits padded with zeros rather than binary noise or an exponent.
    char sci[40];
    std::snprintf(sci, sizeof sci, "%.14e", std::fabs(value));  // d.dddddddddddddde+XX
    std::string digits;
    digits += sci[0];
    digits.append(sci + 2, 14);
    const int exponent = std::atoi(sci + 17);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string text = value < 0 ? "-" : "";
    if (exponent >= 0) {
        const size_t intLen = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= intLen) {
            text += digits + std::string(intLen - digits.size(), '0');
        } else {
            text += digits.substr(0, intLen) + "." + digits.substr(intLen);
        }
    } else {
        text += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
    return text;
}

int NumberDigits(double value) {
    if (!std::isfinite(value) || value == 0) return 1;
    // As NumberText: 15 significant digits, trailing zeros dropped, and the
    // integer part shown whole.
    char sci[40];
    std::snprintf(sci, sizeof sci, "%.14e", std::fabs(value));
    std::string digits;
    digits += sci[0];
    digits.append(sci + 2, 14);
    const int exponent = std::atoi(sci + 17);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int shown = static_cast<int>(digits.size());
    return exponent >= 0 ? std::max(shown, exponent + 1) : shown;
}

namespace {
// Days since 1970-01-01 -> civil date (Howard Hinnant's algorithm).
void CivilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yy + (m <= 2));
}
}  // namespace

std::string SerialDateText(double serial, bool date1904) {
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466) return NumberText(serial);
    long long seconds = std::llround(serial * 86400.0);
    long long days = seconds / 86400;
    long long secs = seconds % 86400;
    char buf[40];
    char time[16];
    std::snprintf(time, sizeof time, "%02lld:%02lld:%02lld", secs / 3600, secs / 60 % 60,
                  secs % 60);
    // A time of day alone is the same in both systems. Serial 0 without a
    // time is a date in the 1904 system (its first day), not in the 1900 one.
    if (days == 0 && (!date1904 || secs != 0)) return time;
    // 1900 system: day 1 is 1900-01-01 and Excel counts a 29 February 1900
    // that never was, so serials from 61 on count from 1899-12-30.
    long long fromEpoch;
    if (date1904) {
        fromEpoch = days - 24107;  // 1904-01-01 is 24107 days before 1970-01-01
    } else {
        fromEpoch = (days >= 61 ? days - 25569 : days - 25568);
    }
    int y;
    unsigned m, d;
    CivilFromDays(fromEpoch, y, m, d);
    if (!date1904 && days == 60) {  // the day Excel invents
        y = 1900, m = 2, d = 29;
    }
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", y, m, d);
    std::string text = buf;
    if (secs != 0) text += std::string(" ") + time;
    return text;
}

bool IsDateFormat(int numFmtId, const std::string& formatCode) {
    if ((numFmtId >= 14 && numFmtId <= 22) || (numFmtId >= 27 && numFmtId <= 36) ||
        (numFmtId >= 45 && numFmtId <= 47) || (numFmtId >= 50 && numFmtId <= 58))
        return true;
    if (formatCode.empty()) return false;
    std::string code;
    for (char c : formatCode) code += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (code == "general" || code == "@") return false;
    bool inQuote = false;
    int bracket = 0;
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (inQuote) {
            if (c == '"') inQuote = false;
            continue;
        }
        if (c == '"') {
            inQuote = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;  // the next character is literal or padding
        } else if (c == '[') {
            ++bracket;
        } else if (c == ']') {
            if (bracket > 0) --bracket;
        } else if (bracket == 0 && (c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 's')) {
            return true;
        }
    }
    return false;
}

bool ParseCellRef(const std::string& ref, int& row, int& column) {
    size_t i = 0;
    long col = 0;
    while (i < ref.size() && ref[i] == '$') ++i;
    const size_t letters = i;
    while (i < ref.size() &&
           ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
        col = col * 26 + ((ref[i] | 0x20) - 'a' + 1);
        if (col > 16384) return false;
        ++i;
    }
    if (i == letters) return false;
    while (i < ref.size() && ref[i] == '$') ++i;
    int r = 0;
    auto res = std::from_chars(ref.data() + i, ref.data() + ref.size(), r);
    if (res.ec != std::errc{} || res.ptr != ref.data() + ref.size() || r < 1 || r > 1048576)
        return false;
    row = r;
    column = static_cast<int>(col);
    return true;
}

namespace {
// UTF-16 units of the character a lead byte starts; 0 for a continuation byte.
size_t Units(unsigned char c) {
    if ((c & 0xC0) == 0x80) return 0;
    return c >= 0xF0 ? 2 : 1;
}
}  // namespace

size_t Utf16Length(std::string_view text) {
    size_t n = 0;
    for (char c : text) n += Units(static_cast<unsigned char>(c));
    return n;
}

std::string_view CutToChars(std::string_view text, size_t chars) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t units = Units(static_cast<unsigned char>(text[i]));
        if (units != 0 && n + units > chars) return text.substr(0, i);
        n += units;
    }
    return text;
}

namespace {

void PutUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The unit of an escape "_xHHHH_" at `at`; -1 when there is none there.
long EscapeAt(std::string_view text, size_t at) {
    if (text.size() - at < 7 || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
        return -1;
    long unit = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
        const int d = HexDigit(text[i]);
        if (d < 0) return -1;
        unit = unit << 4 | d;
    }
    return unit;
}

// The code point of the UTF-8 sequence at `at` and its length; -1 for a
// byte that starts no valid sequence (overlong, surrogate, cut, past U+10FFFF).
long DecodeUtf8(std::string_view text, size_t at, size_t& length) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char c = b(0);
    length = 1;
    if (c < 0x80) return c;
    size_t n;
    long cp;
    if ((c & 0xE0) == 0xC0) {
        n = 2, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, cp = c & 0x07;
    } else {
        return -1;
    }
    if (text.size() - at < n) return -1;
    for (size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return -1;
        cp = cp << 6 | (b(i) & 0x3F);
    }
    static constexpr long kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    length = n;
    return cp;
}

}  // namespace

std::string DecodeEscapes(std::string_view text) {
    if (text.find("_x") == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        long unit = text[i] == '_' ? EscapeAt(text, i) : -1;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // A character past the BMP is two escapes, a surrogate pair.
            const long low = EscapeAt(text, i + 7);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                PutUtf8(out,
                        static_cast<unsigned>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
                i += 14;
                continue;
            }
            unit = -1;
        }
        // A lone surrogate or a NUL is no character: the escape stays as written.
        if (unit <= 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) {
            out += text[i++];
            continue;
        }
        PutUtf8(out, static_cast<unsigned>(unit));
        i += 7;
    }
    return out;
}

std::string EscapeForCell(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char escape[24];
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        const long cp = DecodeUtf8(text, i, length);
        if (cp < 0) {
            PutUtf8(out, 0xFFFD);  // not UTF-8: no character to keep
        } else if (cp == 0) {
            // A NUL is no character a cell can hold: dropped.
        } else if ((cp < 0x20 && cp != '\t' && cp != '\n') || cp == 0xFFFE || cp == 0xFFFF) {
            // What XML cannot hold goes as Excel's escape.
            std::snprintf(escape, sizeof escape, "_x%04lX_", cp);
            out += escape;
        } else if (cp == '_' && EscapeAt(text, i) >= 0) {
            out += "_x005F_";  // a text that reads like an escape stays text
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out;
}

}  // namespace workbook_detail

}  // namespace pwmt
