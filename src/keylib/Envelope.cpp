#include "Envelope.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "Base64.h"
#include "Blowfish.h"
#include "EnvelopeFormat.h"
#include "FileIo.h"
#include "Texts.h"

namespace qorn {
namespace {

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

X509Ptr ParseCertificateText(std::string_view certText) {
    const std::vector<std::uint8_t> der = Base64DecodeToBytes(certText.data(), certText.size());
    if (der.empty() || der.size() > LONG_MAX) return nullptr;
    const unsigned char* p = der.data();
    return X509Ptr(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

// The certificate file's text ends at its first zero byte, as a C string would.
std::string_view TextOf(const std::string& contents) {
    return std::string_view(contents.data(), ::strnlen(contents.data(), contents.size()));
}

class SessionKey {
public:
    ~SessionKey() { OPENSSL_cleanse(bytes, sizeof bytes); }
    std::uint8_t bytes[CardDispatch::kDecryptBufferSize] = {};
};

}  // namespace

const char* WrapSessionKey(std::string_view certText, const std::uint8_t key[kSessionKeySize],
                           std::vector<std::uint8_t>& wrapped) {
    const X509Ptr cert = ParseCertificateText(certText);
    if (!cert) return text::kServerCertParse;
    EVP_PKEY* publicKey = X509_get0_pubkey(cert.get());
    if (publicKey == nullptr || EVP_PKEY_get_base_id(publicKey) != EVP_PKEY_RSA)
        return text::kServerCertParse;
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new(publicKey, nullptr));
    std::size_t size = 0;
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_encrypt(ctx.get(), nullptr, &size, key, kSessionKeySize) != 1)
        return text::kRsaEncryptFailed;
    wrapped.resize(size);
    if (EVP_PKEY_encrypt(ctx.get(), wrapped.data(), &size, key, kSessionKeySize) != 1)
        return text::kRsaEncryptFailed;
    wrapped.resize(size);
    return nullptr;
}

const char* VerifyServerSignature(std::string_view certText, const std::uint8_t* signature,
                                  std::size_t signatureLength, const std::uint8_t* data,
                                  std::size_t length) {
    const X509Ptr cert = ParseCertificateText(certText);
    if (!cert) return text::kNotCertificate;
    EVP_PKEY* publicKey = X509_get0_pubkey(cert.get());
    if (publicKey == nullptr) return text::kNoPublicKey;
    if (EVP_PKEY_get_base_id(publicKey) != EVP_PKEY_RSA) return text::kNotRsaKey;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (EVP_Digest(data, length, digest, &digestLength, EVP_sha1(), nullptr) != 1)
        return text::kVerifyFailed;
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new(publicKey, nullptr));
    if (!ctx || EVP_PKEY_verify_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha1()) != 1 ||
        EVP_PKEY_verify(ctx.get(), signature, signatureLength, digest, digestLength) != 1)
        return text::kVerifyFailed;
    return nullptr;
}

int SealEnvelope(const EnvelopeContext& ctx, const char* sourceFile, const char* envelopeFile,
                 const char* serverCertFile) {
    const auto fail = [&](const char* message) {
        ctx.error.Set(message);
        return 1;
    };
    std::string certFile;
    if (ReadSmallFile(serverCertFile, kCertFileLimit, certFile) != ReadStatus::Ok)
        return fail(text::kCannotOpenServerCert);
    const std::string_view certText = TextOf(certFile);

    InputFile source;
    if (!source.Open(sourceFile)) return fail(text::kCannotOpenDataFile);
    const long long size = source.Size();
    if (size <= 0) return fail(text::kSourceEmpty);
    // The card drivers take an int length.
    if (size > INT_MAX - 5) return fail(text::kAllocSign);
    const auto n = static_cast<std::size_t>(size);

    // No zero fill: every byte is read from the file.
    std::unique_ptr<std::uint8_t[]> plain;
    try {
        plain = std::make_unique_for_overwrite<std::uint8_t[]>(n + 4);
    } catch (const std::bad_alloc&) {
        return fail(text::kAllocSign);
    }
    std::memcpy(plain.get(), kEnvelopeMagic, 4);
    if (!source.ReadExactly(plain.get() + 4, n)) return fail(text::kCannotReadDataFile);

    // A fresh random key; the format leaves the choice of key to the sender.
    SessionKey key;
    if (RAND_bytes(key.bytes, kSessionKeySize) != 1) return fail(text::kNoSessionKey);

    // Encipher and encode piece by piece: a piece of whole lines encodes to whole lines, so
    // the pieces join into the text of the whole.
    std::string field2;
    try {
        field2.resize(EncodedSize(n + 4));
        constexpr std::size_t kPiece = 57 * 256;
        std::uint8_t piece[kPiece];
        BlowfishCfb64Stream cipher(key.bytes, ctx.iv.data(), true);
        std::size_t written = 0;
        for (std::size_t at = 0; at < n + 4; at += kPiece) {
            const std::size_t len = std::min(kPiece, n + 4 - at);
            cipher.Process(plain.get() + at, piece, len);
            written += Base64Encode(piece, len, field2.data() + written);
        }
        OPENSSL_cleanse(piece, sizeof piece);
        field2.resize(written);
    } catch (const std::bad_alloc&) {
        ctx.error.Set(text::kAllocSign);
        if (ctx.showError) ctx.showError(text::kAllocSign);
        return 1;
    }

    std::vector<std::uint8_t> wrapped;
    if (const char* failure = WrapSessionKey(certText, key.bytes, wrapped)) return fail(failure);
    OPENSSL_cleanse(key.bytes, sizeof key.bytes);
    std::string field1;
    try {
        field1 = Base64EncodeToString(wrapped.data(), wrapped.size());
    } catch (const std::bad_alloc&) {
        return fail(text::kAllocSign);
    }

    std::uint8_t signature[CardDispatch::kSignatureBufferSize] = {};
    int signatureLength = sizeof signature;
    if (!ctx.card.SignWithKey(plain.get() + 4, static_cast<int>(n), signature, &signatureLength))
        return fail(text::kSignFailed);
    std::string field3;
    try {
        field3 = Base64EncodeToString(signature, static_cast<std::size_t>(signatureLength));
    } catch (const std::bad_alloc&) {
        return fail(text::kAllocSign);
    }

    AtomicFile out;
    if (!out.Create(envelopeFile)) return fail(text::kCannotWriteDataFile);
    const auto prefix = [](const std::string& field) { return std::to_string(field.size()) + ":"; };
    if (!out.Write(prefix(field1)) || !out.Write(field1) || !out.Write(prefix(field2)))
        return fail(text::kCannotWriteDataFile);
    if (!out.Write(field2)) {
        ctx.error.Set(text::kCannotWriteDataFile);
        if (ctx.showError) ctx.showError(text::kCannotWriteDataFileField2);
        return 1;
    }
    if (!out.Write(prefix(field3)) || !out.Write(field3) || !out.Commit())
        return fail(text::kCannotWriteDataFile);
    return 0;
}

