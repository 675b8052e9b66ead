// The signing control over a PKCS#11 module.
#include <dlfcn.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/bn.h>

#include <p11-kit/pkcs11.h>

#include <map>
#include <mutex>
#include <vector>

#include "Pkcs11Module.h"
#include "Prompter.h"
#include "SigningControl.h"
#include "TextUtil.h"

namespace pwmt {

namespace {

std::string Base64(const std::vector<unsigned char>& bytes) {
    if (bytes.empty()) return {};
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

// A loaded module stays loaded for the run (unloading crypto libraries is
// asking for trouble); it is initialised while at least one key is open.
struct LoadedModule {
    void* handle = nullptr;
    CK_FUNCTION_LIST_PTR functions = nullptr;
    int users = 0;
    bool initialisedByUs = false;
};

std::mutex g_modulesMutex;
std::map<std::string, LoadedModule>& Modules() {
    static auto* modules = new std::map<std::string, LoadedModule>();
    return *modules;
}

// The module's function list, or nullptr when it cannot be loaded.
LoadedModule* LoadModule(const std::string& path) {
    std::lock_guard lock(g_modulesMutex);
    auto& modules = Modules();
    auto it = modules.find(path);
    if (it != modules.end()) return &it->second;
    if (path.empty()) return nullptr;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    auto getList = reinterpret_cast<CK_C_GetFunctionList>(::dlsym(handle, "C_GetFunctionList"));
    CK_FUNCTION_LIST_PTR list = nullptr;
    if (!getList || getList(&list) != CKR_OK || !list) {
        ::dlclose(handle);
        return nullptr;
    }
    LoadedModule& m = modules[path];
    m.handle = handle;
    m.functions = list;
    return &m;
}

bool AcquireModule(LoadedModule& m) {
    std::lock_guard lock(g_modulesMutex);
    if (m.users == 0) {
        CK_C_INITIALIZE_ARGS args{};
        args.flags = CKF_OS_LOCKING_OK;
        const CK_RV rv = m.functions->C_Initialize(&args);
        if (rv != CKR_OK && rv != CKR_CRYPTOKI_ALREADY_INITIALIZED) return false;
        m.initialisedByUs = (rv == CKR_OK);
    }
    ++m.users;
    return true;
}

void ReleaseModule(LoadedModule& m) {
    std::lock_guard lock(g_modulesMutex);
    if (m.users <= 0) return;
    if (--m.users == 0 && m.initialisedByUs) {
        m.functions->C_Finalize(nullptr);
        m.initialisedByUs = false;
    }
}

class Pkcs11SigningControl final : public TSBQoRNEnAndSign {
public:
    explicit Pkcs11SigningControl(PinRequest askPin) : askPin_(std::move(askPin)) {}
    ~Pkcs11SigningControl() override { CloseKey(); }

    bool OpenKeyForLogin() override { return Open(true); }
    bool OpenCert() override { return Open(false); }

    bool CloseKey() override {
        if (session_ != CK_INVALID_HANDLE && module_) {
            module_->functions->C_Logout(session_);
            module_->functions->C_CloseSession(session_);
        }
        session_ = CK_INVALID_HANDLE;
        key_ = CK_INVALID_HANDLE;
        if (module_) ReleaseModule(*module_);
        module_ = nullptr;
        return true;
    }

    bool ReadCert() override {
        if (session_ == CK_INVALID_HANDLE || certDer_.empty()) return false;
        certText_ = Base64(certDer_);
        return true;
    }
    std::string GetCert() override { return certText_; }

    bool SignData(const std::string& text) override {
        signature_.clear();
        if (session_ == CK_INVALID_HANDLE || key_ == CK_INVALID_HANDLE) return false;
        const std::string bytes = Utf8ToGbk(text);
        CK_MECHANISM mech{CKM_SHA256_RSA_PKCS, nullptr, 0};
        auto* f = module_->functions;
        if (f->C_SignInit(session_, &mech, key_) != CKR_OK) return false;
        auto* data = reinterpret_cast<CK_BYTE_PTR>(const_cast<char*>(bytes.data()));
        CK_ULONG len = 0;
        if (f->C_Sign(session_, data, bytes.size(), nullptr, &len) != CKR_OK || len == 0) return false;
        std::vector<unsigned char> sig(len);
        if (f->C_Sign(session_, data, bytes.size(), sig.data(), &len) != CKR_OK) return false;
        sig.resize(len);
        signature_ = Base64(sig);
        return true;
    }
    std::string GetSignedData() override { return signature_; }

private:
    bool Open(bool forLogin) {
        CloseKey();
        certDer_.clear();
        certText_.clear();
        signature_.clear();
        LoadedModule* m = LoadModule(ConfiguredPkcs11ModulePath());
        if (!m) {
            if (forLogin) throw ESigningControlMissing("PKCS#11 module cannot be loaded");
            return false;
        }
        if (!AcquireModule(*m)) {
            if (forLogin) throw ESigningControlMissing("PKCS#11 module cannot be initialised");
            return false;
        }
        module_ = m;
        if (!OpenToken()) {
            CloseKey();
            return false;
        }
        return true;
    }

    std::vector<CK_OBJECT_HANDLE> Find(CK_ATTRIBUTE* tmpl, CK_ULONG count) {
        std::vector<CK_OBJECT_HANDLE> found;
        auto* f = module_->functions;
        if (f->C_FindObjectsInit(session_, tmpl, count) != CKR_OK) return found;
        CK_OBJECT_HANDLE h[16];
        CK_ULONG n = 0;
        while (f->C_FindObjects(session_, h, 16, &n) == CKR_OK && n > 0) found.insert(found.end(), h, h + n);
        f->C_FindObjectsFinal(session_);
        return found;
    }

    std::vector<unsigned char> Attribute(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) {
        CK_ATTRIBUTE a{type, nullptr, 0};
        auto* f = module_->functions;
        if (f->C_GetAttributeValue(session_, object, &a, 1) != CKR_OK || a.ulValueLen == CK_UNAVAILABLE_INFORMATION)
            return {};
        std::vector<unsigned char> value(a.ulValueLen);
        a.pValue = value.data();
        if (f->C_GetAttributeValue(session_, object, &a, 1) != CKR_OK) return {};
        value.resize(a.ulValueLen);
        return value;
    }

    std::vector<CK_OBJECT_HANDLE> Certificates() {
        CK_OBJECT_CLASS cls = CKO_CERTIFICATE;
        CK_CERTIFICATE_TYPE type = CKC_X_509;
        CK_ATTRIBUTE t[] = {{CKA_CLASS, &cls, sizeof cls}, {CKA_CERTIFICATE_TYPE, &type, sizeof type}};
        return Find(t, 2);
    }
    std::vector<CK_OBJECT_HANDLE> PrivateKeys() {
        CK_OBJECT_CLASS cls = CKO_PRIVATE_KEY;
        CK_KEY_TYPE type = CKK_RSA;
        CK_ATTRIBUTE t[] = {{CKA_CLASS, &cls, sizeof cls}, {CKA_KEY_TYPE, &type, sizeof type}};
        return Find(t, 2);
    }

    // The first token with a certificate that can hold its private key (a
    // token asking for a login, or one showing a private key without it):
    // this skips trust stores that only list CA certificates.
    bool OpenToken() {
        auto* f = module_->functions;
        CK_ULONG count = 0;
        if (f->C_GetSlotList(CK_TRUE, nullptr, &count) != CKR_OK) return false;
        std::vector<CK_SLOT_ID> slots(count);
        if (count && f->C_GetSlotList(CK_TRUE, slots.data(), &count) != CKR_OK) return false;
        slots.resize(count);
        for (CK_SLOT_ID slot : slots) {
            CK_TOKEN_INFO info{};
            if (f->C_GetTokenInfo(slot, &info) != CKR_OK || !(info.flags & CKF_TOKEN_INITIALIZED)) continue;
            if (f->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &session_) != CKR_OK) {
                session_ = CK_INVALID_HANDLE;
                continue;
            }
            const bool candidate = !Certificates().empty() &&
                                   ((info.flags & CKF_LOGIN_REQUIRED) || !PrivateKeys().empty());
            if (candidate) return LoginAndPickKey(info);
            f->C_CloseSession(session_);
            session_ = CK_INVALID_HANDLE;
        }
        CurrentPrompter().Message(PromptIcon::Warning, signing_text::kCaption, signing_text::kNoToken);
        return false;
    }

    bool LoginAndPickKey(const CK_TOKEN_INFO& info) {
        auto* f = module_->functions;
        if (info.flags & CKF_LOGIN_REQUIRED) {
            CK_RV rv;
            if (info.flags & CKF_PROTECTED_AUTHENTICATION_PATH) {
                rv = f->C_Login(session_, CKU_USER, nullptr, 0);
            } else {
                std::string label(reinterpret_cast<const char*>(info.label), sizeof info.label);
                std::optional<std::string> pin = askPin_ ? askPin_(Trim(label)) : std::nullopt;
                if (!pin) return false;  // the user cancelled
                rv = f->C_Login(session_, CKU_USER, reinterpret_cast<CK_UTF8CHAR_PTR>(pin->data()), pin->size());
                OPENSSL_cleanse(pin->data(), pin->size());
            }
            if (rv != CKR_OK && rv != CKR_USER_ALREADY_LOGGED_IN) {
                const char* text = rv == CKR_PIN_LOCKED ? signing_text::kPinLocked : signing_text::kWrongPin;
                CurrentPrompter().Message(PromptIcon::Warning, signing_text::kCaption, text);
                return false;
            }
        }
        const auto certs = Certificates();
        const auto keys = PrivateKeys();
        for (CK_OBJECT_HANDLE cert : certs) {
            const auto der = Attribute(cert, CKA_VALUE);
            if (der.empty()) continue;
            const auto id = Attribute(cert, CKA_ID);
            const auto modulus = CertificateModulus(der);
            for (CK_OBJECT_HANDLE key : keys) {
                const bool sameId = !id.empty() && Attribute(key, CKA_ID) == id;
                if (sameId || (!modulus.empty() && Attribute(key, CKA_MODULUS) == modulus)) {
                    certDer_ = der;
                    key_ = key;
                    return true;
                }
            }
        }
        CurrentPrompter().Message(PromptIcon::Warning, signing_text::kCaption, signing_text::kNoPrivateKey);
        return false;
    }

    static std::vector<unsigned char> CertificateModulus(const std::vector<unsigned char>& der) {
        const unsigned char* p = der.data();
        X509* x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
        if (!x) return {};
        std::vector<unsigned char> out;
        EVP_PKEY* key = X509_get0_pubkey(x);
        BIGNUM* n = nullptr;
        if (key && EVP_PKEY_get_bn_param(key, "n", &n) == 1 && n) {
            out.resize(static_cast<size_t>(BN_num_bytes(n)));
            BN_bn2bin(n, out.data());
            BN_free(n);
        }
        X509_free(x);
        return out;
    }

    PinRequest askPin_;
    LoadedModule* module_ = nullptr;
    CK_SESSION_HANDLE session_ = CK_INVALID_HANDLE;
    CK_OBJECT_HANDLE key_ = CK_INVALID_HANDLE;
    std::vector<unsigned char> certDer_;
    std::string certText_;
    std::string signature_;
};

}  // namespace

std::unique_ptr<TSBQoRNEnAndSign> CreatePkcs11SigningControl(PinRequest askPin) {
    return std::make_unique<Pkcs11SigningControl>(std::move(askPin));
}

}  // namespace pwmt
