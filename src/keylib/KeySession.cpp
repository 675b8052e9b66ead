/*
 * Opens the card session by verifying a PIN. The PIN comes first from the shared cache when that
 * is allowed, and otherwise from the pinentry dialog, which asks again after each refused PIN. The
 * loop ends only on a verified PIN, a cancel or a dialog failure; the last two close the card
 * session and set the error text.
 */
#include "keylib/KeySession.h"

#include "keylib/PinCache.h"
#include "keylib/PinEntry.h"
#include "keylib/Secret.h"
#include "keylib/Texts.h"

namespace qorn {

bool OpenKeySession(CardDispatch& card, ErrorText& error, const LibrarySettings& settings,
                    int mode) {
    if (!card.DetectKey()) {
        error.Set(text::kCannotConnect);
        return false;
    }
    const bool useCache = mode != 0 && settings.pinCacheEnabled;
    PinCacheKey cacheKey;
    cacheKey.key = settings.pinCacheKey;
    cacheKey.iv = settings.pinCacheIv;
    // Wipes the copied cache key and IV on every return path.
    struct Wipe {
        PinCacheKey& k;
        ~Wipe() {
            OPENSSL_cleanse(k.key.data(), k.key.size());
            OPENSSL_cleanse(k.iv.data(), k.iv.size());
        }
    } wipe{cacheKey};

    Secret pin;
    if (useCache && ReadCachedPin(cacheKey, pin) &&
        card.VerifyPin(pin.data(), static_cast<int>(pin.size())))
        return true;
    // A cached PIN the key refused has cost a try; the dialog follows without a word.

    Pinentry dialog(settings.pinentryProgram);
    if (!dialog.Start()) {
        card.CloseSession();
        error.Set(std::string(text::kPinentryFailed) + settings.pinentryProgram);
        return false;
    }
    for (;;) {
        switch (dialog.AskPin(pin)) {
            case Pinentry::Answer::Pin: break;
            case Pinentry::Answer::Cancelled:
                error.Set(text::kPinCancelled);
                card.CloseSession();
                return false;
            case Pinentry::Answer::Failed:
                card.CloseSession();
                error.Set(std::string(text::kPinentryFailed) + settings.pinentryProgram);
                return false;
        }
        // Only a PIN the card accepted is written to the cache, and only when the cache is in use.
        if (card.VerifyPin(pin.data(), static_cast<int>(pin.size()))) {
            if (useCache) WriteCachedPin(cacheKey, pin.str());
            return true;
        }
        pin.Clear();
        // A fresh text for every try; nothing from the card means an unknown failure.
        std::string failure = card.PinFailureText();
        if (failure.empty()) failure = text::kPinWrongUnknown;
        error.Set(failure);
        // The same text goes into the error text and to the dialog, which then asks again.
        dialog.ShowError(failure);
    }
}

}  // namespace qorn
