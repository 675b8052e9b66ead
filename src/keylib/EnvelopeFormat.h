#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace qorn {

// Longest accepted length text of a field (decimal digits before the ":").
inline constexpr std::size_t kMaxLengthDigits = 127;

// The three fields of an envelope: "<length>:<text>" back to back. Each view points into
// the text given to SplitEnvelope.
struct EnvelopeFields {
    std::array<std::string_view, 3> field;
};

// Splits an envelope. The envelope's text ends at its first zero byte. Fails (a format
// error) on a missing ":", a length text that is empty, has 128 characters or more or is
// not all digits, or a field that runs past the end. Anything after field 3 is ignored.
bool SplitEnvelope(std::string_view envelope, EnvelopeFields& fields);

// "<length>:<text>".
std::string FormatField(std::string_view text);

}  // namespace qorn
