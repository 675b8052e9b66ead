#pragma once

#include <cstddef>
#include <cstdint>

namespace qorn {

// Blowfish in CFB64 mode, starting at offset 0 of the IV, with a 16-byte key. The key
// schedule and the working IV are wiped before returning. out may equal in.
void BlowfishCfb64(const std::uint8_t key[16], const std::uint8_t iv[8], const std::uint8_t* in,
                   std::uint8_t* out, std::size_t length, bool encrypt);

// The same, fed in pieces: each piece continues where the last one ended.
class BlowfishCfb64Stream {
public:
    BlowfishCfb64Stream(const std::uint8_t key[16], const std::uint8_t iv[8], bool encrypt);
    ~BlowfishCfb64Stream();
    BlowfishCfb64Stream(const BlowfishCfb64Stream&) = delete;
    BlowfishCfb64Stream& operator=(const BlowfishCfb64Stream&) = delete;
    void Process(const std::uint8_t* in, std::uint8_t* out, std::size_t length);
    // Continues from another IV, at its offset 0.
    void Restart(const std::uint8_t iv[8]);

private:
    alignas(8) unsigned char schedule_[4168];  // BF_KEY, kept opaque here
    unsigned char ivec_[8];
    int num_ = 0;
    bool encrypt_;
};

}  // namespace qorn
