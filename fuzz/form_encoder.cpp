// The form encoding of request lines, with its UTF-8 -> GB18030 conversion, on
// any bytes: the value part holds only what the encoding lets through, the
// GBK conversions and the local-file reading never fail or crash, and a line
// of valid UTF-8 comes back whole when the form is decoded (percent escapes,
// '+' as a blank, GB18030 to UTF-8 by iconv): nothing typed is replaced on
// the wire. Text that is not UTF-8 may be refused, nothing else.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Decodes.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitHttpClient.h"

namespace {
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
bool Alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The value's bytes, or nothing when a byte is neither kept, '+' nor a %XX triple.
std::optional<std::string> Unescape(std::string_view value) {
    std::string bytes;
    for (size_t i = 0; i < value.size(); ++i) {
        if (Alnum(value[i])) {
            bytes += value[i];
        } else if (value[i] == '+') {
            bytes += ' ';
        } else if (value[i] == '%' && i + 2 < value.size() && Hex(value[i + 1]) >= 0 &&
                   Hex(value[i + 2]) >= 0) {
            bytes += static_cast<char>(Hex(value[i + 1]) * 16 + Hex(value[i + 2]));
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return bytes;
}
// Whether each character of valid UTF-8 has a GB18030 form on its own.
bool EveryCharacterEncodes(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (!pwmt::Utf8ToGb18030(text.substr(i, n))) return false;
        i += n;
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const bool utf8 = fuzz::StrictUtf8(input);
    std::string encoded;
    try {
        encoded = pwmt::EncodeFormLine(input);
    } catch (const std::exception&) {
        // Valid text goes out, unless one of its characters has no GB18030 form
        // in the system's converter (private-use points the current GB18030
        // gives to standard characters): such a field is refused, never replaced.
        if (utf8 && EveryCharacterEncodes(input)) std::abort();
        encoded.clear();
    }
    if (!encoded.empty()) {
        // The name has no '=' (nor can its GBK or GB18030 form have one): the first ends it.
        const size_t eq = encoded.find('=');
        if (eq == std::string::npos) std::abort();
        // Past the name every byte is a letter, a digit, '+' or a %XX triple.
        const std::optional<std::string> valueBytes =
            Unescape(std::string_view(encoded).substr(eq + 1));
        if (!valueBytes) std::abort();
        const std::string joined = pwmt::JoinFormLines({encoded, encoded});
        if (joined.size() > 2 * encoded.size() + 1 || joined.find('&') == std::string::npos)
            std::abort();

        if (utf8) {
            // Both parts decode back to exactly what was typed.
            const size_t inputEq = input.find('=');
            const std::string name = inputEq == std::string::npos ? "" : input.substr(0, inputEq);
            const std::string value =
                inputEq == std::string::npos ? input : input.substr(inputEq + 1);
            std::string nameBack, valueBack;
            if (!fuzz::DecodeWire(std::string_view(encoded).substr(0, eq), nameBack) ||
                !fuzz::DecodeWire(*valueBytes, valueBack) || nameBack != name || valueBack != value)
                std::abort();
        }
    }

    try {
        const std::string gbk = pwmt::Utf8ToGbk(input);
        if (!pwmt::IsValidUtf8(pwmt::GbkToUtf8(gbk))) std::abort();
    } catch (const std::exception&) {
        if (utf8) std::abort();
    }
    if (!pwmt::IsValidUtf8(pwmt::GbkToUtf8(input))) std::abort();
    if (!pwmt::IsValidUtf8(pwmt::LocalTextToUtf8(input))) std::abort();
    return 0;
}
