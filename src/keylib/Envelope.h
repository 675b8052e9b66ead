#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "keylib/CardDispatch.h"
#include "keylib/ErrorText.h"

namespace qorn {

inline constexpr std::size_t kCertFileLimit = 5120;  // a certificate file must be smaller
inline constexpr char kEnvelopeMagic[4] = {'q', 'o', 'r', 'n'};
inline constexpr std::size_t kSessionKeySize = 16;

struct EnvelopeContext {
    CardDispatch& card;
    ErrorText& error;
    std::array<std::uint8_t, 8> iv;
    std::function<void(std::string_view)> showError;  // the error box
};

// Both return 0 on success, 1 with the error text set.
int SealEnvelope(const EnvelopeContext& ctx, const char* sourceFile, const char* envelopeFile,
                 const char* serverCertFile);
int OpenEnvelope(const EnvelopeContext& ctx, const char* envelopeFile, const char* outputFile,
                 const char* serverCertFile);

// The card's unwrap of the session key (CardDispatch::DecryptKey).
using KeyUnwrap = std::function<bool(const std::uint8_t* input, int length, std::uint8_t* output,
                                     int* outputLength)>;

// Opens an envelope held in memory, deciphering in place: on success (0) payload views the
// plain bytes (without the magic) inside the buffer. On failure (1) the error text is set,
// by the card's step itself when the unwrap fails.
int OpenEnvelopeText(char* envelope, std::size_t length, std::string_view certText,
                     const std::array<std::uint8_t, 8>& iv, const KeyUnwrap& unwrap,
                     ErrorText& error, std::string_view& payload);

// The session key under the certificate's RSA key (PKCS#1 v1.5); nullptr or the failure text.
const char* WrapSessionKey(std::string_view certText, const std::uint8_t key[kSessionKeySize],
                           std::vector<std::uint8_t>& wrapped);
// SHA-1 with RSA (PKCS#1 v1.5) against the certificate; nullptr or the failure text.
const char* VerifyServerSignature(std::string_view certText, const std::uint8_t* signature,
                                  std::size_t signatureLength, const std::uint8_t* data,
                                  std::size_t length);

}  // namespace qorn
