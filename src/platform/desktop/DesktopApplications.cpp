// No Qt in this file: GLib's headers use "signals" as a name.
#include "platform/desktop/DesktopApplications.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

namespace pwmt {

namespace {

// GIO is opened on the first question rather than linked: the program's
// first window shows without it and the libraries it brings.
struct Gio {
    // Each pointer is filled by dlsym with GIO's function of the matching name in OpenGio; ready
    // turns true only when every one of them was bound, so a caller that gets a Gio never meets a
    // null pointer.
    gchar* (*content_type_guess)(const gchar*, const guchar*, gsize, gboolean*) = nullptr;
    gchar* (*content_type_get_mime_type)(const gchar*) = nullptr;
    gboolean (*content_type_is_unknown)(const gchar*) = nullptr;
    gchar* (*content_type_from_mime_type)(const gchar*) = nullptr;
    GAppInfo* (*app_info_get_default_for_type)(const char*, gboolean) = nullptr;
    const char* (*app_info_get_id)(GAppInfo*) = nullptr;
    gboolean (*app_info_launch_uris)(GAppInfo*, GList*, GAppLaunchContext*, GError**) = nullptr;
    gboolean (*app_info_launch_default_for_uri)(const char*, GAppLaunchContext*,
                                                GError**) = nullptr;
    gchar* (*filename_to_uri)(const gchar*, const gchar*, GError**) = nullptr;
    void (*error_free)(GError*) = nullptr;
    void (*object_unref)(gpointer) = nullptr;
    void (*free)(gpointer) = nullptr;
    bool ready = false;
};

// Casts the dlsym result to the member's own function-pointer type F; false when the name is
// absent, which ends the && chain in OpenGio at the first missing name.
template <typename F>
bool Bind(void* library, const char* name, F& out) {
    out = reinterpret_cast<F>(::dlsym(library, name));
    return out != nullptr;
}

// The library, or nullptr when the machine has none: then no name has a
// type, no type a reader, and nothing can be started.
const Gio* OpenGio() {
    // The static state and call_once make the load happen at most once per process, even from
    // several threads; a failed load is not tried again, so every later call also returns nullptr.
    static Gio gio;
    static std::once_flag once;
    std::call_once(once, [] {
        // RTLD_LOCAL keeps GIO's symbols out of the global namespace; the handle is never closed
        // here, so the bound pointers stay valid for the rest of the process.
        void* library = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        gio.ready =
            Bind(library, "g_content_type_guess", gio.content_type_guess) &&
            Bind(library, "g_content_type_get_mime_type", gio.content_type_get_mime_type) &&
            Bind(library, "g_content_type_is_unknown", gio.content_type_is_unknown) &&
            Bind(library, "g_content_type_from_mime_type", gio.content_type_from_mime_type) &&
            Bind(library, "g_app_info_get_default_for_type", gio.app_info_get_default_for_type) &&
            Bind(library, "g_app_info_get_id", gio.app_info_get_id) &&
            Bind(library, "g_app_info_launch_uris", gio.app_info_launch_uris) &&
            Bind(library, "g_app_info_launch_default_for_uri",
                 gio.app_info_launch_default_for_uri) &&
            Bind(library, "g_filename_to_uri", gio.filename_to_uri) &&
            Bind(library, "g_error_free", gio.error_free) &&
            Bind(library, "g_object_unref", gio.object_unref) && Bind(library, "g_free", gio.free);
    });
    return gio.ready ? &gio : nullptr;
}

const char kNoGio[] = "GIO (libgio-2.0.so.0) is not available";

// The message of a GIO error, which is freed.
std::string TakeError(const Gio& gio, GError* error, const char* fallback) {
    // A null error gives the fallback; otherwise the message is copied into the string before
    // error_free, because the copy must outlive the GError.
    if (!error) return fallback;
    std::string out = error->message ? error->message : fallback;
    gio.error_free(error);
    return out;
}

// The default application of a MIME type; the caller unrefs it.
GAppInfo* DefaultApplication(const Gio& gio, const std::string& mimeType) {
    // The MIME type is first turned into GIO's content type, and the MIME text itself is used when
    // GIO returns none; FALSE does not require the application to accept URIs.
    gchar* type = gio.content_type_from_mime_type(mimeType.c_str());
    GAppInfo* app = gio.app_info_get_default_for_type(type ? type : mimeType.c_str(), FALSE);
    gio.free(type);
    return app;
}

}  // namespace

std::string MimeTypeOfName(const std::string& fileName) {
    const Gio* gio = OpenGio();
    if (!gio) return "application/octet-stream";
    gboolean uncertain = FALSE;
    // Only the name is passed: null data with size 0 makes GIO guess from the name alone, and the
    // uncertain flag is filled but never consulted.
    gchar* type = gio->content_type_guess(fileName.c_str(), nullptr, 0, &uncertain);
    if (!type) return "application/octet-stream";
    gchar* mime = gio->content_type_get_mime_type(type);
    std::string out = mime ? mime : "application/octet-stream";
    gio->free(mime);
    gio->free(type);
    return out;
}

bool IsGenericMimeType(const std::string& mimeType) {
    // Empty, octet-stream and text/plain count as generic without asking GIO; without GIO every
    // type counts as generic.
    if (mimeType.empty() || mimeType == "application/octet-stream" || mimeType == "text/plain")
        return true;
    const Gio* gio = OpenGio();
    return !gio || gio->content_type_is_unknown(mimeType.c_str());
}

std::string DesktopDefaultApplication(const std::string& mimeType) {
    const Gio* gio = OpenGio();
    // An empty type, no GIO or a type with no default all give ""; the id is copied before the
    // GAppInfo is unreffed.
    if (mimeType.empty() || !gio) return {};
    GAppInfo* app = DefaultApplication(*gio, mimeType);
    if (!app) return {};
    const char* id = gio->app_info_get_id(app);
    std::string out = id ? id : "";
    gio->object_unref(app);
    return out;
}

std::string DocumentTypeOfFile(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a FIFO; a file that cannot be opened has no
    // document type.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    unsigned char head[8] = {};
    ssize_t got = 0;
    // Reads until 8 bytes are in or read returns 0 or an error, so a short read does not end the
    // check early; got stays below 8 for a shorter file.
    while (got < static_cast<ssize_t>(sizeof head)) {
        const ssize_t n = ::read(fd, head + got, sizeof head - static_cast<size_t>(got));
        if (n <= 0) break;
        got += n;
    }
    ::close(fd);
    // A signature matches only when at least its size was read; for example, a 3-byte file has got
    // 3 and matches none of them.
    const auto starts = [&](const char* magic, size_t size) {
        return static_cast<size_t>(got) >= size && std::memcmp(head, magic, size) == 0;
    };
    if (starts("%PDF-", 5)) return "application/pdf";
    if (starts("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) return "application/vnd.ms-excel";
    if (starts("PK\x03\x04", 4))
        return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    if (starts("ITSF", 4)) return "application/vnd.ms-htmlhelp";
    return {};
}

bool LaunchFileWithDefaultApplication(const std::string& path, std::string& why) {
    const Gio* gio = OpenGio();
    if (!gio) {
        why = kNoGio;
        return false;
    }
    // By the type the bytes give: a name never chooses what runs.
    const std::string type = DocumentTypeOfFile(path);
    if (type.empty()) {
        why = "not a document the program opens";
        return false;
    }
    // The application comes from the type the bytes gave, so a file whose bytes match no signature
    // was already refused above.
    GAppInfo* app = DefaultApplication(*gio, type);
    if (!app) {
        why = "no application for " + type;
        return false;
    }
    GError* error = nullptr;
    // A relative path, or one GIO cannot convert, fails here; the application is released on this
    // path too.
    gchar* uri = gio->filename_to_uri(path.c_str(), nullptr, &error);
    if (!uri) {
        gio->object_unref(app);
        why = TakeError(*gio, error, "not an absolute file name");
        return false;
    }
    // A one-node GList on the stack carries the single URI; zero-initialising leaves next and prev
    // null, so the list ends after it.
    GList uris{};
    uris.data = uri;
    const bool started = gio->app_info_launch_uris(app, &uris, nullptr, &error);
    // The URI and the application are freed whether or not the launch started; the error is read
    // only after that, and only on failure.
    gio->free(uri);
    gio->object_unref(app);
    if (!started) why = TakeError(*gio, error, "the application did not start");
    return started;
}

bool LaunchAddressWithDefaultApplication(const std::string& address, std::string& why) {
    const Gio* gio = OpenGio();
    if (!gio) {
        why = kNoGio;
        return false;
    }
    GError* error = nullptr;
    // GIO chooses the handler by the address's scheme; on failure the reason is the GError's
    // message or the fallback text.
    if (gio->app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) return true;
    why = TakeError(*gio, error, "no application for the address");
    return false;
}

}  // namespace pwmt
