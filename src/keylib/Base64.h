#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qorn {

// Buffer size the encoder needs for n bytes, without a terminating zero.
std::size_t EncodedSize(std::size_t n);
// The exact length of the text the encoder writes for n bytes (EncodedSize may be 2 more).
std::size_t EncodedLength(std::size_t n);
// Buffer size the decoder needs for n characters.
std::size_t DecodedSize(std::size_t n);

// Standard alphabet, CR LF after every full line of 76 characters; the one- or two-byte
// tail is never followed by a line break. Writes no terminating zero.
std::size_t Base64Encode(const std::uint8_t* data, std::size_t length, char* output);
// Lenient: every byte outside the alphabet ("=" included) is skipped; a single left-over
// character at the end is dropped.
std::size_t Base64Decode(const char* text, std::size_t length, std::uint8_t* output);

std::string Base64EncodeToString(const std::uint8_t* data, std::size_t length);
std::vector<std::uint8_t> Base64DecodeToBytes(const char* text, std::size_t length);

}  // namespace qorn
