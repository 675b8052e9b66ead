/*
 * Loads a USB reader library and six card-driver libraries from one folder and fills per-library
 * tables of `void*` entry points. It then runs one key session over whichever driver family's init
 * answers first. `Load` must succeed before `DetectKey`. `DetectKey` sets `family_` and either
 * `deviceHandle_`, or `readerHandle_` plus `cardContext_`, and the card operations switch on
 * `family_`, casting the stored pointer through `Get` to that family's signature. Lengths that
 * drivers report are checked against the buffers they were given, and failures are written to the
 * shared `ErrorText`.
 */
#include "keylib/CardDispatch.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "drivers/KeyDrv.h"
#include "keylib/Base64.h"
#include "keylib/Texts.h"

namespace qorn {
namespace {

// Index d holds the driver for the `Family` value d+1 (Watch is index 0, MW index 5); both `Get`
// and `DetectKey` depend on this order.
constexpr std::array<const char*, 6> kDriverFiles = {"libKeyDrvA.so", "libKeyDrvB.so",
                                                     "libKeyDrvC.so", "libKeyDrvD.so",
                                                     "libKeyDrvE.so", "libKeyDrvF.so"};
constexpr char kReaderFile[] = "libMwUsbD.so";
// Positions must match the `Op` enum, since `Load` stores `fn[i]` by position and `Get` indexes
// `fn` by `Op`.
constexpr std::array<const char*, 7> kOpNames = {"DrvInit",      "DrvExit",     "DrvVerifyUserPin",
                                                 "DrvSetCertNo", "DrvReadCert", "DrvSignDigest",
                                                 "DrvRSADecrypt"};
// `readerFn_[0]` to `[3]` follow this order; `DetectKey`, `CloseSession` and `PinFailureText` call
// them by those fixed indexes.
constexpr std::array<const char*, 4> kReaderOps = {"mw_init", "mw_reset", "mw_protocol",
                                                   "mw_close"};
constexpr const char kPort[] = "USB1";
constexpr int kCertNumber = 1;

// The MW driver's init returns a context value; zero and these three values are taken as no usable
// card, anything else as a session context.
bool BadContext(long ctx) { return ctx == 0 || ctx == 0x2001 || ctx == 0x2002 || ctx == 0x2003; }

}  // namespace

const char* FamilyTag(Family family) {
    switch (family) {
        case Family::Watch: return "Watch";
        case Family::ZS: return "ZS";
        case Family::HB: return "HB";
        case Family::HT: return "HT";
        case Family::FT: return "FT";
        case Family::MW: return "MW";
        case Family::None: break;
    }
    // `None` falls out of the switch and gets the empty tag.
    return "";
}

CardDispatch::CardDispatch(std::string driverFolder, ErrorText& error)
    : folder_(std::move(driverFolder)), error_(error) {}

CardDispatch::~CardDispatch() { Unload(); }

// Every `Library` is reset and `readerFn_` cleared, so no stale function pointer outlives its
// library and the next `Load` starts over; handles left null by a partial `Load` are skipped.
void CardDispatch::Unload() {
    // The family driver goes before the reader driver it is linked with.
    for (auto it = drivers_.rbegin(); it != drivers_.rend(); ++it) {
        if (it->handle != nullptr) dlclose(it->handle);
        *it = Library{};
    }
    if (reader_ != nullptr) dlclose(reader_);
    reader_ = nullptr;
    readerFn_ = {};
    loaded_ = false;
}

// Repeat calls after success do nothing. On any failure `failure` holds the text of the first
// failing step, and everything opened so far is closed again.
bool CardDispatch::Load(std::string& failure) {
    if (loaded_) return true;
    // Always an absolute path, never the loader's search path: a driver of the same name
    // elsewhere must not be picked up.
    const auto open = [&](const char* file, void*& handle) {
        const std::string path = folder_ + "/" + file;
        // `RTLD_NOW` makes a missing dependency fail here rather than in the middle of a session;
        // `RTLD_LOCAL` keeps the six drivers' same-named exports from resolving into each other.
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            // `dlerror` may give null, and then the text carries no reason in parentheses.
            const char* why = dlerror();
            failure = std::string(text::kDriverLoadFailed) + path +
                      (why ? std::string(" (") + why + ")" : "");
        }
        return handle != nullptr;
    };
    const auto bind = [&](void* handle, const char* file, const char* name, void*& fn) {
        fn = dlsym(handle, name);
        if (fn == nullptr)
            failure =
                std::string(text::kDriverLoadFailed) + folder_ + "/" + file + " (" + name + ")";
        return fn != nullptr;
    };
    // The reader first: KeyDrvF is linked with it and must share this instance.
    bool ok = open(kReaderFile, reader_);
    // `ok` is part of each loop condition, so binding stops at the first symbol that is missing.
    for (std::size_t i = 0; ok && i < kReaderOps.size(); ++i)
        ok = bind(reader_, kReaderFile, kReaderOps[i], readerFn_[i]);
    // Drivers open in file order; after a failure the later entries stay null for `Unload`.
    for (std::size_t d = 0; ok && d < drivers_.size(); ++d) {
        ok = open(kDriverFiles[d], drivers_[d].handle);
        for (std::size_t i = 0; ok && i < kOpNames.size(); ++i)
            ok = bind(drivers_[d].handle, kDriverFiles[d], kOpNames[i], drivers_[d].fn[i]);
    }
    if (!ok) {
        Unload();
        return false;
    }
    loaded_ = true;
    return true;
}

