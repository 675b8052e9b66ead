/*
 * Test-side crypto: it makes RSA and EC keys and certificates, renders DER, PEM and two Base64
 * layouts, and speaks the envelope format as an independent peer. Seal draws a fresh 16-byte key
 * and enciphers "qorn" plus the payload under Blowfish CFB with the peer's iv. It then wraps the
 * key with the recipient's RSA key under PKCS#1 v1.5 padding, signs the bare payload with SHA-1,
 * and joins the three Base64 fields as length:text. Open undoes each step in turn and returns
 * nothing at the first failure. Blowfish comes from a separately built library context; all other
 * calls use OpenSSL's default one.
 */
#include "keylib/Pki.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <stdexcept>

namespace qorn::test {
namespace {

// Turns a failed step into std::runtime_error carrying the step's name, so a test fails with that
// text.
void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(what);
}

// Blowfish lives in OpenSSL's legacy provider: load it into a context of our own.
OSSL_LIB_CTX* LegacyContext() {
    // Built once on first use by a thread-safe static initializer and never freed. Loading any
    // provider into a new context stops the default one from loading implicitly, so "default" is
    // loaded as well.
    static OSSL_LIB_CTX* ctx = [] {
        OSSL_LIB_CTX* c = OSSL_LIB_CTX_new();
        Check(OSSL_PROVIDER_load(c, "legacy") != nullptr, "legacy provider");
        Check(OSSL_PROVIDER_load(c, "default") != nullptr, "default provider");
        return c;
    }();
    return ctx;
}

// Runs the whole input in one pass. CFB is a stream mode, so output length equals input length,
// and the final resize trims the 16 spare bytes.
std::string BlowfishCfb(const std::string& in, const std::uint8_t key[16],
                        const std::array<std::uint8_t, 8>& iv, bool encrypt) {
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(LegacyContext(), "BF-CFB", nullptr);
    Check(cipher != nullptr, "BF-CFB");
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::string out(in.size() + 16, '\0');
    int n1 = 0, n2 = 0;
    Check(EVP_CipherInit_ex2(ctx, cipher, key, iv.data(), encrypt ? 1 : 0, nullptr) == 1, "init");
    // Blowfish accepts several key lengths; this confirms the context uses all 16 bytes passed in.
    Check(EVP_CIPHER_CTX_get_key_length(ctx) == 16, "key length");
    Check(EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n1,
                           reinterpret_cast<const unsigned char*>(in.data()),
                           static_cast<int>(in.size())) == 1,
          "update");
    Check(EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n1, &n2) == 1,
          "final");
    out.resize(static_cast<std::size_t>(n1 + n2));
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    return out;
}

}  // namespace

// Encodes in one block, then breaks only the part covering whole 3-byte groups into 76-character
// lines, each followed by CR LF. Any padded tail is appended without a break. Example: 58 bytes
// give 80 characters and full is 76, so the result is 76 characters, CR LF, then the 4-character
// padded tail. 57 bytes give exactly 76 characters, which end with CR LF.
std::string EnvelopeBase64(const std::string& bytes) {
    // Four characters per started 3-byte group, plus room for the NUL that EVP_EncodeBlock writes.
    std::string plain(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(plain.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    plain.resize(static_cast<std::size_t>(n));
    const std::size_t full = bytes.size() / 3 * 4;
    std::string out;
    for (std::size_t i = 0; i < full; i += 76) {
        const std::size_t len = std::min<std::size_t>(76, full - i);
        out += plain.substr(i, len);
        if (len == 76) out += "\r\n";
    }
    out += plain.substr(full);
    return out;
}

// Line breaks are removed before the length check because the block decoder takes only whole
// 4-character groups. It yields 3 bytes per group even where '=' pads, so the padding count is
// subtracted. Example: "QQ==" decodes to 3 bytes, pad is 2, leaving 1. Empty text gives an empty
// string.
std::optional<std::string> PlainBase64Decode(std::string text) {
    std::erase(text, '\r');
    std::erase(text, '\n');
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out(text.size() / 4 * 3 + 1, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    std::size_t pad = 0;
    if (!text.empty() && text.back() == '=') ++pad;
    if (text.size() > 1 && text[text.size() - 2] == '=') ++pad;
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}

PkeyPtr MakeRsaKey(int bits) {
    PkeyPtr key(EVP_RSA_gen(static_cast<unsigned>(bits)));
    Check(key != nullptr, "RSA key");
    return key;
}

PkeyPtr MakeEcKey() {
    PkeyPtr key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "EC key");
    return key;
}

// Version value 2 means X.509 v3. The serial is fixed and validity runs from now for 365 days,
// signed with SHA-256. The issuer name is set to the subject name even when signerKey differs from
// subjectKey.
X509Ptr MakeCertificate(EVP_PKEY* subjectKey, EVP_PKEY* signerKey, const std::string& name) {
    X509Ptr cert(X509_new());
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 4711);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600L * 24 * 365);
    X509_NAME* subject = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
    X509_set_issuer_name(cert.get(), subject);
    Check(X509_set_pubkey(cert.get(), subjectKey) == 1, "set pubkey");
    Check(X509_sign(cert.get(), signerKey, EVP_sha256()) > 0, "sign cert");
    return cert;
}

