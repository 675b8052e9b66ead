#pragma once
// Whether bytes decode whole in a given encoding, by iconv: a check of its own,
// apart from the readers' conversions.
#include <errno.h>
#include <iconv.h>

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

inline const Decoder& Utf8() {
    static const Decoder decoder("UTF-8");
    return decoder;
}

}  // namespace fuzz
