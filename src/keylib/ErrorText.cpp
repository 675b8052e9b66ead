#include "keylib/ErrorText.h"

#include <cstring>

namespace qorn {

std::size_t Utf8PrefixLength(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    std::size_t n = limit;
    // Step back over continuation bytes to the start of the character that would be cut.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

void ErrorText::Set(std::string_view text) {
    const std::size_t n = Utf8PrefixLength(text, kCapacity - 1);
    std::memmove(text_, text.data(), n);
    text_[n] = '\0';
}

}  // namespace qorn
