// Stand-in card drivers: a soft token kept in a folder. The same source builds every family's
// driver (the calling form is chosen by QORN_DRV_FORM_*) and the reader driver MwUsbD
// (QORN_DRV_READER) whose virtual card answers VERIFY commands.
//
// Token folder (named by the environment variable QORN_DRV_TOKEN_ENV; present when it exists):
//   cert.der  the DER certificate        key.pem  the RSA private key (PEM)
//   pin       the PIN as text            tries    remaining tries, decimal, written back
//   wrong     (optional) one word: the driver answers a length that cannot be right, to show
//             the library trusts none: cert-length, cert-negative, cert-empty,
//             signature-length, signature-empty, decrypt-length, decrypt-short,
//             response-length. Nothing is ever written beyond a buffer given.
// QORN_DRIVER_LOG, when set, names a file that gets one line per driver call (never a PIN).
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "keylib/drivers/KeyDrv.h"

// Exports each driver entry point with C linkage and default visibility, so the library can find
// it by its plain name.
#define QORN_DRV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Two-byte card status words; PutStatus writes them high byte first and DoVerify leaves them in
// errno.
constexpr unsigned kSwOk = 0x9000;
constexpr unsigned kSwBlocked = 0x6983;
constexpr unsigned kSwMemoryFailure = 0x6581;
// The low four bits carry the remaining tries, filled in by StatusForTries.
constexpr unsigned kSwTriesLeft = 0x63C0;
constexpr unsigned kSwWrongLength = 0x6700;
constexpr unsigned kSwBadParams = 0x6A86;
constexpr unsigned kSwBadInstruction = 0x6D00;

// Opens and closes the log file on every call, and each line starts with the build's driver name
// so several drivers can share one log. errno is saved and restored so logging never changes what
// a caller reads from it.
void Log(const char* format, ...) {
    const char* path = std::getenv("QORN_DRIVER_LOG");
    if (path == nullptr || *path == '\0') return;
    const int saved = errno;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s ", QORN_DRV_NAME);
        va_list args;
        va_start(args, format);
        std::vfprintf(f, format, args);
        va_end(args);
        std::fputc('\n', f);
        std::fclose(f);
    }
    errno = saved;
}

