#include "keylib/Envelope.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "keylib/Base64.h"
#include "keylib/Blowfish.h"
#include "keylib/EnvelopeFormat.h"
#include "keylib/FileIo.h"
#include "keylib/Texts.h"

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

// Payload bytes worked on at a time: whole Base64 lines (57 bytes each), small enough to
// stay in the cache between the steps.
constexpr std::size_t kPiece = 57 * 4096;

// Runs a task beside the calling thread (on it when no thread can be started), so that the
// cipher's work overlaps the rest; on the way out the task is told to stop and waited for.
class Helper {
public:
    Helper(const std::function<void()>& task, std::atomic<bool>& stop) : stop_(stop) {
        try {
            thread_ = std::thread(std::cref(task));
        } catch (const std::system_error&) {
            inline_ = true;
        }
    }
    ~Helper() {
        stop_.store(true, std::memory_order_relaxed);
        if (thread_.joinable()) thread_.join();
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;
    // The task could not be started beside this thread: the caller runs it when it can.
    bool Inline() const { return inline_; }

private:
    std::atomic<bool>& stop_;
    std::thread thread_;
    bool inline_ = false;
};

// SHA-1 fed in pieces; a failing step shows as an empty digest.
class Sha1 {
public:
    Sha1() : ctx_(EVP_MD_CTX_new()) {
        ok_ = ctx_ != nullptr && EVP_DigestInit_ex(ctx_, EVP_sha1(), nullptr) == 1;
    }
    ~Sha1() { EVP_MD_CTX_free(ctx_); }
    Sha1(const Sha1&) = delete;
    Sha1& operator=(const Sha1&) = delete;
    void Update(const std::uint8_t* data, std::size_t length) {
        ok_ = ok_ && EVP_DigestUpdate(ctx_, data, length) == 1;
    }
    // The digest, or 0 bytes after a failure.
    unsigned int Final(unsigned char digest[EVP_MAX_MD_SIZE]) {
        unsigned int length = 0;
        if (!ok_ || EVP_DigestFinal_ex(ctx_, digest, &length) != 1) length = 0;
        ok_ = false;
        return length;
    }

private:
    EVP_MD_CTX* ctx_;
    bool ok_ = false;
};

// SHA-1 with RSA (PKCS#1 v1.5) against the certificate, the data already hashed; the
// certificate's failures come before a failed digest's, as when hashing came last.
const char* VerifyDigest(std::string_view certText, const std::uint8_t* signature,
                         std::size_t signatureLength, Sha1& hash) {
    const X509Ptr cert = ParseCertificateText(certText);
    if (!cert) return text::kNotCertificate;
    EVP_PKEY* publicKey = X509_get0_pubkey(cert.get());
    if (publicKey == nullptr) return text::kNoPublicKey;
    if (EVP_PKEY_get_base_id(publicKey) != EVP_PKEY_RSA) return text::kNotRsaKey;
    unsigned char digest[EVP_MAX_MD_SIZE];
    const unsigned int digestLength = hash.Final(digest);
    if (digestLength == 0) return text::kVerifyFailed;
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new(publicKey, nullptr));
    if (!ctx || EVP_PKEY_verify_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha1()) != 1 ||
        EVP_PKEY_verify(ctx.get(), signature, signatureLength, digest, digestLength) != 1)
        return text::kVerifyFailed;
    return nullptr;
}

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
    Sha1 digest;
    digest.Update(data, length);
    return VerifyDigest(certText, signature, signatureLength, digest);
}

