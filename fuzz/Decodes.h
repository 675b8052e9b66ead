#pragma once
// Whether bytes decode whole in a given encoding, by iconv: a check of its own,
// apart from the readers' conversions.
#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

class Decoder {
public:
    explicit Decoder(const char* from) : cd_(::iconv_open("UTF-8", from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) std::abort();
    }
    ~Decoder() { ::iconv_close(cd_); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // The UTF-8 text, or false when some byte does not decode (or a character is cut short).
    bool Decode(std::string_view bytes, std::string& text) const {
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        text.assign(bytes.size() * 4 + 16, '\0');
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size();
        char* out = text.data();
        size_t outLeft = text.size();
        if (::iconv(cd_, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) return false;
        text.resize(text.size() - outLeft);
        return inLeft == 0;
    }
    bool Decodes(std::string_view bytes) const {
        std::string text;
        return Decode(bytes, text);
    }

private:
    iconv_t cd_;
};

inline const Decoder& Gb18030() {
    static const Decoder decoder("GB18030");
    return decoder;
}

// The wire's text: GB18030, but with the euro sign as GBK's single byte 0x80
// (the program keeps every GBK byte as it was), which GB18030 spells A2 E3.
inline bool DecodeWire(std::string_view bytes, std::string& text) {
    std::string mapped;
    mapped.reserve(bytes.size() + 8);
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            mapped += bytes[i++];
        } else if (c == 0x80) {
            mapped += "\xA2\xE3";
            ++i;
        } else {
            // A lead byte: two bytes, or four when the second is a digit.
            const bool four = i + 1 < bytes.size() && bytes[i + 1] >= '0' && bytes[i + 1] <= '9';
            const size_t n = std::min(bytes.size() - i, four ? size_t{4} : size_t{2});
            mapped.append(bytes.substr(i, n));
            i += n;
        }
    }
    return Gb18030().Decode(mapped, text);
}

// Unicode's own UTF-8: no overlong forms, no surrogates, nothing past
// U+10FFFF (iconv's UTF-8 reader lets the last through).
inline bool StrictUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 1, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2, cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3, cp = c & 0x07;
        } else {
            return false;
        }
        if (i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k) {
            const unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

inline const Decoder& Utf8() {
    static const Decoder decoder("UTF-8");
    return decoder;
}

}  // namespace fuzz
