// The low-level routine works without loading OpenSSL's legacy provider, which a library
// must not do behind its host program's back.
#define OPENSSL_API_COMPAT 10100
#include "keylib/Blowfish.h"

#include <openssl/blowfish.h>
#include <openssl/crypto.h>

#include <climits>

namespace qorn {

// The caller's `iv` is copied, so it stays unchanged. `num` carries the position inside the
// current 8-byte block across chunks, so chunked calls give the same output as a single call.
void BlowfishCfb64(const std::uint8_t key[16], const std::uint8_t iv[8], const std::uint8_t* in,
                   std::uint8_t* out, std::size_t length, bool encrypt) {
    BF_KEY schedule;
    BF_set_key(&schedule, 16, key);
    unsigned char ivec[8];
    for (int i = 0; i < 8; ++i) ivec[i] = iv[i];
    int num = 0;
    // 2^30 stays below the smallest `LONG_MAX`, so the cast never overflows; a 3 GiB input takes
    // three calls.
    constexpr std::size_t kChunk = std::size_t{1} << 30;  // the routine takes a long
    while (length > 0) {
        const std::size_t n = length < kChunk ? length : kChunk;
        BF_cfb64_encrypt(in, out, static_cast<long>(n), &schedule, ivec, &num,
                         encrypt ? BF_ENCRYPT : BF_DECRYPT);
        in += n;
        out += n;
        length -= n;
    }
    OPENSSL_cleanse(&schedule, sizeof schedule);
    OPENSSL_cleanse(ivec, sizeof ivec);
}

// Guards the opaque `schedule_` buffer in the header: if `BF_KEY` were larger, the casts below
// would write past it.
static_assert(sizeof(BF_KEY) <= 4168, "BF_KEY does not fit");

BlowfishCfb64Stream::BlowfishCfb64Stream(const std::uint8_t key[16], const std::uint8_t iv[8],
                                         bool encrypt)
    : encrypt_(encrypt) {
    BF_set_key(reinterpret_cast<BF_KEY*>(schedule_), 16, key);
    for (int i = 0; i < 8; ++i) ivec_[i] = iv[i];
}

// Both the key schedule and the working IV are wiped, as the one-shot function does.
BlowfishCfb64Stream::~BlowfishCfb64Stream() {
    OPENSSL_cleanse(schedule_, sizeof schedule_);
    OPENSSL_cleanse(ivec_, sizeof ivec_);
}

void BlowfishCfb64Stream::Restart(const std::uint8_t iv[8]) {
    for (int i = 0; i < 8; ++i) ivec_[i] = iv[i];
    // Resetting `num_` makes the next byte start a fresh block of the new IV.
    num_ = 0;
}

// `ivec_` and `num_` persist between calls, so processing 5 bytes and then 3 gives the same output
// as processing all 8 at once.
void BlowfishCfb64Stream::Process(const std::uint8_t* in, std::uint8_t* out, std::size_t length) {
    constexpr std::size_t kChunk = std::size_t{1} << 30;
    while (length > 0) {
        const std::size_t n = length < kChunk ? length : kChunk;
        BF_cfb64_encrypt(in, out, static_cast<long>(n), reinterpret_cast<BF_KEY*>(schedule_), ivec_,
                         &num_, encrypt_ ? BF_ENCRYPT : BF_DECRYPT);
        in += n;
        out += n;
        length -= n;
    }
}

}  // namespace qorn