// Given a null pointer, i2d_X509 allocates the DER buffer itself; it is copied and then released
// with OPENSSL_free.
std::string CertDer(X509* cert) {
    unsigned char* der = nullptr;
    const int n = i2d_X509(cert, &der);
    Check(n > 0, "i2d");
    std::string out(reinterpret_cast<char*>(der), static_cast<std::size_t>(n));
    OPENSSL_free(der);
    return out;
}

// The PEM is unencrypted (no cipher, no passphrase). The memory BIO's data is copied before
// BIO_free releases it.
std::string KeyPem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    Check(PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "pem");
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    std::string out(data, static_cast<std::size_t>(n));
    BIO_free(bio);
    return out;
}

// Two primes of bits/2 bits each give a modulus of about bits bits; for example, 64 gives two
// 32-bit primes whose product has 63 or 64 bits. Only n and e are imported, so the key is
// public-only.
PkeyPtr MakeTinyRsaPublicKey(int bits) {
    BIGNUM* p = BN_new();
    BIGNUM* q = BN_new();
    BIGNUM* n = BN_new();
    BIGNUM* e = BN_new();
    BN_CTX* bn = BN_CTX_new();
    Check(BN_generate_prime_ex(p, bits / 2, 0, nullptr, nullptr, nullptr) == 1 &&
              BN_generate_prime_ex(q, bits / 2, 0, nullptr, nullptr, nullptr) == 1 &&
              BN_mul(n, p, q, bn) == 1 && BN_set_word(e, 65537) == 1,
          "tiny primes");
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n);
    OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e);
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY* key = nullptr;
    Check(EVP_PKEY_fromdata_init(ctx) == 1 &&
              EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params) == 1,
          "tiny key");
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
    BN_CTX_free(bn);
    BN_free(p);
    BN_free(q);
    BN_free(n);
    BN_free(e);
    return PkeyPtr(key);
}