int SealEnvelope(const EnvelopeContext& ctx, const char* sourceFile, const char* envelopeFile,
                 const char* serverCertFile) {
    const auto fail = [&](const char* message) {
        ctx.error.Set(message);
        return 1;
    };
    const auto failWithBox = [&](const char* message, const char* boxText) {
        ctx.error.Set(message);
        if (ctx.showError) ctx.showError(boxText);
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

    // The payload behind the magic, whole: the card signs it in one call. Once signed it is
    // enciphered in place a piece at a time, each piece just before it is encoded and
    // written, so the cipher text never exists whole and the Base64 text only a piece of it.
    // No zero fill: every byte is written before it is read.
    std::unique_ptr<std::uint8_t[]> plain;
    std::unique_ptr<char[]> encoded;
    try {
        plain = std::make_unique_for_overwrite<std::uint8_t[]>(n + 4);
    } catch (const std::bad_alloc&) {
        return fail(text::kAllocSign);
    }
    try {
        encoded = std::make_unique_for_overwrite<char[]>(EncodedSize(std::min(kPiece, n + 4)));
    } catch (const std::bad_alloc&) {
        // Told after the reading, where the encoding stands.
    }
    std::memcpy(plain.get(), kEnvelopeMagic, 4);
    if (!source.ReadExactly(plain.get() + 4, n)) return fail(text::kCannotReadDataFile);

    // A fresh random key; the format leaves the choice of key to the sender.
    SessionKey key;
    if (RAND_bytes(key.bytes, kSessionKeySize) != 1) return fail(text::kNoSessionKey);
    BlowfishCfb64Stream cipher(key.bytes, ctx.iv.data(), true);
    if (!encoded) return failWithBox(text::kAllocSign, text::kAllocSign);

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
        // A driver's wrong answer has been told already; any other failure is the step's.
        return ctx.error.empty() ? fail(text::kSignFailed) : 1;
    std::string field3;
    try {
        field3 = Base64EncodeToString(signature, static_cast<std::size_t>(signatureLength));
    } catch (const std::bad_alloc&) {
        return fail(text::kAllocSign);
    }

    AtomicFile out;
    if (!out.Create(envelopeFile)) return fail(text::kCannotWriteDataFile);
    const auto prefix = [](std::size_t length) { return std::to_string(length) + ":"; };
    if (!out.Write(prefix(field1.size())) || !out.Write(field1) ||
        !out.Write(prefix(EncodedLength(n + 4))))
        return fail(text::kCannotWriteDataFile);
    // A piece of whole lines encodes to whole lines, so the pieces join into the text of the
    // whole; each piece is encoded while its cipher text is still in the cache.
    for (std::size_t at = 0; at < n + 4; at += kPiece) {
        const std::size_t len = std::min(kPiece, n + 4 - at);
        cipher.Process(plain.get() + at, plain.get() + at, len);
        const std::size_t textLength = Base64Encode(plain.get() + at, len, encoded.get());
        if (!out.Write(std::string_view(encoded.get(), textLength)))
            return failWithBox(text::kCannotWriteDataFile, text::kCannotWriteDataFileField2);
    }
    if (!out.Write(prefix(field3.size())) || !out.Write(field3))
        return fail(text::kCannotWriteDataFile);
    // Blocks handed to the disk now are not allocated and flushed by the file system when
    // the rename replaces an older file.
    out.StartWriteback();
    if (!out.Commit()) return fail(text::kCannotWriteDataFile);
    return 0;
}

int OpenEnvelopeText(char* envelope, std::size_t length, std::string_view certText,
                     const std::array<std::uint8_t, 8>& iv, const KeyUnwrap& unwrap,
                     ErrorText& error, std::string_view& plain) {
    const auto fail = [&](const char* message) {
        error.Set(message);
        return 1;
    };
    EnvelopeFields fields;
    if (!SplitEnvelope(std::string_view(envelope, length), fields)) return fail(text::kBadFormat);
    struct Bytes {
        std::unique_ptr<std::uint8_t[]> data;
        std::size_t size = 0;
    };
    std::array<Bytes, 3> decoded;
    try {
        for (std::size_t i : {0, 2}) {
            const std::string_view text = fields.field[i];
            decoded[i].data =
                std::make_unique_for_overwrite<std::uint8_t[]>(DecodedSize(text.size()) + 1);
            decoded[i].size = Base64Decode(text.data(), text.size(), decoded[i].data.get());
        }
    } catch (const std::bad_alloc&) {
        return fail(text::kAllocDecrypt);
    }
    // The payload is decoded where its text was: the decoder never writes ahead of what it
    // has read, and this saves a second buffer of the payload's size.
    const std::string_view payloadText = fields.field[1];
    auto* payload = reinterpret_cast<std::uint8_t*>(envelope) + (payloadText.data() - envelope);
    const std::size_t payloadSize = Base64Decode(payloadText.data(), payloadText.size(), payload);

    // The card writes at most 17 bytes; the first 16 are the session key.
    SessionKey key;
    int keyLength = CardDispatch::kDecryptBufferSize;
    if (decoded[0].size > INT_MAX) return fail(text::kPrivateDecryptFailed);
    if (!unwrap(decoded[0].data.get(), static_cast<int>(decoded[0].size), key.bytes, &keyLength))
        return 1;  // the card step has set its text
    // Fewer than 16 bytes leave part of the key unwritten: no key of ours.
    if (keyLength < static_cast<int>(kSessionKeySize)) return fail(text::kPrivateDecryptFailed);

    if (payloadSize < 4) return fail(text::kDecryptFailed);
    // CFB deciphers each block from the cipher text alone, so the pieces can be deciphered in
    // any order, on two threads, each from the cipher block before it (kept here, since the
    // pieces are deciphered in place). This thread hashes them in order.
    const std::size_t pieces = (payloadSize + kPiece - 1) / kPiece;
    const auto pieceLength = [&](std::size_t k) {
        return std::min(kPiece, payloadSize - k * kPiece);
    };
    std::vector<std::array<std::uint8_t, 8>> ivs;
    std::vector<std::atomic<bool>> done;
    try {
        ivs.resize(pieces);
        done = std::vector<std::atomic<bool>>(pieces);
    } catch (const std::bad_alloc&) {
        return fail(text::kAllocDecrypt);
    }
    for (std::size_t k = 1; k < pieces; ++k)
        std::memcpy(ivs[k].data(), payload + k * kPiece - 8, 8);
    BlowfishCfb64Stream front(key.bytes, iv.data(), false);
    BlowfishCfb64Stream back(key.bytes, iv.data(), false);
    OPENSSL_cleanse(key.bytes, sizeof key.bytes);
    const auto decipher = [&](BlowfishCfb64Stream& cipher, std::size_t k) {
        if (k > 0) cipher.Restart(ivs[k].data());
        cipher.Process(payload + k * kPiece, payload + k * kPiece, pieceLength(k));
        done[k].store(true, std::memory_order_release);
        done[k].notify_all();
    };
    decipher(front, 0);
    if (std::memcmp(payload, kEnvelopeMagic, 4) != 0) return fail(text::kDecryptFailed);
    std::atomic<std::size_t> next{1};  // the next piece nobody has taken
    std::atomic<bool> stop{false};
    const std::function<void()> help = [&] {
        while (!stop.load(std::memory_order_relaxed)) {
            const std::size_t k = next.fetch_add(1);
            if (k >= pieces) return;
            decipher(back, k);
        }
    };
    std::optional<Helper> helper;
    if (pieces > 1 && helper.emplace(help, stop).Inline()) help();
    Sha1 digest;
    digest.Update(payload + 4, pieceLength(0) - 4);
    for (std::size_t k = 1; k < pieces; ++k) {
        // Take pieces of our own until piece k is ready; wait only when none are left.
        while (!done[k].load(std::memory_order_acquire)) {
            const std::size_t mine = next.fetch_add(1);
            if (mine < pieces)
                decipher(front, mine);
            else
                done[k].wait(false, std::memory_order_acquire);
        }
        digest.Update(payload + k * kPiece, pieceLength(k));
    }

    if (const char* failure =
            VerifyDigest(certText, decoded[2].data.get(), decoded[2].size, digest))
        return fail(failure);

    plain = std::string_view(reinterpret_cast<const char*>(payload) + 4, payloadSize - 4);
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
    // No zero fill for the big buffer: every byte is written before it is read.
    std::unique_ptr<char[]> envelope;
    const auto length = static_cast<std::size_t>(size);
    try {
        envelope = std::make_unique_for_overwrite<char[]>(length + 1);
    } catch (const std::bad_alloc&) {
        return fail(text::kAllocSign);
    }
    if (!input.ReadExactly(reinterpret_cast<std::uint8_t*>(envelope.get()), length))
        return fail(text::kCannotReadDataFile);

    std::string_view plain;
    const KeyUnwrap unwrap = [&](const std::uint8_t* in, int inLength, std::uint8_t* out,
                                 int* outLength) {
        // Without a key session the card step would fail without a word.
        if (!ctx.card.IsOpen()) {
            ctx.error.Set(text::kPrivateDecryptFailed);
            return false;
        }
        return ctx.card.DecryptKey(in, inLength, out, outLength);
    };
    if (OpenEnvelopeText(envelope.get(), length, certText, ctx.iv, unwrap, ctx.error, plain) != 0)
        return 1;

    AtomicFile out;
    if (!out.Create(outputFile)) return fail(text::kCannotWriteOutput);
    // Handed to the disk as it is written: cheaper than the rename's flush of the whole file.
    for (std::size_t at = 0; at < plain.size(); at += 4 * kPiece) {
        if (!out.Write(plain.substr(at, 4 * kPiece))) return fail(text::kCannotWriteOutput);
        out.StartWriteback();
    }
    if (!out.Commit()) return fail(text::kCannotWriteOutput);
    return 0;
}

}  // namespace qorn
