/*
 * Builds a throwaway SoftHSM2 token for one test and checks signatures made with it. The
 * constructor points SOFTHSM2_CONF at a fresh folder. Create then makes an RSA key and a
 * self-signed certificate in memory and, unless told not to, loads the SoftHSM module, initialises
 * the first slot, sets the user PIN and stores the key and the certificate under one shared ID.
 * The destructor restores the earlier SOFTHSM2_CONF and removes the folder. VerifyGbkSignature
 * checks a signature with OpenSSL alone, against the certificate the token holds.
 */
#include "shell/SoftHsmToken.h"

#include <dlfcn.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <p11-kit/pkcs11.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

#include "foundation/TextUtil.h"
#include "platform/signing/SigningControl.h"

namespace pwmt::test {

namespace {

// Each checked PKCS#11 step goes through here, and its error names the step followed by the CK_RV
// in decimal.
void Check(CK_RV rv, const char* what) {
    if (rv != CKR_OK)
        throw std::runtime_error(std::string("SoftHSM: ") + what +
                                 " failed: " + std::to_string(rv));
}

// Reads one RSA component as unsigned big-endian bytes with no leading zeros, the form PKCS#11
// big-integer attributes take; the BIGNUM the getter allocates is freed here.
std::vector<unsigned char> Bn(EVP_PKEY* key, const char* name) {
    BIGNUM* bn = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &bn) != 1)
        throw std::runtime_error(std::string("key param ") + name);
    std::vector<unsigned char> out(static_cast<size_t>(BN_num_bytes(bn)));
    BN_bn2bin(bn, out.data());
    BN_free(bn);
    return out;
}

std::string B64(const unsigned char* data, size_t n) {
    // Base64 takes 4 characters per started group of 3 bytes, plus one for the NUL that
    // EVP_EncodeBlock writes: 5 bytes give 4*((5+2)/3)+1 = 9, and the string is then cut to the 8
    // characters returned.
    std::string out(4 * ((n + 2) / 3) + 1, '\0');
    out.resize(static_cast<size_t>(
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(n))));
    return out;
}

