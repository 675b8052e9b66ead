#pragma once

#include <cstddef>
#include <string_view>

namespace qorn {

// The library's last failure text: UTF-8, at most 1023 bytes, never cut inside a character.
class ErrorText {
public:
    static constexpr std::size_t kCapacity = 1024;

    void Clear() { text_[0] = '\0'; }
    void Set(std::string_view text);
    const char* c_str() const { return text_; }
    bool empty() const { return text_[0] == '\0'; }

private:
    char text_[kCapacity] = {};
};

// Longest prefix of text that fits in limit bytes without splitting a UTF-8 sequence.
std::size_t Utf8PrefixLength(std::string_view text, std::size_t limit);

}  // namespace qorn
