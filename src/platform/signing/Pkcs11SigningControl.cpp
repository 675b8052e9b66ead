// The signing control over a PKCS#11 module.
#include <dlfcn.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <p11-kit/pkcs11.h>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/Prompter.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitLog.h"
#include "platform/signing/Pkcs11Module.h"
#include "platform/signing/SigningControl.h"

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

// A module's answer that cannot be right (a count beyond the buffer it was
// given, a length no key has, a list without end). What it said goes to the
// log; the clerk is told the key's driver answered wrongly.
class WrongModuleAnswer : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a key's module may answer: far beyond any real token, well within
// memory. Every loop over its answers ends by these.
constexpr CK_ULONG kMaxSlots = 256;
constexpr std::size_t kMaxObjects = 4096;
constexpr CK_ULONG kMaxAttributeBytes = 1 << 20;
constexpr CK_ULONG kMaxAttributeTotal = 32 << 20;  // all attributes read by one open
constexpr CK_ULONG kMaxSignatureBytes = 64 * 1024;

[[noreturn]] void Wrong(const std::string& what) { throw WrongModuleAnswer(what); }

void ReportWrongAnswer(const std::string& detail, const std::string& operation) {
    try {
        TUtilLog::LogError("TSBQoRNEnAndSign", "Pkcs11Module", detail, operation);
    } catch (...) {
        // A log that cannot be written does not keep the clerk's message back.
    }
    CurrentPrompter().Message(PromptIcon::Warning, signing_text::kCaption,
                              signing_text::kDriverAnsweredWrongly);
}

