// Opening an envelope past the field splitter, on any bytes: the Base64
// fields, the card's key unwrap, the in-place decoding and the deciphering in
// pieces, the magic and the server's signature. The card is a stand-in that
// hands out the first 16 bytes of field 1 as the session key, so the fuzzer
// reaches the cipher. What success means is checked against a model of our
// own (a plain Base64 decoder, OpenSSL's Blowfish and signature check): the
// reader opens exactly the envelopes the model opens, to the same bytes, and
// every failure leaves a text unless the card's step failed.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "EnvelopeServerCert.h"
#include "keylib/Envelope.h"
#include "keylib/EnvelopeFormat.h"
#include "keylib/ErrorText.h"

namespace {

constexpr std::array<std::uint8_t, 8> kIv = {0x71, 0x6F, 0x72, 0x6E, 0x73, 0x7A, 0x78, 0x66};

// Lenient Base64: characters outside the alphabet skipped, a lone last one dropped.
std::string Decode64(std::string_view text) {
    static const std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        const size_t v = kAlphabet.find(c);
        if (v == std::string_view::npos || c == '\0') continue;
        bits = bits << 6 | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

EVP_PKEY* ServerKey() {
    static EVP_PKEY* key = [] {
        const std::string der = Decode64(kEnvelopeServerCert);
        const auto* p = reinterpret_cast<const unsigned char*>(der.data());
        X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
        if (!cert) std::abort();
        EVP_PKEY* k = X509_get_pubkey(cert);
        X509_free(cert);
        if (!k) std::abort();
        return k;
    }();
    return key;
}

bool SignedByServer(std::string_view data, std::string_view signature) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha1(), nullptr, ServerKey()) == 1 &&
           EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(), reinterpret_cast<const unsigned char*>(data.data()),
                            data.size()) == 1;
}

// The payload the model opens, or nothing.
std::optional<std::string> ModelOpen(std::string_view input, bool& unwrapFails) {
    unwrapFails = false;
    qorn::EnvelopeFields fields;
    if (!qorn::SplitEnvelope(input, fields)) return std::nullopt;
    const std::string wrapped = Decode64(fields.field[0]);
    std::string cipher = Decode64(fields.field[1]);
    const std::string signature = Decode64(fields.field[2]);
    if (wrapped.size() < 16) {
        unwrapFails = true;
        return std::nullopt;
    }
    if (cipher.size() < 4) return std::nullopt;
    BF_KEY key;
    BF_set_key(&key, 16, reinterpret_cast<const unsigned char*>(wrapped.data()));
    std::array<unsigned char, 8> iv = kIv;
    int num = 0;
    std::string plain(cipher.size(), '\0');
    BF_cfb64_encrypt(reinterpret_cast<const unsigned char*>(cipher.data()),
                     reinterpret_cast<unsigned char*>(plain.data()),
                     static_cast<long>(cipher.size()), &key, iv.data(), &num, BF_DECRYPT);
    if (plain.compare(0, 4, "qorn") != 0) return std::nullopt;
    plain.erase(0, 4);
    if (!SignedByServer(plain, signature)) return std::nullopt;
    return plain;
}

// The stand-in card: the key is the first 16 bytes of what it is given.
bool Unwrap(const std::uint8_t* input, int length, std::uint8_t* output, int* outputLength) {
    if (length < 16 || *outputLength < 16) return false;
    std::memcpy(output, input, 16);
    *outputLength = 16;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ServerKey();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    bool unwrapFails = false;
    const std::optional<std::string> expected = ModelOpen(input, unwrapFails);

    // A buffer of the input's own size, so any read or write past it is caught.
    std::unique_ptr<char[]> buffer(new char[size + 1]);
    std::memcpy(buffer.get(), data, size);
    qorn::ErrorText error;
    std::string_view plain;
    const int rc =
        qorn::OpenEnvelopeText(buffer.get(), size, kEnvelopeServerCert, kIv, &Unwrap, error, plain);
    if (rc == 0) {
        if (!expected || plain != *expected) std::abort();
        if (plain.data() < buffer.get() || plain.data() + plain.size() > buffer.get() + size)
            std::abort();
        if (!error.empty()) std::abort();
    } else {
        if (rc != 1 || expected) std::abort();
        if (error.empty() && !unwrapFails) std::abort();
    }
    return 0;
}