// `family_` minus one selects the library, e.g. HB (3) gives index 2, libKeyDrvC. This is only
// meaningful while a session is open, because the `None` cases never call it.
template <typename Fn>
Fn CardDispatch::Get(Op op) const {
    const int index = static_cast<int>(family_) - 1;
    return reinterpret_cast<Fn>(drivers_[static_cast<std::size_t>(index)].fn[op]);
}

// Probes the families in enum order and keeps the first init that reports success. It returns
// false while a session is already open or before `Load`.
bool CardDispatch::DetectKey() {
    if (open_ || !loaded_) return false;
    family_ = Family::None;
    void* handle = nullptr;
    if (reinterpret_cast<DrvInitH>(drivers_[0].fn[kInit])(kPort, &handle)) {
        deviceHandle_ = handle;
        family_ = Family::Watch;
    } else if (reinterpret_cast<DrvInitZ>(drivers_[1].fn[kInit])(kPort, 0)) {
        family_ = Family::ZS;
    } else if (reinterpret_cast<DrvInitC>(drivers_[2].fn[kInit])(kPort)) {
        family_ = Family::HB;
    } else if (handle = nullptr,
               reinterpret_cast<DrvInitH>(drivers_[3].fn[kInit])(kPort, &handle)) {
        // `handle` was reset to null just before this probe, so nothing an earlier failed probe
        // wrote into it is kept.
        deviceHandle_ = handle;
        family_ = Family::HT;
    } else if (handle = nullptr,
               reinterpret_cast<DrvInitH>(drivers_[4].fn[kInit])(kPort, &handle)) {
        deviceHandle_ = handle;
        family_ = Family::FT;
    } else {
        // The MW family needs the reader opened first; a nonzero `mw_init` result means failure.
        // The reset's answer and result are not used.
        long reader = 0;
        if (reinterpret_cast<MwInit>(readerFn_[0])(0, 0, &reader) != 0) return false;
        unsigned char answer[32] = {};
        int answerLength = sizeof answer;
        reinterpret_cast<MwReset>(readerFn_[1])(reader, answer, &answerLength);
        const long ctx = reinterpret_cast<DrvInitF>(drivers_[5].fn[kInit])(reader);
        if (BadContext(ctx)) {
            // The reader is closed again, so a false return leaves nothing open.
            reinterpret_cast<MwClose>(readerFn_[3])(reader);
            return false;
        }
        readerHandle_ = reader;
        cardContext_ = ctx;
        family_ = Family::MW;
    }
    // `open_` is set only here; every false return leaves it false and `family_` at `None`.
    open_ = true;
    return true;
}

// Each family's exit gets the handle or context its init produced; MW also closes the reader after
// the card context. Calling it without a session does nothing.
void CardDispatch::CloseSession() {
    if (!open_) return;
    switch (family_) {
        case Family::Watch:
        case Family::HT:
        case Family::FT: Get<DrvExitH>(kExit)(deviceHandle_); break;
        case Family::ZS: Get<DrvExitZ>(kExit)(0); break;
        case Family::HB: Get<DrvExitC>(kExit)(); break;
        case Family::MW:
            Get<DrvExitF>(kExit)(cardContext_);
            reinterpret_cast<MwClose>(readerFn_[3])(readerHandle_);
            break;
        case Family::None: break;
    }
    // `family_` keeps its value after closing; `DetectKey` resets it before probing.
    open_ = false;
    deviceHandle_ = nullptr;
    readerHandle_ = 0;
    cardContext_ = 0;
}

