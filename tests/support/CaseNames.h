#pragma once
// Names for the cases of parameterised suites: gtest takes only ASCII
// letters, digits and '_', and a name must stay the same from run to run so
// that a failing case can be named, re-run and compared.
#include <cstdio>
#include <string>
#include <string_view>

namespace pwmt::test {

// The text as a name part: ASCII letters and digits as they are, any other
// ASCII character '_', each other character 'u' and its code point in hex
// ("姓名" → "u59d3u540d"); "empty" for an empty text.
inline std::string CaseNamePart(std::string_view text) {
    if (text.empty()) return "empty";
    std::string name;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            const bool alnum =
                (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            name += alnum ? static_cast<char>(c) : '_';
            ++i;
            continue;
        }
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        unsigned point = length == 1 ? c : c & (0x7F >> length);
        for (int k = 1; k < length && i + k < text.size(); ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        char hex[16];
        std::snprintf(hex, sizeof hex, "u%04x", point);
        name += hex;
        i += length;
    }
    return name;
}

}  // namespace pwmt::test
