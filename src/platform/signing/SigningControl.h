#pragma once
// The key issuer's signing control (TSBQoRNEnAndSign): reads the user's
// certificate from the USB key and signs texts. Windows call their own
// instance on the user-interface thread; the boolean operations answer true
// on success. Here the key is a PKCS#11 token.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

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
    // Ends the key session; harmless when nothing is open.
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

// Asks the user for the PIN of the token with this label; nothing when cancelled.
using PinRequest = std::function<std::optional<std::string>(const std::string& tokenLabel)>;

// The control over a PKCS#11 module: the module named by [KEY] Pkcs11Module of
// Sys/Setting.ini (read at every open), the key on the first token holding a
// certificate with its private key.
std::unique_ptr<TSBQoRNEnAndSign> CreatePkcs11SigningControl(PinRequest askPin);

// Texts the control shows itself (through the Prompter).
namespace signing_text {
inline constexpr char kCaption[] = "证书客户端";
inline constexpr char kNoToken[] = "未找到数字证书，请插入USB Key！";
inline constexpr char kWrongPin[] = "USB Key口令错误！";
inline constexpr char kPinLocked[] = "USB Key口令已锁定！";
inline constexpr char kNoPrivateKey[] = "USB Key中没有与证书对应的私钥！";
}  // namespace signing_text

}  // namespace pwmt
