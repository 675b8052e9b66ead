#pragma once
// A SoftHSM2 token made for one test: its own token folder (SOFTHSM2_CONF
// points there while the object lives), an RSA key and a self-signed
// certificate written through PKCS#11.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <string>

namespace pwmt::test {

inline constexpr char kSoftHsmModule[] = "/usr/lib/softhsm/libsofthsm2.so";

class SoftHsmToken {
public:
    struct Options {
        std::string Label = "PWMT测试证书";
        std::string UserPin = "123456";
        std::string CommonName = "测试单位";
        bool WithKey = true;     // false: only the certificate
        bool Initialise = true;  // false: no token at all
    };
    SoftHsmToken();
    explicit SoftHsmToken(Options options);
    ~SoftHsmToken();
    SoftHsmToken(const SoftHsmToken&) = delete;
    SoftHsmToken& operator=(const SoftHsmToken&) = delete;

    const Options& Settings() const { return options_; }
    const std::string& CertDer() const { return certDer_; }
    EVP_PKEY* PublicKey() const { return key_; }
    // Base64 of the DER certificate, as the control gives it.
    std::string CertBase64() const;
    const std::filesystem::path& Folder() const { return folder_; }

    static bool Available();

private:
    void Create();
    Options options_;
    std::filesystem::path folder_;
    std::string oldConf_;
    bool hadConf_ = false;
    EVP_PKEY* key_ = nullptr;
    std::string certDer_;
};

// Verifies a Base64 RSA-SHA256 signature of the GBK bytes of a UTF-8 text
// against a Base64 DER certificate, with nothing but OpenSSL.
bool VerifyGbkSignature(const std::string& certBase64, const std::string& text,
                        const std::string& signatureBase64);

}  // namespace pwmt::test
