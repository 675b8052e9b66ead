#pragma once

#include <cstddef>
#include <cstdint>

namespace qorn {

// Blowfish in CFB64 mode, starting at offset 0 of the IV, with a 16-byte key. The key
// schedule and the working IV are wiped before returning. out may equal in.
void BlowfishCfb64(const std::uint8_t key[16], const std::uint8_t iv[8], const std::uint8_t* in,
                   std::uint8_t* out, std::size_t length, bool encrypt);

}  // namespace qorn