std::string UnB64(const std::string& text) {
    std::string out(text.size(), '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    // Input that EVP_DecodeBlock rejects gives an empty string, which callers treat as failure.
    if (n < 0) return {};
    // EVP_DecodeBlock counts the zero bytes that stand for '=' padding, so they are taken off: an
    // 8-character text ending in "==" decodes to 6 bytes, minus 2, leaving 4.
    size_t pad = 0;
    if (!text.empty() && text.back() == '=')
        pad = (text.size() > 1 && text[text.size() - 2] == '=') ? 2 : 1;
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

}  // namespace

// Lets tests skip themselves when the module is not installed at the path the token loads.
bool SoftHsmToken::Available() { return std::filesystem::exists(kSoftHsmModule); }

SoftHsmToken::SoftHsmToken() : SoftHsmToken(Options{}) {}

SoftHsmToken::SoftHsmToken(Options options) : options_(std::move(options)) {
    EndKeyLogins();  // the module is set up afresh for this token
    std::random_device rd;
    // The process ID and a random number keep apart the tokens of parallel test processes and of
    // successive tokens in one process.
    folder_ = std::filesystem::temp_directory_path() /
              ("pwmt-token-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(folder_ / "tokens");
    std::ofstream(folder_ / "softhsm2.conf")
        << "directories.tokendir = " << (folder_ / "tokens").string()
        << "\nobjectstore.backend = file\nlog.level = ERROR\nslots.removable = false\n";
    // The earlier value, or its absence, is kept so that the destructor can restore it exactly.
    if (const char* old = std::getenv("SOFTHSM2_CONF")) {
        hadConf_ = true;
        oldConf_ = old;
    }
    ::setenv("SOFTHSM2_CONF", (folder_ / "softhsm2.conf").c_str(), 1);
    // Create runs last because SoftHSM reads SOFTHSM2_CONF when it is initialised, so the variable
    // must already name this folder.
    Create();
}

SoftHsmToken::~SoftHsmToken() {
    EndKeyLogins();  // the token goes away
    if (hadConf_)
        ::setenv("SOFTHSM2_CONF", oldConf_.c_str(), 1);
    else
        ::unsetenv("SOFTHSM2_CONF");
    EVP_PKEY_free(key_);
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(folder_, ec);
}

std::string SoftHsmToken::CertBase64() const {
    return B64(reinterpret_cast<const unsigned char*>(certDer_.data()), certDer_.size());
}

void SoftHsmToken::Create() {
    // key_ belongs to the object and is freed in the destructor, even when Initialise is false.
    key_ = EVP_RSA_gen(2048);
    if (!key_) throw std::runtime_error("RSA key generation failed");
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    // The certificate is valid from now for 365 days, that is 3600*24*365 = 31,536,000 seconds.
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24 * 365);
    X509_set_pubkey(cert, key_);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(options_.CommonName.c_str()),
                               -1, -1, 0);
    // The issuer equals the subject and the certificate is signed with its own key, so it is
    // self-signed.
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key_, EVP_sha256());
    unsigned char* der = nullptr;
    const int derLen = i2d_X509(cert, &der);
    certDer_.assign(reinterpret_cast<char*>(der), static_cast<size_t>(derLen));
    OPENSSL_free(der);
    // The subject is also kept in DER form for the CKA_SUBJECT attribute of the stored
    // certificate.
    unsigned char* subject = nullptr;
    const int subjectLen = i2d_X509_NAME(name, &subject);
    std::string subjectDer(reinterpret_cast<char*>(subject), static_cast<size_t>(subjectLen));
    OPENSSL_free(subject);
    X509_free(cert);
    // Without Initialise, the key and the certificate exist only in memory and no token is
    // written.
    if (!options_.Initialise) return;

    void* lib = ::dlopen(kSoftHsmModule, RTLD_NOW | RTLD_LOCAL);
    if (!lib) throw std::runtime_error("cannot load SoftHSM2");
    auto getList = reinterpret_cast<CK_C_GetFunctionList>(::dlsym(lib, "C_GetFunctionList"));
    CK_FUNCTION_LIST_PTR f = nullptr;
    Check(getList(&f), "C_GetFunctionList");
    Check(f->C_Initialize(nullptr), "C_Initialize");
    // Finalize calls C_Finalize on every exit after C_Initialize, including the exceptions thrown
    // by Check.
    struct Finalize {
        CK_FUNCTION_LIST_PTR f;
        ~Finalize() { f->C_Finalize(nullptr); }
    } finalize{f};

    CK_ULONG count = 0;
    // The first call only asks for the count and the second fills the vector; CK_FALSE also lists
    // slots without a token, because the token has yet to be initialised.
    Check(f->C_GetSlotList(CK_FALSE, nullptr, &count), "C_GetSlotList");
    std::vector<CK_SLOT_ID> slots(count);
    Check(f->C_GetSlotList(CK_FALSE, slots.data(), &count), "C_GetSlotList");
    if (count == 0) throw std::runtime_error("SoftHSM: no slot");
    // PKCS#11 labels are 32 bytes, padded with spaces and not NUL-terminated; a longer Label is
    // cut at 32 bytes.
    CK_UTF8CHAR label[32];
    std::fill(std::begin(label), std::end(label), ' ');
    std::copy_n(options_.Label.begin(), std::min<size_t>(32, options_.Label.size()), label);
    std::string so = "so-pin-1234";
    Check(f->C_InitToken(slots[0], reinterpret_cast<CK_UTF8CHAR_PTR>(so.data()), so.size(), label),
          "C_InitToken");
    // The slot of the new token may be renumbered.
    Check(f->C_GetSlotList(CK_TRUE, nullptr, &count), "C_GetSlotList");
    slots.resize(count);
    Check(f->C_GetSlotList(CK_TRUE, slots.data(), &count), "C_GetSlotList");
    CK_SLOT_ID slot = CK_INVALID_HANDLE;
    // If several slots hold initialised tokens, the last one listed is used.
    for (CK_SLOT_ID s : slots) {
        CK_TOKEN_INFO info{};
        if (f->C_GetTokenInfo(s, &info) == CKR_OK && (info.flags & CKF_TOKEN_INITIALIZED)) slot = s;
    }
    CK_SESSION_HANDLE session;
    Check(f->C_OpenSession(slot, CKF_SERIAL_SESSION | CKF_RW_SESSION, nullptr, nullptr, &session),
          "C_OpenSession");
    // Setting the user PIN needs a security-officer login; the session then logs in as the user,
    // who creates the private objects.
    Check(f->C_Login(session, CKU_SO, reinterpret_cast<CK_UTF8CHAR_PTR>(so.data()), so.size()),
          "SO login");
    std::string pin = options_.UserPin;
    Check(f->C_InitPIN(session, reinterpret_cast<CK_UTF8CHAR_PTR>(pin.data()), pin.size()),
          "C_InitPIN");
    f->C_Logout(session);
    Check(f->C_Login(session, CKU_USER, reinterpret_cast<CK_UTF8CHAR_PTR>(pin.data()), pin.size()),
          "user login");

    CK_BBOOL yes = CK_TRUE;
    // The key and the certificate share this CKA_ID, so the two objects can be paired by ID.
    unsigned char id[] = {0x01, 0x42};
    // With WithKey false, the token holds only the certificate.
    if (options_.WithKey) {
        CK_OBJECT_CLASS cls = CKO_PRIVATE_KEY;
        CK_KEY_TYPE type = CKK_RSA;
        auto n = Bn(key_, OSSL_PKEY_PARAM_RSA_N), e = Bn(key_, OSSL_PKEY_PARAM_RSA_E),
             d = Bn(key_, OSSL_PKEY_PARAM_RSA_D), p = Bn(key_, OSSL_PKEY_PARAM_RSA_FACTOR1),
             q = Bn(key_, OSSL_PKEY_PARAM_RSA_FACTOR2),
             dp = Bn(key_, OSSL_PKEY_PARAM_RSA_EXPONENT1),
             dq = Bn(key_, OSSL_PKEY_PARAM_RSA_EXPONENT2),
             qi = Bn(key_, OSSL_PKEY_PARAM_RSA_COEFFICIENT1);
        // Every CRT component is given, not only the modulus and the exponents; the attribute
        // pointers refer to locals that stay alive until C_CreateObject returns.
        CK_ATTRIBUTE t[] = {
            {CKA_CLASS, &cls, sizeof cls},
            {CKA_KEY_TYPE, &type, sizeof type},
            {CKA_TOKEN, &yes, sizeof yes},
            {CKA_PRIVATE, &yes, sizeof yes},
            {CKA_SIGN, &yes, sizeof yes},
            {CKA_ID, id, sizeof id},
            {CKA_MODULUS, n.data(), n.size()},
            {CKA_PUBLIC_EXPONENT, e.data(), e.size()},
            {CKA_PRIVATE_EXPONENT, d.data(), d.size()},
            {CKA_PRIME_1, p.data(), p.size()},
            {CKA_PRIME_2, q.data(), q.size()},
            {CKA_EXPONENT_1, dp.data(), dp.size()},
            {CKA_EXPONENT_2, dq.data(), dq.size()},
            {CKA_COEFFICIENT, qi.data(), qi.size()},
        };
        CK_OBJECT_HANDLE h;
        Check(f->C_CreateObject(session, t, sizeof t / sizeof t[0], &h), "create private key");
    }
    CK_OBJECT_CLASS certClass = CKO_CERTIFICATE;
    CK_CERTIFICATE_TYPE certType = CKC_X_509;
    CK_BBOOL no = CK_FALSE;
    // CKA_PRIVATE is false, so the certificate can be read without logging in, unlike the key.
    CK_ATTRIBUTE c[] = {
        {CKA_CLASS, &certClass, sizeof certClass},
        {CKA_CERTIFICATE_TYPE, &certType, sizeof certType},
        {CKA_TOKEN, &yes, sizeof yes},
        {CKA_PRIVATE, &no, sizeof no},
        {CKA_ID, id, sizeof id},
        {CKA_SUBJECT, subjectDer.data(), subjectDer.size()},
        {CKA_VALUE, certDer_.data(), certDer_.size()},
    };
    CK_OBJECT_HANDLE h;
    Check(f->C_CreateObject(session, c, sizeof c / sizeof c[0], &h), "create certificate");
    // Logout and close are not checked, because the objects are already stored and Finalize still
    // runs.
    f->C_Logout(session);
    f->C_CloseSession(session);
}

bool VerifyGbkSignature(const std::string& certBase64, const std::string& text,
                        const std::string& signatureBase64) {
    const std::string der = UnB64(certBase64);
    const std::string sig = UnB64(signatureBase64);
    // Undecodable Base64 and empty input both give empty strings, so either one fails
    // verification.
    if (der.empty() || sig.empty()) return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (!cert) return false;
    // The signature is checked over the GBK bytes of the text, not its UTF-8 bytes.
    const std::string gbk = Utf8ToGbk(text);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // The public key is borrowed from the certificate (get0) and is freed with it; a failed init
    // skips the verify.
    bool ok =
        EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, X509_get0_pubkey(cert)) == 1 &&
        EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                         reinterpret_cast<const unsigned char*>(gbk.data()), gbk.size()) == 1;
    EVP_MD_CTX_free(ctx);
    X509_free(cert);
    return ok;
}

}  // namespace pwmt::test
