// A PKCS#11 module that answers wrongly in the way PWMT_WRONG_P11 names (read
// at each call): one slot with a token holding one certificate (handle 1) and
// its private key (handle 2), both with CKA_ID "01"; signatures are 256 bytes.
//   (unset)            every answer sound
//   slots-huge         the slot count is 2^40
//   slots-overflow     more slots reported than the buffer given holds
//   objects-overflow   C_FindObjects reports 100,000 handles for any buffer
//   objects-endless    C_FindObjects fills the buffer on every call, forever
//   attribute-huge     an attribute's length is 2^40
//   attribute-grows    the second call reports more bytes than the buffer
//   signature-huge     the signature's length is 2^40
//   signature-grows    the second C_Sign reports more bytes than the buffer
// Nothing is ever written beyond a buffer given. StubCalls(name) counts calls.
#include <p11-kit/pkcs11.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

// Gives the exported entry points C linkage and default visibility, so a loader that finds them by
// name sees unmangled symbols.
#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// 2^40 is 1,099,511,627,776, far beyond any buffer a caller could sensibly allocate for a slot
// list, an attribute or a signature.
constexpr CK_ULONG kHuge = CK_ULONG{1} << 40;
constexpr CK_SLOT_ID kSlot = 1;
constexpr CK_SESSION_HANDLE kSession = 7;
constexpr CK_OBJECT_HANDLE kCert = 1;
constexpr CK_OBJECT_HANDLE kKey = 2;
const unsigned char kId[] = {0x01};
const unsigned char kCertBytes[] = "not really a certificate, but bytes";

// Guards only g_calls; g_findClass and g_findDone hold the single search in progress, set by
// FindObjectsInit and read by FindObjects.
std::mutex g_mutex;
std::map<std::string, unsigned long> g_calls;
CK_OBJECT_CLASS g_findClass = CKO_DATA;
bool g_findDone = false;

// Reads the environment on every call, so a test can change the mode between calls without
// reloading the module.
bool Mode(const char* name) {
    const char* mode = std::getenv("PWMT_WRONG_P11");
    return mode && std::strcmp(mode, name) == 0;
}

void Count(const char* name) {
    std::lock_guard lock(g_mutex);
    ++g_calls[name];
}

// Fills a fixed-width PKCS#11 text field with spaces and copies at most size bytes, with no
// terminator; "0001" in the 16-byte serialNumber leaves 12 trailing spaces.
void Pad(CK_UTF8CHAR* field, std::size_t size, const char* text) {
    std::memset(field, ' ', size);
    std::memcpy(field, text, std::min(size, std::strlen(text)));
}

CK_RV Initialize(CK_VOID_PTR) {
    Count("C_Initialize");
    return CKR_OK;
}
CK_RV Finalize(CK_VOID_PTR) { return CKR_OK; }

// Follows the two-call pattern: a null list asks for the count (1), then the caller passes a
// buffer of *count. slots-huge answers before looking at list, so both calls get 2^40 and nothing
// is written.
CK_RV GetSlotList(CK_BBOOL, CK_SLOT_ID_PTR list, CK_ULONG_PTR count) {
    Count("C_GetSlotList");
    if (Mode("slots-huge")) {
        *count = kHuge;
        return CKR_OK;
    }
    if (list == nullptr) {
        *count = 1;
        return CKR_OK;
    }
    if (*count < 1) return CKR_BUFFER_TOO_SMALL;
    list[0] = kSlot;
    *count = Mode("slots-overflow") ? *count + 5 : 1;
    return CKR_OK;
}

CK_RV GetTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO_PTR info) {
    if (slot != kSlot) return CKR_SLOT_ID_INVALID;
    std::memset(info, 0, sizeof *info);
    Pad(info->label, sizeof info->label, "wrong answers");
    Pad(info->serialNumber, sizeof info->serialNumber, "0001");
    info->flags = CKF_TOKEN_INITIALIZED;
    return CKR_OK;
}

CK_RV OpenSession(CK_SLOT_ID slot, CK_FLAGS, CK_VOID_PTR, CK_NOTIFY, CK_SESSION_HANDLE_PTR s) {
    if (slot != kSlot) return CKR_SLOT_ID_INVALID;
    *s = kSession;
    return CKR_OK;
}
CK_RV CloseSession(CK_SESSION_HANDLE) { return CKR_OK; }

CK_RV GetSessionInfo(CK_SESSION_HANDLE s, CK_SESSION_INFO_PTR info) {
    if (s != kSession) return CKR_SESSION_HANDLE_INVALID;
    std::memset(info, 0, sizeof *info);
    info->slotID = kSlot;
    info->state = CKS_RO_PUBLIC_SESSION;
    info->flags = CKF_SERIAL_SESSION;
    return CKR_OK;
}

CK_RV Login(CK_SESSION_HANDLE, CK_USER_TYPE, CK_UTF8CHAR_PTR, CK_ULONG) { return CKR_OK; }
CK_RV Logout(CK_SESSION_HANDLE) { return CKR_OK; }

// Keeps the class asked for; a template without a CKA_CLASS of the right length leaves CKO_DATA,
// which finds nothing when no mode is set. Resetting g_findDone lets each new search yield its
// handle once.
CK_RV FindObjectsInit(CK_SESSION_HANDLE, CK_ATTRIBUTE_PTR tmpl, CK_ULONG count) {
    g_findClass = CKO_DATA;
    for (CK_ULONG i = 0; i < count; ++i)
        if (tmpl[i].type == CKA_CLASS && tmpl[i].ulValueLen == sizeof(CK_OBJECT_CLASS))
            std::memcpy(&g_findClass, tmpl[i].pValue, sizeof g_findClass);
    g_findDone = false;
    return CKR_OK;
}