// Looked up on every call, so the token counts as present only while the variable names an
// existing directory; an empty result means no card.
std::string Folder() {
    const char* folder = std::getenv(QORN_DRV_TOKEN_ENV);
    struct stat st {};
    if (folder == nullptr || *folder == '\0' || ::stat(folder, &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return folder;
}

// Reads the whole file as bytes; returns false when it cannot be opened or a read error occurs.
bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Drops trailing newlines, carriage returns and spaces, so a pin file saved as "1234\r\n" compares
// as "1234".
std::string_view TrimLineEnd(std::string_view s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.remove_suffix(1);
    return s;
}

// The wrong answer the token folder asks for, if any.
bool Wrong(const char* answer) {
    // The file is read again on every check, so a change takes effect on the next call; the word
    // must match exactly once trailing whitespace is trimmed.
    std::string word;
    return ReadFile(Folder() + "/wrong", word) && TrimLineEnd(word) == answer;
}

// Reads the remaining tries; -1 when the token's counter cannot be read.
int ReadTries(const std::string& folder) {
    std::string text;
    if (!ReadFile(folder + "/tries", text)) return -1;
    const std::string t(TrimLineEnd(text));
    // Only one to four decimal digits are accepted, so atoi cannot overflow, and a sign or other
    // text counts as unreadable.
    if (t.empty() || t.size() > 4 || t.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::atoi(t.c_str());
}

// Truncates and rewrites the counter; a failed write is reported, so CheckPin fails instead of
// reporting a try it did not save.
bool WriteTries(const std::string& folder, int tries) {
    std::ofstream out(folder + "/tries", std::ios::binary | std::ios::trunc);
    out << tries << '\n';
    return static_cast<bool>(out);
}

// -1 maps to a memory failure and 0 to blocked; otherwise the count goes into the low four bits,
// capped at 15, so 3 gives 0x63C3 and 20 gives 0x63CF.
unsigned StatusForTries(int tries) {
    if (tries < 0) return kSwMemoryFailure;
    if (tries == 0) return kSwBlocked;
    return kSwTriesLeft | static_cast<unsigned>(tries > 15 ? 15 : tries);
}

// Checks a PIN against the token; the stored PIN goes through the same transform as the
// presented one. Uses a try on a mismatch.
template <typename Transform>
unsigned CheckPin(const std::string& folder, std::string_view presented, Transform transform) {
    std::string stored;
    const int tries = ReadTries(folder);
    // An unreadable counter or pin file fails before any comparison, and a counter of 0 blocks
    // without looking at the PIN.
    if (tries < 0 || !ReadFile(folder + "/pin", stored)) return kSwMemoryFailure;
    if (tries == 0) return kSwBlocked;
    std::string expected(TrimLineEnd(stored));
    for (char& c : expected) c = static_cast<char>(transform(static_cast<unsigned char>(c)));
    const bool match = expected == presented;
    // Both copies of the stored PIN are overwritten before returning.
    std::fill(stored.begin(), stored.end(), '\0');
    std::fill(expected.begin(), expected.end(), '\0');
    // A match leaves the counter unchanged; only a mismatch writes back one fewer, so 3 becomes 2
    // and the answer is 0x63C2.
    if (match) return kSwOk;
    if (!WriteTries(folder, tries - 1)) return kSwMemoryFailure;
    return StatusForTries(tries - 1);
}

// Used where the PIN reaches CheckPin exactly as the caller passed it.
[[maybe_unused]] unsigned char Identity(unsigned char c) { return c; }

// Each four-bit half above 9 is reduced by 9: digits and "A" to "F" stay as they are.
[[maybe_unused]] unsigned char CardTransform(unsigned char c) {
    // For example 0x4A ("J") becomes 0x41 ("A"), and 0xFF becomes 0x66, so different bytes can map
    // to the same value.
    unsigned hi = c >> 4, lo = c & 0x0F;
    if (hi > 9) hi -= 9;
    if (lo > 9) lo -= 9;
    return static_cast<unsigned char>(hi << 4 | lo);
}

// Writes the status word high byte first and sets the length to 2, so 0x63C2 gives 63 C2. The
// caller must already have checked that the response holds at least two bytes.
[[maybe_unused]] void PutStatus(unsigned sw, unsigned char* response, int* length) {
    response[0] = static_cast<unsigned char>(sw >> 8);
    response[1] = static_cast<unsigned char>(sw & 0xFF);
    *length = 2;
}

#if !defined(QORN_DRV_READER)

// One session shared by all entry points of whichever form is built. open is set by a successful
// init, verified by a successful PIN check, and certNo by DrvSetCertNo. reader is set only by the
// card-context form's DrvInit.
struct Token {
    bool open = false;
    bool verified = false;
    int certNo = 0;
    long reader = 0;
} g_token;

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Reads key.pem on every call with no passphrase callback; a missing file or a key that does not
// parse gives null, and the caller then fails.
std::unique_ptr<EVP_PKEY, PkeyFree> LoadKey() {
    const std::string path = Folder() + "/key.pem";
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return nullptr;
    EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    return std::unique_ptr<EVP_PKEY, PkeyFree>(key);
}

// handleOk is each form's own check of its handle, context or reserved argument; a prior
// successful init is also required.
bool Usable(bool handleOk) { return handleOk && g_token.open; }

// Only the port name "USB1" is accepted, and only while the token folder exists; a new init resets
// the certificate number and verification.
[[maybe_unused]] bool DoInit(const char* port) {
    if (port == nullptr || std::strcmp(port, "USB1") != 0 || Folder().empty()) return false;
    g_token = Token{};
    g_token.open = true;
    return true;
}

// An exit with a foreign handle leaves the session open; every form's DrvExit still returns 1.
void DoExit(bool handleOk) {
    if (handleOk) g_token = Token{};
}

// Logs the PIN length only. On failure, verified is cleared, the status word goes to errno and 0
// is returned; a wrong PIN with two tries left leaves errno 0x63C2. A closed session or negative
// length reports a memory failure without touching the counter.
[[maybe_unused]] int DoVerify(const char* pin, int length, bool handleOk) {
    Log("DrvVerifyUserPin length=%d", length);
    unsigned sw = kSwMemoryFailure;
    if (Usable(handleOk) && pin != nullptr && length >= 0)
        sw = CheckPin(Folder(), std::string_view(pin, static_cast<std::size_t>(length)), Identity);
    if (sw == kSwOk) {
        g_token.verified = true;
        return 1;
    }
    g_token.verified = false;
    errno = static_cast<int>(sw);  // the card's status word, as the real drivers leave it
    return 0;
}

// Any number is stored, but read, sign and decrypt work only for certificate 1.
int DoSetCertNo(int number, bool handleOk) {
    Log("DrvSetCertNo %d", number);
    if (!Usable(handleOk)) return 0;
    g_token.certNo = number;
    return 1;
}

// *length is the buffer's capacity on entry and the certificate's length on success; a certificate
// larger than the capacity fails before anything is copied. The wrong-length words only change the
// reported length after a copy that fits.
int DoReadCert(unsigned char* cert, int* length, bool handleOk) {
    Log("DrvReadCert capacity=%d", length ? *length : -1);
    std::string der;
    if (!Usable(handleOk) || g_token.certNo != 1 || cert == nullptr || length == nullptr ||
        !ReadFile(Folder() + "/cert.der", der) || der.size() > static_cast<std::size_t>(*length))
        return 0;
    std::memcpy(cert, der.data(), der.size());
    *length = static_cast<int>(der.size());
    if (Wrong("cert-length")) *length = 100000;
    if (Wrong("cert-negative")) *length = -5;
    if (Wrong("cert-empty")) *length = 0;
    return 1;
}

// Needs a verified PIN, certificate 1 and algorithm QORN_DRV_ALG_SHA1_RSA, and hashes the data
// itself with SHA-1. The first EVP_DigestSign call, with a null buffer, only asks for the
// signature size; that size is checked against *signatureLength before the second call writes.
int DoSign(const unsigned char* data, int length, int algorithm, unsigned char* signature,
           int* signatureLength, bool handleOk) {
    Log("DrvSignDigest algorithm=%d capacity=%d", algorithm,
        signatureLength ? *signatureLength : -1);
    if (!Usable(handleOk) || !g_token.verified || g_token.certNo != 1 ||
        algorithm != QORN_DRV_ALG_SHA1_RSA || data == nullptr || length < 0 ||
        signature == nullptr || signatureLength == nullptr || *signatureLength < 0)
        return 0;
    auto key = LoadKey();
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> md(EVP_MD_CTX_new());
    if (!key || !md || EVP_DigestSignInit(md.get(), nullptr, EVP_sha1(), nullptr, key.get()) != 1)
        return 0;
    std::size_t size = 0;
    if (EVP_DigestSign(md.get(), nullptr, &size, data, static_cast<std::size_t>(length)) != 1 ||
        size > static_cast<std::size_t>(*signatureLength))
        return 0;
    if (EVP_DigestSign(md.get(), signature, &size, data, static_cast<std::size_t>(length)) != 1)
        return 0;
    *signatureLength = static_cast<int>(size);
    if (Wrong("signature-length")) *signatureLength = 100000;
    if (Wrong("signature-empty")) *signatureLength = 0;
    return 1;
}

// Decrypts with PKCS#1 v1.5 padding into a scratch buffer the size of the key. It copies out only
// when the plaintext fits *outputLength, and wipes the scratch buffer before returning success.
int DoDecrypt(const unsigned char* input, int length, unsigned char* output, int* outputLength,
              bool handleOk) {
    Log("DrvRSADecrypt length=%d capacity=%d", length, outputLength ? *outputLength : -1);
    if (!Usable(handleOk) || !g_token.verified || g_token.certNo != 1 || input == nullptr ||
        length <= 0 || output == nullptr || outputLength == nullptr || *outputLength < 0)
        return 0;
    auto key = LoadKey();
    if (!key) return 0;
    std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
        return 0;
    std::vector<unsigned char> plain(static_cast<std::size_t>(EVP_PKEY_get_size(key.get())));
    std::size_t size = plain.size();
    if (EVP_PKEY_decrypt(ctx.get(), plain.data(), &size, input, static_cast<std::size_t>(length)) !=
            1 ||
        size > static_cast<std::size_t>(*outputLength))
        return 0;
    std::memcpy(output, plain.data(), size);
    *outputLength = static_cast<int>(size);
    if (Wrong("decrypt-length")) *outputLength = 100000;
    if (Wrong("decrypt-short")) *outputLength = 5;
    std::fill(plain.begin(), plain.end(), 0);
    return 1;
}

#endif

}  // namespace

#if defined(QORN_DRV_FORM_H)

// The handle is the address of the shared session; it is nulled first so a failed init never hands
// back a usable handle.
QORN_DRV_EXPORT int DrvInit(const char* port, void** handle) {
    Log("DrvInit %s", port ? port : "(null)");
    if (handle == nullptr) return 0;
    *handle = nullptr;
    if (!DoInit(port)) return 0;
    *handle = &g_token;
    return 1;
}
// Returns 1 even when the handle is not this driver's.
QORN_DRV_EXPORT int DrvExit(void* handle) {
    Log("DrvExit");
    DoExit(handle == &g_token);
    return 1;
}
QORN_DRV_EXPORT int DrvVerifyUserPin(const char* pin, int length, void* handle) {
    return DoVerify(pin, length, handle == &g_token);
}
QORN_DRV_EXPORT int DrvSetCertNo(int number, void* handle) {
    return DoSetCertNo(number, handle == &g_token);
}
QORN_DRV_EXPORT int DrvReadCert(unsigned char* cert, int* length, void* handle) {
    return DoReadCert(cert, length, handle == &g_token);
}
QORN_DRV_EXPORT int DrvSignDigest(const unsigned char* data, int length, int algorithm,
                                  unsigned char* signature, int* signatureLength, void* handle) {
    return DoSign(data, length, algorithm, signature, signatureLength, handle == &g_token);
}
QORN_DRV_EXPORT int DrvRSADecrypt(const unsigned char* input, int length, unsigned char* output,
                                  int* outputLength, void* handle) {
    return DoDecrypt(input, length, output, outputLength, handle == &g_token);
}

#elif defined(QORN_DRV_FORM_Z)

// The reserved argument must be 0 on every call; any other value is treated like a wrong handle.
QORN_DRV_EXPORT int DrvInit(const char* port, int reserved) {
    Log("DrvInit %s", port ? port : "(null)");
    return reserved == 0 && DoInit(port) ? 1 : 0;
}
QORN_DRV_EXPORT int DrvExit(int reserved) {
    Log("DrvExit");
    DoExit(reserved == 0);
    return 1;
}
QORN_DRV_EXPORT int DrvVerifyUserPin(const char* pin, int length, int reserved) {
    return DoVerify(pin, length, reserved == 0);
}
QORN_DRV_EXPORT int DrvSetCertNo(int number, int reserved) {
    return DoSetCertNo(number, reserved == 0);
}
QORN_DRV_EXPORT int DrvReadCert(unsigned char* cert, int* length, int reserved) {
    return DoReadCert(cert, length, reserved == 0);
}
QORN_DRV_EXPORT int DrvSignDigest(const unsigned char* data, int length, int algorithm,
                                  unsigned char* signature, int* signatureLength, int reserved) {
    return DoSign(data, length, algorithm, signature, signatureLength, reserved == 0);
}
QORN_DRV_EXPORT int DrvRSADecrypt(const unsigned char* input, int length, unsigned char* output,
                                  int* outputLength, int reserved) {
    return DoDecrypt(input, length, output, outputLength, reserved == 0);
}

#elif defined(QORN_DRV_FORM_C)

// No handle is passed, so every call addresses the one session.
QORN_DRV_EXPORT int DrvInit(const char* port) {
    Log("DrvInit %s", port ? port : "(null)");
    return DoInit(port) ? 1 : 0;
}
QORN_DRV_EXPORT int DrvExit(void) {
    Log("DrvExit");
    DoExit(true);
    return 1;
}
QORN_DRV_EXPORT int DrvVerifyUserPin(const char* pin, int length) {
    return DoVerify(pin, length, true);
}
QORN_DRV_EXPORT int DrvSetCertNo(int number) { return DoSetCertNo(number, true); }
QORN_DRV_EXPORT int DrvReadCert(unsigned char* cert, int* length) {
    return DoReadCert(cert, length, true);
}
QORN_DRV_EXPORT int DrvSignDigest(const unsigned char* data, int length, int algorithm,
                                  unsigned char* signature, int* signatureLength) {
    return DoSign(data, length, algorithm, signature, signatureLength, true);
}
QORN_DRV_EXPORT int DrvRSADecrypt(const unsigned char* input, int length, unsigned char* output,
                                  int* outputLength) {
    return DoDecrypt(input, length, output, outputLength, true);
}

#elif defined(QORN_DRV_FORM_F)

// The card is reached through the reader driver this library is linked with.
extern "C" int mw_protocol(long reader, int commandLength, const unsigned char* command,
                           int* responseLength, unsigned char* response);

namespace {
// The card context that DrvInit hands out, and that later calls are compared against, is the
// address of the shared session as a long.
long Context() { return reinterpret_cast<long>(&g_token); }
}  // namespace

// Returns 0x2001 for a zero reader, 0x2002 without a token folder and 0x2003 when key.pem is not
// readable. On success it returns the context and keeps the reader for PIN checks.
QORN_DRV_EXPORT long DrvInit(long reader) {
    Log("DrvInit reader=%ld", reader);
    if (reader == 0) return 0x2001;
    const std::string folder = Folder();
    if (folder.empty()) return 0x2002;
    if (::access((folder + "/key.pem").c_str(), R_OK) != 0) return 0x2003;
    g_token = Token{};
    g_token.open = true;
    g_token.reader = reader;
    return Context();
}
QORN_DRV_EXPORT int DrvExit(long context) {
    Log("DrvExit");
    DoExit(context == Context());
    return 1;
}
// Sends the PIN to the card through the reader driver instead of CheckPin. The command is the
// header 00 20 00 01, a length byte, then each PIN byte through CardTransform. The 20-byte limit
// keeps it within 25 bytes; "12" gives 00 20 00 01 02 31 32, seven bytes.
QORN_DRV_EXPORT int DrvVerifyUserPin(long context, const char* pin, int length) {
    Log("DrvVerifyUserPin length=%d", length);
    if (!Usable(context == Context()) || pin == nullptr || length < 0 || length > 20) return 0;
    unsigned char command[25] = {0x00, 0x20, 0x00, 0x01, static_cast<unsigned char>(length)};
    for (int i = 0; i < length; ++i)
        command[5 + i] = CardTransform(static_cast<unsigned char>(pin[i]));
    unsigned char response[512];
    int responseLength = sizeof response;
    const int ok = mw_protocol(g_token.reader, 5 + length, command, &responseLength, response);
    std::memset(command, 0, sizeof command);
    // Needs a true return and a reported length between 2 and the buffer size, so a misreported
    // length such as 100000 cannot index past the buffer; the last two bytes must be 90 00.
    g_token.verified = ok && responseLength >= 2 &&
                       responseLength <= static_cast<int>(sizeof response) &&
                       response[responseLength - 2] == 0x90 && response[responseLength - 1] == 0x00;
    return g_token.verified ? 1 : 0;
}
QORN_DRV_EXPORT int DrvSetCertNo(long context, int number) {
    return DoSetCertNo(number, context == Context());
}
QORN_DRV_EXPORT int DrvReadCert(long context, unsigned char* cert, int* length) {
    return DoReadCert(cert, length, context == Context());
}
QORN_DRV_EXPORT int DrvSignDigest(long context, const unsigned char* data, int length,
                                  int algorithm, unsigned char* signature, int* signatureLength) {
    return DoSign(data, length, algorithm, signature, signatureLength, context == Context());
}
QORN_DRV_EXPORT int DrvRSADecrypt(long context, const unsigned char* input, int length,
                                  unsigned char* output, int* outputLength) {
    return DoDecrypt(input, length, output, outputLength, context == Context());
}

#elif defined(QORN_DRV_READER)

namespace {
constexpr long kReaderHandle = 0x51524452;  // any nonzero value
// Reader state: open after mw_init, and verified after a VERIFY whose PIN matched; mw_reset clears
// verified and mw_close clears both.
struct Reader {
    bool open = false;
    bool verified = false;
} g_reader;
bool ReaderOk(long reader) { return reader == kReaderHandle && g_reader.open; }
}  // namespace

// Returns 0 on success, 1 for a null handle pointer and 0x0101 without a token folder; port and
// baud are not used.
QORN_DRV_EXPORT unsigned short mw_init(int port, int baud, long* reader) {
    Log("mw_init");
    if (reader == nullptr) return 1;
    *reader = 0;
    if (Folder().empty()) return 0x0101;  // no card in the reader
    g_reader = Reader{};
    g_reader.open = true;
    *reader = kReaderHandle;
    return 0;
}

// Needs room for the four-byte reset answer; a reset drops any PIN verification, so the next
// command starts unverified.
QORN_DRV_EXPORT int mw_reset(long reader, unsigned char* answer, int* length) {
    Log("mw_reset capacity=%d", length ? *length : -1);
    static const unsigned char kAnswer[] = {0x3B, 0x02, 0x14, 0x50};
    if (!ReaderOk(reader) || answer == nullptr || length == nullptr ||
        *length < static_cast<int>(sizeof kAnswer))
        return 1;
    g_reader.verified = false;
    std::memcpy(answer, kAnswer, sizeof kAnswer);
    *length = sizeof kAnswer;
    return 0;
}

// Returns 0 only for a bad handle or bad buffers; every other command returns 1 with a two-byte
// status. Only VERIFY (0x20 with class 0, P1 0, P2 1) is handled, and its length byte must match
// the data. Length 7 with a length byte of 2 checks two PIN bytes; length 6 with the same byte
// gives kSwWrongLength.
QORN_DRV_EXPORT int mw_protocol(long reader, int commandLength, const unsigned char* command,
                                int* responseLength, unsigned char* response) {
    if (!ReaderOk(reader) || command == nullptr || commandLength < 4 || responseLength == nullptr ||
        response == nullptr || *responseLength < 2)
        return 0;
    unsigned sw;
    if (command[1] != 0x20) {
        Log("mw_protocol INS=%02X", command[1]);
        sw = kSwBadInstruction;
    } else if (command[0] != 0x00 || command[2] != 0x00 || command[3] != 0x01) {
        Log("mw_protocol VERIFY bad parameters");
        sw = kSwBadParams;
    } else if (commandLength == 4 || (commandLength == 5 && command[4] == 0)) {
        // VERIFY without data: the card's state only, no try used.
        Log("mw_protocol VERIFY status");
        // Answers kSwOk while verified, otherwise the tries status, such as 0x63C3 with three
        // tries left.
        sw = g_reader.verified ? kSwOk : StatusForTries(ReadTries(Folder()));
    } else if (commandLength == 5 + command[4]) {
        Log("mw_protocol VERIFY length=%d", command[4]);
        // The stored PIN goes through CardTransform too, so it can match the transformed bytes the
        // card-context form's DrvVerifyUserPin sends.
        sw = CheckPin(Folder(),
                      std::string_view(reinterpret_cast<const char*>(command + 5), command[4]),
                      CardTransform);
        g_reader.verified = sw == kSwOk;
    } else {
        Log("mw_protocol VERIFY wrong length");
        sw = kSwWrongLength;
    }
    PutStatus(sw, response, responseLength);
    // Only the reported length is wrong; the two bytes written stay within the buffer.
    if (Wrong("response-length")) *responseLength = 100000;
    return 1;
}

// Always returns 0; a foreign handle leaves the reader open.
QORN_DRV_EXPORT int mw_close(long reader) {
    Log("mw_close");
    if (reader == kReaderHandle) g_reader = Reader{};
    return 0;
}

#else
#error "choose a driver form"
#endif
