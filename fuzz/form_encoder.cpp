// The form encoding of request lines, with its UTF-8 -> GBK conversion, on
// any bytes: the value part holds only what the encoding lets through, and the
// GBK conversions and the local-file reading never fail or crash.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "TextUtil.h"
#include "UnitHttpClient.h"

namespace {
bool Hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
bool Alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string encoded = pwmt::EncodeFormLine(input);
    // The name has no '=' (nor can its GBK form have one): the first ends it.
    const size_t eq = encoded.find('=');
    if (eq == std::string::npos) std::abort();
    // Past the name every byte is a letter, a digit, '+' or a %XX triple.
    const std::string value = encoded.substr(eq + 1);
    for (size_t i = 0; i < value.size(); ++i) {
        if (Alnum(value[i]) || value[i] == '+') continue;
        if (value[i] != '%' || i + 2 >= value.size() || !Hex(value[i + 1]) || !Hex(value[i + 2]))
            std::abort();
        i += 2;
    }
    const std::string joined = pwmt::JoinFormLines({encoded, encoded});
    if (joined.size() > 2 * encoded.size() + 1 || joined.find('&') == std::string::npos)
        std::abort();

    const std::string gbk = pwmt::Utf8ToGbk(input);
    const std::string back = pwmt::GbkToUtf8(gbk);
    if (!pwmt::IsValidUtf8(back)) std::abort();
    if (!pwmt::IsValidUtf8(pwmt::GbkToUtf8(input))) std::abort();
    if (!pwmt::IsValidUtf8(pwmt::LocalTextToUtf8(input))) std::abort();
    return 0;
}