// `errno` is cleared first so an old value is never read as a status word. MW returns at once,
// because `PinFailureText` asks its card for the status instead.
bool CardDispatch::VerifyPin(const char* pin, int length) {
    if (!open_) return false;
    lastVerifyStatus_ = 0;
    int ok = 0;
    errno = 0;
    switch (family_) {
        case Family::Watch:
        case Family::HT:
        case Family::FT: ok = Get<DrvVerifyUserPinH>(kVerify)(pin, length, deviceHandle_); break;
        case Family::ZS: ok = Get<DrvVerifyUserPinZ>(kVerify)(pin, length, 0); break;
        case Family::HB: ok = Get<DrvVerifyUserPinC>(kVerify)(pin, length); break;
        case Family::MW: return Get<DrvVerifyUserPinF>(kVerify)(cardContext_, pin, length) != 0;
        case Family::None: return false;
    }
    // The card's status word is left in errno; take it before anything else can touch it.
    lastVerifyStatus_ = errno;
    return ok != 0;
}

bool CardDispatch::ReadCertificate(std::string& base64) {
    if (!open_) return false;
    // `length` goes in as the buffer capacity and comes back as the DER size the driver wrote.
    std::vector<unsigned char> der(kCertBufferSize);
    int length = kCertBufferSize;
    int ok = 0;
    switch (family_) {
        case Family::Watch:
        case Family::HT:
        case Family::FT:
            Get<DrvSetCertNoH>(kSetCertNo)(kCertNumber, deviceHandle_);
            ok = Get<DrvReadCertH>(kReadCert)(der.data(), &length, deviceHandle_);
            break;
        case Family::ZS:
            Get<DrvSetCertNoZ>(kSetCertNo)(kCertNumber, 0);
            ok = Get<DrvReadCertZ>(kReadCert)(der.data(), &length, 0);
            break;
        case Family::HB:
            Get<DrvSetCertNoC>(kSetCertNo)(kCertNumber);
            ok = Get<DrvReadCertC>(kReadCert)(der.data(), &length);
            break;
        case Family::MW:
            Get<DrvSetCertNoF>(kSetCertNo)(cardContext_, kCertNumber);
            ok = Get<DrvReadCertF>(kReadCert)(cardContext_, der.data(), &length);
            break;
        case Family::None: break;
    }
    if (!ok) {
        error_.Set(text::kReadCertFailed);
        return false;
    }
    // No length is trusted beyond the buffer the driver was given.
    if (length <= 0 || length > kCertBufferSize) {
        WrongLength("DrvReadCert", length, kCertBufferSize);
        return false;
    }
    // The text with its terminating zero must fit the caller's 5120 bytes: at most 3741
    // DER bytes.
    if (EncodedSize(static_cast<std::size_t>(length)) + 1 >
        static_cast<std::size_t>(kCertBufferSize)) {
        error_.Set(text::kReadCertFailed);
        return false;
    }
    // One-byte to 3741-byte DER passes the checks above, so this is the only path that fills
    // `base64`.
    base64 = Base64EncodeToString(der.data(), static_cast<std::size_t>(length));
    return true;
}

// `*signatureLength` is in/out: the capacity in, the bytes written out. It checks the signature's
// size but not its content.
bool CardDispatch::SignWithKey(const std::uint8_t* data, int length, std::uint8_t* signature,
                               int* signatureLength) {
    if (!open_) return false;
    // Read before the driver overwrites it, since the check below needs the original capacity.
    const int capacity = *signatureLength;
    int ok = 0;
    constexpr int kAlg = QORN_DRV_ALG_SHA1_RSA;
    switch (family_) {
        case Family::Watch:
        case Family::HT:
        case Family::FT:
            Get<DrvSetCertNoH>(kSetCertNo)(kCertNumber, deviceHandle_);
            ok = Get<DrvSignDigestH>(kSign)(data, length, kAlg, signature, signatureLength,
                                            deviceHandle_);
            break;
        case Family::ZS:
            Get<DrvSetCertNoZ>(kSetCertNo)(kCertNumber, 0);
            ok = Get<DrvSignDigestZ>(kSign)(data, length, kAlg, signature, signatureLength, 0);
            break;
        case Family::HB:
            Get<DrvSetCertNoC>(kSetCertNo)(kCertNumber);
            ok = Get<DrvSignDigestC>(kSign)(data, length, kAlg, signature, signatureLength);
            break;
        case Family::MW:
            Get<DrvSetCertNoF>(kSetCertNo)(cardContext_, kCertNumber);
            ok = Get<DrvSignDigestF>(kSign)(cardContext_, data, length, kAlg, signature,
                                            signatureLength);
            break;
        case Family::None: break;
    }
    if (!ok) return false;  // the caller says what failed
    // A zero-length signature is rejected here, whereas `DecryptKey` accepts zero and leaves short
    // results to its caller.
    if (*signatureLength <= 0 || *signatureLength > capacity) {
        WrongLength("DrvSignDigest", *signatureLength, capacity);
        return false;
    }
    return true;
}

