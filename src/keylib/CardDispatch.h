#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "keylib/ErrorText.h"

namespace qorn {

// The key families in probe order.
enum class Family { None, Watch, ZS, HB, HT, FT, MW };

const char* FamilyTag(Family family);  // "Watch", "ZS", ...; "" for None

// The seven card-driver libraries, loaded by absolute path from one folder, each with its
// own symbol table, and the key session that runs over whichever family answered.
class CardDispatch {
public:
    static constexpr int kCertBufferSize = 5120;
    static constexpr int kSignatureBufferSize = 512;
    static constexpr int kDecryptBufferSize = 17;

    CardDispatch(std::string driverFolder, ErrorText& error);
    ~CardDispatch();
    CardDispatch(const CardDispatch&) = delete;
    CardDispatch& operator=(const CardDispatch&) = delete;

    // Loads all seven libraries (once). On failure writes a text naming the library.
    bool Load(std::string& failure);

    bool DetectKey();
    void CloseSession();
    bool VerifyPin(const char* pin, int length);
    // The key's certificate 1 as Base64 text with line breaks.
    bool ReadCertificate(std::string& base64);
    bool SignWithKey(const std::uint8_t* data, int length, std::uint8_t* signature,
                     int* signatureLength);
    bool DecryptKey(const std::uint8_t* input, int length, std::uint8_t* output, int* outputLength);
    // Text for a PIN check that just failed; empty when there is nothing to say.
    std::string PinFailureText();

    bool IsOpen() const { return open_; }
    Family CurrentFamily() const { return family_; }

    // Text for a card status word (0x6983, 0x63Cx, ...).
    static std::string TextForStatus(unsigned status);

private:
    struct Library {
        void* handle = nullptr;
        std::array<void*, 7> fn{};
    };
    enum Op { kInit, kExit, kVerify, kSetCertNo, kReadCert, kSign, kDecrypt };

    template <typename Fn>
    Fn Get(Op op) const;
    // Sets the text for a driver that reported `length` bytes for a buffer of `capacity`.
    void WrongLength(const char* operation, int length, int capacity);
    void Unload();

    std::string folder_;
    ErrorText& error_;
    bool loaded_ = false;
    std::array<Library, 6> drivers_{};
    void* reader_ = nullptr;
    std::array<void*, 4> readerFn_{};

    bool open_ = false;
    Family family_ = Family::None;
    void* deviceHandle_ = nullptr;
    long readerHandle_ = 0;
    long cardContext_ = 0;
    int lastVerifyStatus_ = 0;
};

}  // namespace qorn
