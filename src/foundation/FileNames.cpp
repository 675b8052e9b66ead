/*
 * Checks, strips, shortens and quotes file names given as UTF-8 bytes. DecodeAt reads one
 * well-formed character at a time, and each routine walks the text with it.
 * WithoutControlAndFormat keeps only visible characters. ShownFileName writes bad bytes and
 * invisible characters out as bracketed codes. FitFileName cuts a name to a byte limit at a
 * character boundary while keeping a short extension.
 */
#include "foundation/FileNames.h"

#include <cstdio>

namespace pwmt {

namespace {

// One UTF-8 character at text[i]: its code point and length; length 0 for a
// byte that starts no well-formed character.
struct Utf8Char {
    char32_t code = 0;
    size_t length = 0;
};

Utf8Char DecodeAt(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char c = byte(0);
    // ASCII is one byte. Below, each lead byte fixes how many continuation bytes follow. A
    // continuation byte, C0, C1 or F5 to FF in lead position starts nothing.
    if (c < 0x80) return {c, 1};
    size_t n = 0;
    char32_t code = 0;
    char32_t min = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 1;
        code = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 2;
        code = c & 0x0F;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 3;
        code = c & 0x07;
        min = 0x10000;
    } else {
        return {};
    }
    // The last continuation byte would sit at i + n, so the whole character must end inside the
    // text.
    if (i + n >= text.size()) return {};
    for (size_t k = 1; k <= n; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return {};
        code = (code << 6) | (byte(k) & 0x3F);
    }
    // min rejects overlong encodings, for example a three-byte form of a value under 0x800.
    // Surrogate values and anything past U+10FFFF are rejected too.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
    return {code, n + 1};
}

}  // namespace

bool IsControlOrFormatCharacter(char32_t c) {
    // C0 controls, DEL and C1 controls. Below U+00AD nothing else qualifies, so most Latin text
    // skips the table search.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
    if (c < 0xAD) return false;
    // The format characters (general category Cf), the separators Zl and Zp,
    // and the noncharacters U+FFFE and U+FFFF.
    static constexpr char32_t kRanges[][2] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
        {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
        {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
        {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0xFFFE, 0xFFFF},   {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
        {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
    };
    for (const auto& r : kRanges)
        if (c >= r[0] && c <= r[1]) return true;
    return false;
}

std::string WithoutControlAndFormat(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const Utf8Char ch = DecodeAt(text, i);
        // A bad byte is skipped on its own, so decoding resumes at the very next byte.
        if (ch.length == 0) {
            ++i;
            continue;
        }
        if (!IsControlOrFormatCharacter(ch.code)) out.append(text.substr(i, ch.length));
        i += ch.length;
    }
    return out;
}

namespace {
// The longest prefix of text that is at most maxBytes and ends at a
// character boundary.
std::string_view CutAtCharacter(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}
}  // namespace

std::string FitFileName(std::string_view name, size_t maxBytes) {
    if (name.size() <= maxBytes) return std::string(name);
    // An extension longer than this is no extension but part of the name.
    constexpr size_t kLongestExtension = 16;
    const size_t dot = name.rfind('.');
    // dot > 0 treats a leading dot as part of the name. An extension must also leave at least one
    // byte for the stem within maxBytes.
    const bool hasExtension = dot != std::string_view::npos && dot > 0 &&
                              name.size() - dot <= kLongestExtension &&
                              name.size() - dot < maxBytes;
    if (!hasExtension) return std::string(CutAtCharacter(name, maxBytes));
    const std::string_view extension = name.substr(dot);
    // For a 300-byte ASCII name ending in ".pdf" and the default 255, the stem is cut to 251 bytes
    // and ".pdf" is appended, 255 in all.
    return std::string(CutAtCharacter(name.substr(0, dot), maxBytes - extension.size())) +
           std::string(extension);
}

std::string ShownFileName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        const Utf8Char ch = DecodeAt(name, i);
        if (ch.length == 0) {
            char hex[8];
            // A byte that starts no character is shown as its two hex digits in brackets, for
            // example "[FF]".
            std::snprintf(hex, sizeof hex, "[%02X]", static_cast<unsigned char>(name[i]));
            out += hex;
            ++i;
            continue;
        }
        if (IsControlOrFormatCharacter(ch.code)) {
            char code[16];
            std::snprintf(code, sizeof code, "[U+%04X]", static_cast<unsigned>(ch.code));
            out += code;
        } else {
            out.append(name.substr(i, ch.length));
        }
        i += ch.length;
    }
    return out;
}

}  // namespace pwmt
