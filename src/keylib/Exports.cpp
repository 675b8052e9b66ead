// The six exports. Every failure is described only by the library's error text; no
// exception leaves the library.
#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "keylib/CardDispatch.h"
#include "keylib/Envelope.h"
#include "keylib/ErrorText.h"
#include "keylib/FileIo.h"
#include "keylib/KeySession.h"
#include "keylib/PinEntry.h"
#include "keylib/Settings.h"
#include "keylib/Texts.h"
#include "qornszxfapi.h"

namespace {

// One session per process; callers use the library from one thread, so no lock.
struct LibraryState {
    qorn::ErrorText error;
    std::unique_ptr<qorn::CardDispatch> card;
    std::string folder;
};

LibraryState& State() {
    static LibraryState state;
    return state;
}

// The folder this library was loaded from: its settings and card drivers live there.
const std::string& LibraryFolder() {
    LibraryState& s = State();
    if (s.folder.empty()) {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&QORNOpenKey), &info) != 0 &&
            info.dli_fname != nullptr) {
            char resolved[PATH_MAX];
            std::string path = ::realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
            const std::size_t slash = path.rfind('/');
            s.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        } else {
            s.folder = ".";
        }
    }
    return s.folder;
}

// The card drivers, loaded at first use. On Windows a missing driver keeps the library from
// loading at all; here the load cannot fail, so every export reports it instead.
qorn::CardDispatch* Card() {
    LibraryState& s = State();
    if (!s.card) s.card = std::make_unique<qorn::CardDispatch>(LibraryFolder(), s.error);
    std::string failure;
    if (!s.card->Load(failure)) {
        s.error.Set(failure);
        return nullptr;
    }
    return s.card.get();
}

void Fail(const char* message) { State().error.Set(message); }

qorn::EnvelopeContext MakeEnvelopeContext(qorn::CardDispatch& card,
                                          const qorn::LibrarySettings& settings) {
    std::string program = settings.pinentryProgram;
    return qorn::EnvelopeContext{
        card, State().error, settings.envelopeIv,
        [program](std::string_view message) { qorn::ShowErrorBox(program, message); }};
}

// The common steps of sealing and opening: a fresh error text, the card, the
// settings with a usable envelope IV; any escaping failure is reported with
// the export's own text.
template <class Run>
int WithEnvelope(const char* failureText, Run run) {
    try {
        State().error.Clear();
        qorn::CardDispatch* card = Card();
        if (card == nullptr) return 1;
        const qorn::LibrarySettings settings = qorn::ReadLibrarySettings(LibraryFolder());
        if (!settings.envelopeIvValid) {
            Fail(qorn::text::kBadEnvelopeIv);
            return 1;
        }
        return run(MakeEnvelopeContext(*card, settings));
    } catch (...) {
        Fail(failureText);
        return 1;
    }
}

}  // namespace

extern "C" {

QORN_API int QORNOpenKey(int mode) {
    try {
        State().error.Clear();
        qorn::CardDispatch* card = Card();
        if (card == nullptr) return 1;
        const qorn::LibrarySettings settings = qorn::ReadLibrarySettings(LibraryFolder());
        if (!qorn::OpenKeySession(*card, State().error, settings, mode)) return 1;
        State().error.Clear();
        return 0;
    } catch (...) {
        Fail(qorn::text::kCannotConnect);
        return 1;
    }
}

QORN_API int QORNCloseKey(void) {
    try {
        State().error.Clear();
        if (qorn::CardDispatch* card = Card()) card->CloseSession();
    } catch (...) {
    }
    return 0;
}

QORN_API int QORNGetErrorInfo(char* text) {
    if (text != nullptr) {
        const char* message = State().error.c_str();
        std::memcpy(text, message, std::strlen(message) + 1);
    }
    return 0;
}

QORN_API int QORNGetUserCert(const char* certFile) {
    try {
        State().error.Clear();
        qorn::CardDispatch* card = Card();
        if (card == nullptr) return 1;
        std::string text;
        if (!card->ReadCertificate(text)) return 1;
        qorn::AtomicFile file;
        if (!file.Create(certFile) || !file.Write(text) || !file.Commit()) {
            Fail(qorn::text::kCannotWriteCertFile);
            return 1;
        }
        return 0;
    } catch (...) {
        Fail(qorn::text::kReadCertFailed);
        return 1;
    }
}

QORN_API int QORNEncrypt(const char* sourceFile, const char* envelopeFile,
                         const char* serverCertFile) {
    return WithEnvelope(qorn::text::kAllocSign, [&](const auto& context) {
        return qorn::SealEnvelope(context, sourceFile, envelopeFile, serverCertFile);
    });
}

QORN_API int QORNDecrypt(const char* envelopeFile, const char* outputFile,
                         const char* serverCertFile) {
    return WithEnvelope(qorn::text::kAllocDecrypt, [&](const auto& context) {
        return qorn::OpenEnvelope(context, envelopeFile, outputFile, serverCertFile);
    });
}

}  // extern "C"
