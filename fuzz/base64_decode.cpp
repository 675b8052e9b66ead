// The lenient decoder on any bytes: never writes past DecodedSize, and what it gives back
// survives a round trip through the encoder.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "keylib/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    std::vector<std::uint8_t> out(qorn::DecodedSize(size));
    const std::size_t n = qorn::Base64Decode(text, size, out.data());
    if (n > out.size()) std::abort();
    out.resize(n);

    std::string again(qorn::EncodedSize(n), '\0');
    const std::size_t m = qorn::Base64Encode(out.data(), n, again.data());
    if (m > again.size()) std::abort();
    again.resize(m);
    if (qorn::Base64DecodeToBytes(again.data(), again.size()) != out) std::abort();
    return 0;
}