CK_RV FindObjects(CK_SESSION_HANDLE, CK_OBJECT_HANDLE_PTR out, CK_ULONG max, CK_ULONG_PTR n) {
    Count("C_FindObjects");
    const CK_OBJECT_HANDLE h = g_findClass == CKO_CERTIFICATE ? kCert : kKey;
    if (Mode("objects-overflow")) {
        for (CK_ULONG i = 0; i < max; ++i) out[i] = h;
        *n = 100000;
        return CKR_OK;
    }
    if (Mode("objects-endless")) {
        for (CK_ULONG i = 0; i < max; ++i) out[i] = h;
        *n = max;
        return CKR_OK;
    }
    *n = 0;
    // When no mode is set, the first call after init returns the one handle and every later call
    // returns 0, which ends the caller's loop.
    if (!g_findDone && max > 0 &&
        (g_findClass == CKO_CERTIFICATE || g_findClass == CKO_PRIVATE_KEY)) {
        out[0] = h;
        *n = 1;
    }
    g_findDone = true;
    return CKR_OK;
}
CK_RV FindObjectsFinal(CK_SESSION_HANDLE) { return CKR_OK; }

// CKA_ID answers for either object and CKA_VALUE only for the certificate; any other attribute is
// marked unavailable with CKR_ATTRIBUTE_TYPE_INVALID, but the loop goes on filling the rest.
CK_RV GetAttributeValue(CK_SESSION_HANDLE, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_PTR tmpl,
                        CK_ULONG count) {
    Count("C_GetAttributeValue");
    CK_RV rv = CKR_OK;
    for (CK_ULONG i = 0; i < count; ++i) {
        CK_ATTRIBUTE& a = tmpl[i];
        const unsigned char* value = nullptr;
        CK_ULONG size = 0;
        if (a.type == CKA_ID) {
            value = kId;
            size = sizeof kId;
        } else if (a.type == CKA_VALUE && object == kCert) {
            value = kCertBytes;
            // Subtracting 1 drops the string literal's terminating null.
            size = sizeof kCertBytes - 1;
        } else {
            a.ulValueLen = CK_UNAVAILABLE_INFORMATION;
            rv = CKR_ATTRIBUTE_TYPE_INVALID;
            continue;
        }
        // Answers before looking at pValue, so both the sizing call and the fetching call get 2^40
        // and nothing is copied.
        if (Mode("attribute-huge")) {
            a.ulValueLen = kHuge;
            continue;
        }
        if (a.pValue == nullptr) {
            a.ulValueLen = size;
            continue;
        }
        if (a.ulValueLen < size) {
            a.ulValueLen = CK_UNAVAILABLE_INFORMATION;
            rv = CKR_BUFFER_TOO_SMALL;
            continue;
        }
        std::memcpy(a.pValue, value, size);
        // With attribute-grows, CKA_ID in a 1-byte buffer copies one byte and reports 100001.
        a.ulValueLen = Mode("attribute-grows") ? a.ulValueLen + 100000 : size;
    }
    return rv;
}

// Only handle 2 can sign; the certificate's handle 1 gets CKR_KEY_HANDLE_INVALID.
CK_RV SignInit(CK_SESSION_HANDLE, CK_MECHANISM_PTR, CK_OBJECT_HANDLE key) {
    return key == kKey ? CKR_OK : CKR_KEY_HANDLE_INVALID;
}

// A null sig asks for the length (256), and a buffer under 256 gets CKR_BUFFER_TOO_SMALL with
// nothing written; otherwise 256 bytes of 0x5A are written whatever data was given.
CK_RV Sign(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR sig, CK_ULONG_PTR len) {
    Count("C_Sign");
    if (Mode("signature-huge")) {
        *len = kHuge;
        return CKR_OK;
    }
    if (sig == nullptr) {
        *len = 256;
        return CKR_OK;
    }
    if (*len < 256) return CKR_BUFFER_TOO_SMALL;
    std::memset(sig, 0x5A, 256);
    *len = Mode("signature-grows") ? *len + 100000 : 256;
    return CKR_OK;
}

// Entries not assigned here stay null from the value-initialised struct.
CK_FUNCTION_LIST MakeList() {
    CK_FUNCTION_LIST f{};
    f.version = {2, 40};
    f.C_Initialize = Initialize;
    f.C_Finalize = Finalize;
    f.C_GetSlotList = GetSlotList;
    f.C_GetTokenInfo = GetTokenInfo;
    f.C_OpenSession = OpenSession;
    f.C_CloseSession = CloseSession;
    f.C_GetSessionInfo = GetSessionInfo;
    f.C_Login = Login;
    f.C_Logout = Logout;
    f.C_FindObjectsInit = FindObjectsInit;
    f.C_FindObjects = FindObjects;
    f.C_FindObjectsFinal = FindObjectsFinal;
    f.C_GetAttributeValue = GetAttributeValue;
    f.C_SignInit = SignInit;
    f.C_Sign = Sign;
    return f;
}

// Built once at static initialisation, so C_GetFunctionList hands out a pointer that lasts as long
// as the loaded module.
CK_FUNCTION_LIST g_list = MakeList();

}  // namespace

STUB_EXPORT CK_RV C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR list) {
    *list = &g_list;
    return CKR_OK;
}

// Only C_Initialize, C_GetSlotList, C_FindObjects, C_GetAttributeValue and C_Sign are counted;
// operator[] inserts a zero entry, so a name never called reads 0.
STUB_EXPORT unsigned long StubCalls(const char* name) {
    std::lock_guard lock(g_mutex);
    return g_calls[name];
}

STUB_EXPORT void StubResetCalls() {
    std::lock_guard lock(g_mutex);
    g_calls.clear();
}