int OpenEnvelope(const EnvelopeContext& ctx, const char* envelopeFile, const char* outputFile,
                 const char* serverCertFile) {
    const auto fail = [&](const char* message) {
        ctx.error.Set(message);
        return 1;
    };
    std::string certFile;
    switch (ReadSmallFile(serverCertFile, kCertFileLimit, certFile)) {
        case ReadStatus::Ok: break;
        case ReadStatus::OpenFailed: return fail(text::kCannotOpenServerCert);
        default: return fail(text::kCannotReadServerCert);
    }
    const std::string_view certText = TextOf(certFile);

    InputFile input;
    if (!input.Open(envelopeFile)) return fail(text::kCannotOpenDataFile);
    const long long size = input.Size();
    if (size < 0) return fail(text::kCannotReadDataFile);
    // No zero fill for the big buffers: every byte is written before it is read.
    std::unique_ptr<char[]> envelope;
    const auto length = static_cast<std::size_t>(size);
    try {
        envelope = std::make_unique_for_overwrite<char[]>(length + 1);
    } catch (const std::bad_alloc&) {
        return fail(text::kAllocSign);
    }
    if (!input.ReadExactly(reinterpret_cast<std::uint8_t*>(envelope.get()), length))
        return fail(text::kCannotReadDataFile);

    EnvelopeFields fields;
    if (!SplitEnvelope(std::string_view(envelope.get(), length), fields)) return fail(text::kBadFormat);
    struct Bytes {
        std::unique_ptr<std::uint8_t[]> data;
        std::size_t size = 0;
    };
    std::array<Bytes, 3> decoded;
    try {
        for (std::size_t i = 0; i < 3; ++i) {
            const std::string_view text = fields.field[i];
            decoded[i].data = std::make_unique_for_overwrite<std::uint8_t[]>(DecodedSize(text.size()) + 1);
            decoded[i].size = Base64Decode(text.data(), text.size(), decoded[i].data.get());
        }
    } catch (const std::bad_alloc&) {
        return fail(text::kAllocDecrypt);
    }
    envelope.reset();  // the fields were decoded

    // The card writes at most 17 bytes; the first 16 are the session key.
    SessionKey key;
    int keyLength = CardDispatch::kDecryptBufferSize;
    if (decoded[0].size > INT_MAX ||
        !ctx.card.DecryptKey(decoded[0].data.get(), static_cast<int>(decoded[0].size), key.bytes,
                             &keyLength))
        return 1;  // the card step has set its text (none without a session)

    std::uint8_t* payload = decoded[1].data.get();
    const std::size_t payloadSize = decoded[1].size;
    if (payloadSize < 4) return fail(text::kDecryptFailed);
    BlowfishCfb64(key.bytes, ctx.iv.data(), payload, payload, payloadSize, false);
    OPENSSL_cleanse(key.bytes, sizeof key.bytes);
    if (std::memcmp(payload, kEnvelopeMagic, 4) != 0) return fail(text::kDecryptFailed);

    if (const char* failure = VerifyServerSignature(certText, decoded[2].data.get(), decoded[2].size,
                                                    payload + 4, payloadSize - 4))
        return fail(failure);

    AtomicFile out;
    if (!out.Create(outputFile) || !out.Write(payload + 4, payloadSize - 4) ||
        !out.Commit())
        return fail(text::kCannotWriteOutput);
    return 0;
}

}  // namespace qorn