// The functions the control calls; a list missing one is no usable module.
bool ListComplete(const CK_FUNCTION_LIST* f) {
    return f->C_Initialize && f->C_Finalize && f->C_GetSlotList && f->C_GetTokenInfo &&
           f->C_OpenSession && f->C_CloseSession && f->C_GetSessionInfo && f->C_Login &&
           f->C_Logout && f->C_FindObjectsInit && f->C_FindObjects && f->C_FindObjectsFinal &&
           f->C_GetAttributeValue && f->C_SignInit && f->C_Sign;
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
    if (!getList || getList(&list) != CKR_OK || !list || !ListComplete(list)) {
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

// Tokens kept logged in for the run. PKCS#11 keeps a login per token and
// application while any session of it is open: one session per token is held
// open here (with a reference on its module) so that the controls' own
// sessions, opened and closed per operation, find the token logged in.
struct KeptLogin {
    LoadedModule* module;
    CK_SLOT_ID slot;
    CK_SESSION_HANDLE session;
    std::array<CK_UTF8CHAR, 16> serial;
};

std::mutex g_loginsMutex;
std::vector<KeptLogin>& KeptLogins() {
    static auto* logins = new std::vector<KeptLogin>();
    return *logins;
}

bool SessionLoggedIn(CK_FUNCTION_LIST_PTR f, CK_SESSION_HANDLE session, CK_SLOT_ID slot) {
    CK_SESSION_INFO info{};
    return session != CK_INVALID_HANDLE && f->C_GetSessionInfo(session, &info) == CKR_OK &&
           info.slotID == slot &&
           (info.state == CKS_RO_USER_FUNCTIONS || info.state == CKS_RW_USER_FUNCTIONS);
}

// Ends the kept login of a slot: logged out (when logOut and its session still
// lives), the kept session closed, the module let go. The session of the
// caller (busy) is never closed here: after a removal its handle number may be
// given again.
void ForgetLogin(LoadedModule* module, CK_SLOT_ID slot, bool logOut, CK_SESSION_HANDLE busy) {
    std::vector<KeptLogin> gone;
    {
        std::lock_guard lock(g_loginsMutex);
        auto& logins = KeptLogins();
        for (auto it = logins.begin(); it != logins.end();) {
            if (it->module == module && it->slot == slot) {
                gone.push_back(*it);
                it = logins.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const KeptLogin& k : gone) {
        auto* f = k.module->functions;
        // Only a session that is still our logged-in one is ours to end.
        if (k.session != busy && SessionLoggedIn(f, k.session, k.slot)) {
            if (logOut) f->C_Logout(k.session);
            f->C_CloseSession(k.session);
        }
        ReleaseModule(*k.module);
    }
}

class Pkcs11SigningControl final : public TSBQoRNEnAndSign {
public:
    explicit Pkcs11SigningControl(PinRequest askPin) : askPin_(std::move(askPin)) {}
    ~Pkcs11SigningControl() override { CloseKey(); }

    bool OpenKeyForLogin() override { return Open(true); }
    bool OpenCert() override { return Open(false); }

    // The token's login is kept (see KeptLogin): no C_Logout here.
    bool CloseKey() override {
        if (session_ != CK_INVALID_HANDLE && module_) module_->functions->C_CloseSession(session_);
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
        // Signed over exactly the bytes the text has on the wire; a text
        // without them (not well-formed) is not signed at all.
        const std::optional<std::string> wire = Utf8ToGb18030(text);
        if (!wire) return false;
        const std::string& bytes = *wire;
        auto* f = module_->functions;
        auto* data = reinterpret_cast<CK_BYTE_PTR>(const_cast<char*>(bytes.data()));
        std::vector<unsigned char> sig;
        bool signedOk = false;
        try {
            signedOk = Sign(data, bytes.size(), sig);
        } catch (const WrongModuleAnswer& e) {
            ReportWrongAnswer(e.what(), "C_Sign");
        }
        if (!signedOk) {
            // Whatever went wrong, the next operation starts with the PIN again.
            ForgetLogin(module_, slot_, true, session_);
            f->C_Logout(session_);
            return false;
        }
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
        attributeBytes_ = 0;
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
        bool opened = false;
        try {
            opened = OpenToken();
        } catch (const WrongModuleAnswer& e) {
            ReportWrongAnswer(e.what(), "OpenToken");
        } catch (const std::bad_alloc&) {
            ReportWrongAnswer("out of memory on the module's answers", "OpenToken");
        }
        if (!opened) {
            CloseKey();
            return false;
        }
        return true;
    }

    // The signature of the data, its length asked first and bounded.
    bool Sign(CK_BYTE_PTR data, CK_ULONG size, std::vector<unsigned char>& sig) {
        auto* f = module_->functions;
        CK_MECHANISM mech{CKM_SHA256_RSA_PKCS, nullptr, 0};
        CK_ULONG len = 0;
        if (f->C_SignInit(session_, &mech, key_) != CKR_OK ||
            f->C_Sign(session_, data, size, nullptr, &len) != CKR_OK || len == 0)
            return false;
        if (len > kMaxSignatureBytes) Wrong(SizeText("C_Sign length", len));
        sig.resize(len);
        if (f->C_Sign(session_, data, size, sig.data(), &len) != CKR_OK) return false;
        if (len > sig.size())
            Wrong(SizeText("C_Sign wrote", len) + " bytes into " + std::to_string(sig.size()));
        sig.resize(len);
        return true;
    }

    static std::string SizeText(const char* what, CK_ULONG value) {
        return std::string(what) + " " + std::to_string(value);
    }

    std::vector<CK_OBJECT_HANDLE> Find(CK_ATTRIBUTE* tmpl, CK_ULONG count) {
        std::vector<CK_OBJECT_HANDLE> found;
        auto* f = module_->functions;
        if (f->C_FindObjectsInit(session_, tmpl, count) != CKR_OK) return found;
        constexpr CK_ULONG kBatch = 16;
        CK_OBJECT_HANDLE h[kBatch];
        CK_ULONG n = 0;
        std::string wrong;
        while (f->C_FindObjects(session_, h, kBatch, &n) == CKR_OK && n > 0) {
            if (n > kBatch) {
                wrong = SizeText("C_FindObjects reported", n) + " handles for a buffer of " +
                        std::to_string(kBatch);
                break;
            }
            if (found.size() + n > kMaxObjects) {
                wrong = "C_FindObjects found more than " + std::to_string(kMaxObjects) + " objects";
                break;
            }
            found.insert(found.end(), h, h + n);
        }
        f->C_FindObjectsFinal(session_);
        if (!wrong.empty()) Wrong(wrong);
        return found;
    }

    std::vector<unsigned char> Attribute(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) {
        CK_ATTRIBUTE a{type, nullptr, 0};
        auto* f = module_->functions;
        if (f->C_GetAttributeValue(session_, object, &a, 1) != CKR_OK ||
            a.ulValueLen == CK_UNAVAILABLE_INFORMATION)
            return {};
        if (a.ulValueLen > kMaxAttributeBytes ||
            a.ulValueLen > kMaxAttributeTotal - attributeBytes_)
            Wrong(SizeText("C_GetAttributeValue length", a.ulValueLen) + " of attribute " +
                  std::to_string(type) + " after " + std::to_string(attributeBytes_) +
                  " bytes of attributes");
        attributeBytes_ += a.ulValueLen;
        std::vector<unsigned char> value(a.ulValueLen);
        a.pValue = value.data();
        if (f->C_GetAttributeValue(session_, object, &a, 1) != CKR_OK) return {};
        if (a.ulValueLen > value.size())
            Wrong(SizeText("C_GetAttributeValue wrote", a.ulValueLen) + " bytes of attribute " +
                  std::to_string(type) + " into " + std::to_string(value.size()));
        value.resize(a.ulValueLen);
        return value;
    }

    std::vector<CK_OBJECT_HANDLE> Certificates() {
        CK_OBJECT_CLASS cls = CKO_CERTIFICATE;
        CK_CERTIFICATE_TYPE type = CKC_X_509;
        CK_ATTRIBUTE t[] = {{CKA_CLASS, &cls, sizeof cls},
                            {CKA_CERTIFICATE_TYPE, &type, sizeof type}};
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
        // One call with a buffer of the most slots taken: the count is never
        // trusted for an allocation, nor beyond the buffer.
        std::vector<CK_SLOT_ID> slots(kMaxSlots);
        CK_ULONG count = kMaxSlots;
        const CK_RV listed = f->C_GetSlotList(CK_TRUE, slots.data(), &count);
        if (listed == CKR_BUFFER_TOO_SMALL)
            Wrong("C_GetSlotList: more than " + std::to_string(kMaxSlots) + " slots");
        if (listed != CKR_OK) return false;
        if (count > kMaxSlots)
            Wrong(SizeText("C_GetSlotList reported", count) + " slots for a buffer of " +
                  std::to_string(kMaxSlots));
        slots.resize(count);
        for (CK_SLOT_ID slot : slots) {
            CK_TOKEN_INFO info{};
            if (f->C_GetTokenInfo(slot, &info) != CKR_OK || !(info.flags & CKF_TOKEN_INITIALIZED))
                continue;
            if (f->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &session_) != CKR_OK) {
                session_ = CK_INVALID_HANDLE;
                continue;
            }
            const bool candidate = !Certificates().empty() &&
                                   ((info.flags & CKF_LOGIN_REQUIRED) || !PrivateKeys().empty());
            if (candidate) {
                slot_ = slot;
                return LoginAndPickKey(info);
            }
            f->C_CloseSession(session_);
            session_ = CK_INVALID_HANDLE;
        }
        CurrentPrompter().Message(PromptIcon::Warning, signing_text::kCaption,
                                  signing_text::kNoToken);
        return false;
    }

    bool LoginAndPickKey(const CK_TOKEN_INFO& info) {
        auto* f = module_->functions;
        if ((info.flags & CKF_LOGIN_REQUIRED) && !KeptLoginHolds(info)) {
            // A kept login that no longer holds (the token was removed, or
            // another token sits in the slot) is dropped; the PIN is asked.
            ForgetLogin(module_, slot_, true, session_);
            CK_RV rv;
            if (info.flags & CKF_PROTECTED_AUTHENTICATION_PATH) {
                rv = f->C_Login(session_, CKU_USER, nullptr, 0);
            } else {
                std::string label(reinterpret_cast<const char*>(info.label), sizeof info.label);
                PinBuffer pin;
                if (!askPin_ || !askPin_(Trim(label), pin)) return false;  // the user cancelled
                rv = f->C_Login(session_, CKU_USER, pin.Data(), pin.Size());
                pin.Clear();
            }
            if (rv != CKR_OK && rv != CKR_USER_ALREADY_LOGGED_IN) {
                const char* text =
                    rv == CKR_PIN_LOCKED ? signing_text::kPinLocked : signing_text::kWrongPin;
                CurrentPrompter().Message(PromptIcon::Warning, signing_text::kCaption, text);
                return false;
            }
            KeepLogin(info);
        }
        const auto certs = Certificates();
        // Each key's attributes are asked once: the pairing costs in proportion
        // to the objects, not to their product.
        struct KeyIds {
            CK_OBJECT_HANDLE handle;
            std::vector<unsigned char> id, modulus;
        };
        std::vector<KeyIds> keys;
        for (CK_OBJECT_HANDLE key : PrivateKeys())
            keys.push_back({key, Attribute(key, CKA_ID), Attribute(key, CKA_MODULUS)});
        for (CK_OBJECT_HANDLE cert : certs) {
            const auto der = Attribute(cert, CKA_VALUE);
            if (der.empty()) continue;
            const auto id = Attribute(cert, CKA_ID);
            const auto modulus = CertificateModulus(der);
            for (const KeyIds& key : keys) {
                const bool sameId = !id.empty() && key.id == id;
                if (sameId || (!modulus.empty() && key.modulus == modulus)) {
                    certDer_ = der;
                    key_ = key.handle;
                    return true;
                }
            }
        }
        CurrentPrompter().Message(PromptIcon::Warning, signing_text::kCaption,
                                  signing_text::kNoPrivateKey);
        return false;
    }

    // The token is logged in by a login kept for this very token (same slot,
    // same serial number) whose session still lives.
    bool KeptLoginHolds(const CK_TOKEN_INFO& info) {
        auto* f = module_->functions;
        CK_SESSION_HANDLE kept = CK_INVALID_HANDLE;
        {
            std::lock_guard lock(g_loginsMutex);
            for (const KeptLogin& k : KeptLogins())
                if (k.module == module_ && k.slot == slot_ &&
                    std::equal(k.serial.begin(), k.serial.end(), info.serialNumber))
                    kept = k.session;
        }
        return kept != CK_INVALID_HANDLE && kept != session_ && SessionLoggedIn(f, kept, slot_) &&
               SessionLoggedIn(f, session_, slot_);
    }

    // Holds a session of the freshly logged-in token open for the run.
    void KeepLogin(const CK_TOKEN_INFO& info) {
        auto* f = module_->functions;
        KeptLogin k{module_, slot_, CK_INVALID_HANDLE, {}};
        std::copy(std::begin(info.serialNumber), std::end(info.serialNumber), k.serial.begin());
        if (f->C_OpenSession(slot_, CKF_SERIAL_SESSION, nullptr, nullptr, &k.session) != CKR_OK)
            return;
        if (!AcquireModule(*module_)) {
            f->C_CloseSession(k.session);
            return;
        }
        std::lock_guard lock(g_loginsMutex);
        KeptLogins().push_back(k);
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
    CK_SLOT_ID slot_ = 0;
    CK_OBJECT_HANDLE key_ = CK_INVALID_HANDLE;
    CK_ULONG attributeBytes_ = 0;
    std::vector<unsigned char> certDer_;
    std::string certText_;
    std::string signature_;
};

}  // namespace

bool PinBuffer::Append(const char* data, std::size_t size) {
    if (size > kCapacity - size_) return false;
    std::copy_n(reinterpret_cast<const unsigned char*>(data), size, bytes_.data() + size_);
    size_ += size;
    return true;
}

void PinBuffer::Clear() {
    OPENSSL_cleanse(bytes_.data(), bytes_.size());
    size_ = 0;
}

void WipeBytes(void* data, std::size_t size) {
    if (data && size) OPENSSL_cleanse(data, size);
}

void WipeString(std::string& s) {
    if (!s.empty()) OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}

void EndKeyLogins() {
    std::vector<KeptLogin> all;
    {
        std::lock_guard lock(g_loginsMutex);
        all.swap(KeptLogins());
    }
    for (const KeptLogin& k : all) {
        auto* f = k.module->functions;
        if (SessionLoggedIn(f, k.session, k.slot)) {
            f->C_Logout(k.session);
            f->C_CloseSession(k.session);
        }
        ReleaseModule(*k.module);
    }
}

std::unique_ptr<TSBQoRNEnAndSign> CreatePkcs11SigningControl(PinRequest askPin) {
    return std::make_unique<Pkcs11SigningControl>(std::move(askPin));
}

}  // namespace pwmt
