/*
 * Parses and builds envelope text made of length-prefixed fields. SplitEnvelope walks the three
 * fields in order, each one starting where the previous one ended, and FormatField builds one
 * field in the same form.
 */
#include "keylib/EnvelopeFormat.h"

#include <charconv>
#include <cstring>

namespace qorn {

// Example: "3:abc2:de1:f" gives "abc", "de" and "f", each a view into the input text.
bool SplitEnvelope(std::string_view envelope, EnvelopeFields& fields) {
    const std::size_t nul = envelope.find('\0');
    if (nul != std::string_view::npos) envelope = envelope.substr(0, nul);
    std::size_t pos = 0;
    for (auto& field : fields.field) {
        const std::size_t colon = envelope.find(':', pos);
        if (colon == std::string_view::npos) return false;
        const std::string_view digits = envelope.substr(pos, colon - pos);
        if (digits.empty() || digits.size() > kMaxLengthDigits) return false;
        for (char c : digits)
            if (c < '0' || c > '9') return false;
        std::size_t length = 0;
        const auto [end, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), length);
        if (ec != std::errc{} || end != digits.data() + digits.size()) return false;
        const std::size_t start = colon + 1;
        // The check is written as a subtraction so that a huge length cannot overflow start +
        // length.
        if (length > envelope.size() - start) return false;
        field = envelope.substr(start, length);
        pos = start + length;
    }
    return true;
}

std::string FormatField(std::string_view text) {
    std::string out = std::to_string(text.size());
    out += ':';
    out += text;
    return out;
}

}  // namespace qorn
