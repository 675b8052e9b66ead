#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qorn::test {

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;

PkeyPtr MakeRsaKey(int bits);
PkeyPtr MakeEcKey();
// A certificate for subjectKey's public key, signed by signerKey.
X509Ptr MakeCertificate(EVP_PKEY* subjectKey, EVP_PKEY* signerKey, const std::string& name);
std::string CertDer(X509* cert);
std::string KeyPem(EVP_PKEY* key);
// A bare RSA public key with a modulus of about bits bits (too small for real use).
PkeyPtr MakeTinyRsaPublicKey(int bits);

// Bare Base64 the way a server writes a certificate file: OpenSSL's encoder, 64 per line.
std::string CertFileText(const std::string& der);

// Base64 as the envelope writes it, by OpenSSL's block encoder: CR LF after every full line
// of 76 characters, none after the tail.
std::string EnvelopeBase64(const std::string& bytes);
// Decodes that text (line breaks dropped); nothing when it is not Base64.
std::optional<std::string> PlainBase64Decode(std::string text);

// A peer that speaks the envelope format with nothing but plain OpenSSL calls.
struct Peer {
    std::array<std::uint8_t, 8> iv;
    std::string Seal(const std::string& payload, X509* recipient, EVP_PKEY* signer) const;
    // The three field texts (Base64 with line breaks), before they are joined.
    std::array<std::string, 3> SealFields(const std::string& payload, X509* recipient,
                                          EVP_PKEY* signer) const;
    static std::string Join(const std::array<std::string, 3>& fields);
    // The payload, or nothing when any step fails.
    std::optional<std::string> Open(const std::string& envelope, EVP_PKEY* recipient,
                                    X509* signer) const;
};

}  // namespace qorn::test
