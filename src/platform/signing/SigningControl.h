#pragma once
// The key issuer's signing control (TSBQoRNEnAndSign): reads the user's
// certificate from the USB key and signs texts. Windows call their own
// instance on the user-interface thread; the boolean operations answer true
// on success. Here the key is a PKCS#11 token.
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace pwmt {

// Raised by OpenKeyForLogin when the certificate client (the PKCS#11 module)
// cannot be loaded at all.
class ESigningControlMissing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TSBQoRNEnAndSign {
public:
    virtual ~TSBQoRNEnAndSign() = default;
    virtual bool OpenKeyForLogin() = 0;
    // Ends the operation (the token's login is kept); harmless when nothing
    // is open.
    virtual bool CloseKey() = 0;
    // Base64 signature of the last SignData.
    virtual std::string GetSignedData() = 0;
    virtual bool ReadCert() = 0;
    // Base64 of the DER certificate read by ReadCert.
    virtual std::string GetCert() = 0;
    // Signs the GBK bytes of the (UTF-8) text: RSA PKCS#1 v1.5 with SHA-256.
    virtual bool SignData(const std::string& text) = 0;
    virtual bool OpenCert() = 0;
};

// A PIN on its way to the token: one fixed buffer (never reallocated, so no
// stray copy is left behind), wiped when cleared and when it goes.
class PinBuffer {
public:
    static constexpr std::size_t kCapacity = 256;
    PinBuffer() = default;
    ~PinBuffer() { Clear(); }
    PinBuffer(const PinBuffer&) = delete;
    PinBuffer& operator=(const PinBuffer&) = delete;

    // False, and nothing appended, when the bytes would not fit.
    bool Append(const char* data, std::size_t size);
    void Clear();
    unsigned char* Data() { return bytes_.data(); }
    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }

private:
    std::array<unsigned char, kCapacity> bytes_{};
    std::size_t size_ = 0;
};

// Overwrites memory that held a secret (not optimised away).
void WipeBytes(void* data, std::size_t size);
// Overwrites the string's characters before it is freed.
void WipeString(std::string& s);

// Asks the user for the PIN of the token with this label and puts it into
// the buffer; false when cancelled. A plain answer (a std::optional<std::string>,
// nothing when cancelled; tests script PINs so) is copied into the buffer and
// the string wiped.
class PinRequest {
public:
    using Fill = std::function<bool(const std::string& tokenLabel, PinBuffer& pin)>;
    PinRequest() = default;
    PinRequest(std::nullptr_t) {}
    template <class F>
    requires std::is_invocable_r_v<bool, F&, const std::string&, PinBuffer&> PinRequest(F fill)
        : fill_(std::move(fill)) {}
    template <class F>
    requires(!std::is_invocable_v<F&, const std::string&, PinBuffer&> &&
             std::is_invocable_r_v<std::optional<std::string>, F&, const std::string&>)
        PinRequest(F answer)
        : fill_([answer = std::move(answer)](const std::string& label, PinBuffer& pin) mutable {
              std::optional<std::string> text = answer(label);
              if (!text) return false;
              const bool fits = pin.Append(text->data(), text->size());
              WipeString(*text);
              return fits;
          }) {}

    explicit operator bool() const { return static_cast<bool>(fill_); }
    bool operator()(const std::string& tokenLabel, PinBuffer& pin) const {
        return fill_(tokenLabel, pin);
    }

private:
    Fill fill_;
};

// The control over a PKCS#11 module: the module named by [KEY] Pkcs11Module of
// Sys/Setting.ini (read at every open), the key on the first token holding a
// certificate with its private key.
//
// The PIN is asked once per run: after a good PIN the token stays logged in
// (one session is kept open for it) and every control of the program signs
// without asking, until the token is removed (its sessions end with it), a
// login or a signing fails, or the program ends. CloseKey ends an operation,
// not the login. The PIN itself is never kept.
std::unique_ptr<TSBQoRNEnAndSign> CreatePkcs11SigningControl(PinRequest askPin);

// Logs out every token kept logged in, so the next open asks for the PIN
// again (a test that swaps its token; the end of the program).
void EndKeyLogins();

// Texts the control shows itself (through the Prompter).
namespace signing_text {
inline constexpr char kCaption[] = "证书客户端";
inline constexpr char kNoToken[] = "未找到数字证书，请插入USB Key！";
inline constexpr char kWrongPin[] = "USB Key口令错误！";
inline constexpr char kPinLocked[] = "USB Key口令已锁定！";
inline constexpr char kNoPrivateKey[] = "USB Key中没有与证书对应的私钥！";
inline constexpr char kDriverAnsweredWrongly[] =
    "USB Key驱动程序的应答有误，无法使用USB Key！请重新插入USB Key后再试。";
}  // namespace signing_text

}  // namespace pwmt
