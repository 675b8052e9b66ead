// The envelope reader on any bytes: fields stay inside the input, decode within their
// bounds, and an envelope written back from them reads the same.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "keylib/Base64.h"
#include "keylib/EnvelopeFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    qorn::EnvelopeFields fields;
    if (!qorn::SplitEnvelope(input, fields)) return 0;
    std::string rebuilt;
    for (const auto& field : fields.field) {
        if (field.data() < input.data() ||
            field.data() + field.size() > input.data() + input.size())
            std::abort();
        const auto bytes = qorn::Base64DecodeToBytes(field.data(), field.size());
        if (bytes.size() > qorn::DecodedSize(field.size())) std::abort();
        rebuilt += qorn::FormatField(field);
    }
    qorn::EnvelopeFields again;
    if (!qorn::SplitEnvelope(rebuilt, again)) std::abort();
    for (int i = 0; i < 3; ++i)
        if (again.field[i] != fields.field[i]) std::abort();
    return 0;
}