// Same in/out length contract as `SignWithKey`, but a driver failure sets its own text here.
bool CardDispatch::DecryptKey(const std::uint8_t* input, int length, std::uint8_t* output,
                              int* outputLength) {
    if (!open_) return false;
    const int capacity = *outputLength;
    int ok = 0;
    switch (family_) {
        case Family::Watch:
        case Family::HT:
        case Family::FT:
            Get<DrvSetCertNoH>(kSetCertNo)(kCertNumber, deviceHandle_);
            ok = Get<DrvRSADecryptH>(kDecrypt)(input, length, output, outputLength, deviceHandle_);
            break;
        case Family::ZS:
            Get<DrvSetCertNoZ>(kSetCertNo)(kCertNumber, 0);
            ok = Get<DrvRSADecryptZ>(kDecrypt)(input, length, output, outputLength, 0);
            break;
        case Family::HB:
            Get<DrvSetCertNoC>(kSetCertNo)(kCertNumber);
            ok = Get<DrvRSADecryptC>(kDecrypt)(input, length, output, outputLength);
            break;
        case Family::MW:
            Get<DrvSetCertNoF>(kSetCertNo)(cardContext_, kCertNumber);
            ok = Get<DrvRSADecryptF>(kDecrypt)(cardContext_, input, length, output, outputLength);
            break;
        case Family::None: break;
    }
    if (!ok) {
        error_.Set(text::kPrivateDecryptFailed);
        return false;
    }
    // Zero passes; the envelope code rejects anything shorter than the 16-byte session key.
    if (*outputLength < 0 || *outputLength > capacity) {
        WrongLength("DrvRSADecrypt", *outputLength, capacity);
        return false;
    }
    return true;
}

// For example, MW with 600 bytes against 512 gives "MW DrvSignDigest 600 字节，缓冲区为 512 字节";
// `snprintf` cuts anything past 159 bytes.
void CardDispatch::WrongLength(const char* operation, int length, int capacity) {
    char detail[160];
    std::snprintf(detail, sizeof detail, "%s %s %d 字节，缓冲区为 %d 字节", FamilyTag(family_),
                  operation, length, capacity);
    error_.Set(std::string(text::kDriverAnsweredWrongly) + detail);
}

// ISO 7816 status words: 0x6983 and 0x63C0 mean no tries are left, while 0x63C1 to 0x63CF carry
// the remaining tries in the low nibble, e.g. 0x63C2 gives 2. Everything else, including the 0
// used for unreadable answers, gets the generic text.
std::string CardDispatch::TextForStatus(unsigned status) {
    if (status == 0x6983 || status == 0x63C0) return text::kPinLocked;
    if (status > 0x63C0 && status <= 0x63CF) {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, text::kPinWrongTriesLeft,
                      static_cast<int>(status & 0x0F));
        return buffer;
    }
    return text::kPinWrongUnknown;
}

// Without a session the text is empty. Non-MW families use the `errno` value captured by
// `VerifyPin`.
std::string CardDispatch::PinFailureText() {
    if (!open_) return {};
    if (family_ != Family::MW) return TextForStatus(static_cast<unsigned>(lastVerifyStatus_));
    // Ask the card for its state with a VERIFY without data: unlike sending the PIN again,
    // this costs no try.
    const unsigned char command[4] = {0x00, 0x20, 0x00, 0x01};
    unsigned char response[512] = {};
    int responseLength = sizeof response;
    reinterpret_cast<MwProtocol>(readerFn_[2])(readerHandle_, sizeof command, command,
                                               &responseLength, response);
    // `responseLength` goes in as 512 and comes back as the answer's size; a size without room for
    // a status word, or beyond the buffer, gets the generic text.
    if (responseLength < 2 || responseLength > static_cast<int>(sizeof response))
        return TextForStatus(0);
    // The status word is the last two bytes, e.g. an answer ending 63 C1 gives 0x63C1, one try
    // left; 0x9000 means the card reports nothing to say.
    const unsigned status =
        unsigned{response[responseLength - 2]} << 8 | response[responseLength - 1];
    if (status == 0x9000) return {};
    return TextForStatus(status);
}

}  // namespace qorn