// Uses the same encoder as EnvelopeBase64, but each 64-character piece, the last one included,
// ends with a single LF. Example: 100 characters give 64 plus LF, then 36 plus LF.
std::string CertFileText(const std::string& der) {
    std::string plain(4 * ((der.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(plain.data()),
                                  reinterpret_cast<const unsigned char*>(der.data()),
                                  static_cast<int>(der.size()));
    plain.resize(static_cast<std::size_t>(n));
    std::string out;
    for (std::size_t i = 0; i < plain.size(); i += 64) out += plain.substr(i, 64) + "\n";
    return out;
}

// SealFields is separate so fields can be changed before Join.
std::string Peer::Seal(const std::string& payload, X509* recipient, EVP_PKEY* signer) const {
    return Join(SealFields(payload, recipient, signer));
}

// Each field becomes its decimal length, a colon and its text, with nothing between fields:
// {"ab","c","de"} gives "2:ab1:c2:de", the form Open parses.
std::string Peer::Join(const std::array<std::string, 3>& fields) {
    std::string envelope;
    for (const auto& text : fields) envelope += std::to_string(text.size()) + ":" + text;
    return envelope;
}

std::array<std::string, 3> Peer::SealFields(const std::string& payload, X509* recipient,
                                            EVP_PKEY* signer) const {
    std::uint8_t key[16];
    Check(RAND_bytes(key, sizeof key) == 1, "rand");
    // The four-byte "qorn" prefix is enciphered with the payload; Open checks it after
    // deciphering.
    const std::string cipher = BlowfishCfb("qorn" + payload, key, iv, true);

    // The first encrypt call, with a null output, only reports the wrapped size; the second fills
    // a buffer of that size.
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(X509_get0_pubkey(recipient), nullptr);
    std::size_t wrappedLength = 0;
    Check(EVP_PKEY_encrypt_init(ctx) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
              EVP_PKEY_encrypt(ctx, nullptr, &wrappedLength, key, sizeof key) == 1,
          "wrap size");
    std::string wrapped(wrappedLength, '\0');
    Check(EVP_PKEY_encrypt(ctx, reinterpret_cast<unsigned char*>(wrapped.data()), &wrappedLength,
                           key, sizeof key) == 1,
          "wrap");
    wrapped.resize(wrappedLength);
    EVP_PKEY_CTX_free(ctx);

    EVP_MD_CTX* md = EVP_MD_CTX_new();
    std::size_t signatureLength = 0;
    // The signature covers the payload without the prefix, so Open verifies what it returns. The
    // same two-call pattern sizes the buffer, then fills it.
    Check(EVP_DigestSignInit(md, nullptr, EVP_sha1(), nullptr, signer) == 1 &&
              EVP_DigestSign(md, nullptr, &signatureLength,
                             reinterpret_cast<const unsigned char*>(payload.data()),
                             payload.size()) == 1,
          "sign size");
    std::string signature(signatureLength, '\0');
    Check(
        EVP_DigestSign(md, reinterpret_cast<unsigned char*>(signature.data()), &signatureLength,
                       reinterpret_cast<const unsigned char*>(payload.data()), payload.size()) == 1,
        "sign");
    signature.resize(signatureLength);
    EVP_MD_CTX_free(md);

    // Order is wrapped key, ciphertext, signature, which is the order Open reads them.
    return {EnvelopeBase64(wrapped), EnvelopeBase64(cipher), EnvelopeBase64(signature)};
}

std::optional<std::string> Peer::Open(const std::string& envelope, EVP_PKEY* recipient,
                                      X509* signer) const {
    std::string fields[3];
    std::size_t pos = 0;
    for (auto& field : fields) {
        // Each field is a decimal length up to the next colon, then exactly that many characters.
        // std::stoul throws on a length that does not start with a number rather than returning
        // nothing.
        const std::size_t colon = envelope.find(':', pos);
        if (colon == std::string::npos) return std::nullopt;
        const std::size_t length = std::stoul(envelope.substr(pos, colon - pos));
        if (colon + 1 + length > envelope.size()) return std::nullopt;
        field = envelope.substr(colon + 1, length);
        pos = colon + 1 + length;
    }
    if (pos != envelope.size()) return std::nullopt;  // nothing may follow field 3
    const auto wrapped = PlainBase64Decode(fields[0]);
    const auto cipher = PlainBase64Decode(fields[1]);
    const auto signature = PlainBase64Decode(fields[2]);
    if (!wrapped || !cipher || !signature) return std::nullopt;

    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(recipient, nullptr);
    // The buffer is sized to the RSA modulus, the most a PKCS#1 decryption can yield. keyLength
    // comes back as the real length, and anything but the 16 bytes Seal wraps is refused.
    std::string key(EVP_PKEY_get_size(recipient), '\0');
    std::size_t keyLength = key.size();
    const bool unwrapped =
        EVP_PKEY_decrypt_init(ctx) == 1 &&
        EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
        EVP_PKEY_decrypt(ctx, reinterpret_cast<unsigned char*>(key.data()), &keyLength,
                         reinterpret_cast<const unsigned char*>(wrapped->data()),
                         wrapped->size()) == 1;
    EVP_PKEY_CTX_free(ctx);
    if (!unwrapped || keyLength != 16) return std::nullopt;
    const std::string plain =
        BlowfishCfb(*cipher, reinterpret_cast<const std::uint8_t*>(key.data()), iv, false);
    // A deciphered text shorter than four bytes compares unequal too, so it is rejected as well.
    if (plain.compare(0, 4, "qorn") != 0) return std::nullopt;
    const std::string payload = plain.substr(4);

    EVP_MD_CTX* md = EVP_MD_CTX_new();
    // Verifies with the signer certificate's public key over the payload without the prefix,
    // matching SealFields.
    const bool verified =
        EVP_DigestVerifyInit(md, nullptr, EVP_sha1(), nullptr, X509_get0_pubkey(signer)) == 1 &&
        EVP_DigestVerify(md, reinterpret_cast<const unsigned char*>(signature->data()),
                         signature->size(), reinterpret_cast<const unsigned char*>(payload.data()),
                         payload.size()) == 1;
    EVP_MD_CTX_free(md);
    if (!verified) return std::nullopt;
    return payload;
}

}  // namespace qorn::test
