// No Qt in this file: GLib's headers use "signals" as a name.
#include "business/DesktopApplications.h"

#include <dlfcn.h>
#include <gio/gio.h>

#include <mutex>

namespace pwmt {

namespace {

// GIO is opened on the first question rather than linked: the program's
// first window shows without it and the libraries it brings.
struct Gio {
    // Each pointer is filled by dlsym with the GIO or GLib function of the matching name; none of
    // them is called unless ready is true.
    gchar* (*content_type_guess)(const gchar*, const guchar*, gsize, gboolean*) = nullptr;
    gchar* (*content_type_get_mime_type)(const gchar*) = nullptr;
    gboolean (*content_type_is_unknown)(const gchar*) = nullptr;
    gchar* (*content_type_from_mime_type)(const gchar*) = nullptr;
    GAppInfo* (*app_info_get_default_for_type)(const char*, gboolean) = nullptr;
    const char* (*app_info_get_id)(GAppInfo*) = nullptr;
    void (*object_unref)(gpointer) = nullptr;
    void (*free)(gpointer) = nullptr;
    // True only when the library opened and all eight names bound.
    bool ready = false;
};

// Looks a name up in the opened library and stores it as the pointer type F; returns false when
// the name is absent, which leaves out null.
template <typename F>
bool Bind(void* library, const char* name, F& out) {
    out = reinterpret_cast<F>(::dlsym(library, name));
    return out != nullptr;
}

// The library, or nullptr when the machine has none: then no name has a
// type and no type a reader.
const Gio* OpenGio() {
    // Static, so the pointers outlive every call, and the library handle is never closed, which
    // keeps them valid. call_once lets the first caller, on whatever thread, do the opening while
    // any others wait. A failed open is never retried.
    static Gio gio;
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        // The && chain stops at the first missing name, and ready then stays false.
        gio.ready =
            Bind(library, "g_content_type_guess", gio.content_type_guess) &&
            Bind(library, "g_content_type_get_mime_type", gio.content_type_get_mime_type) &&
            Bind(library, "g_content_type_is_unknown", gio.content_type_is_unknown) &&
            Bind(library, "g_content_type_from_mime_type", gio.content_type_from_mime_type) &&
            Bind(library, "g_app_info_get_default_for_type", gio.app_info_get_default_for_type) &&
            Bind(library, "g_app_info_get_id", gio.app_info_get_id) &&
            Bind(library, "g_object_unref", gio.object_unref) && Bind(library, "g_free", gio.free);
    });
    return gio.ready ? &gio : nullptr;
}

}  // namespace

std::string MimeTypeOfName(const std::string& fileName) {
    const Gio* gio = OpenGio();
    if (!gio) return "application/octet-stream";
    gboolean uncertain = FALSE;
    // Null data and zero size mean the guess comes from the name alone; the uncertain flag is not
    // consulted.
    gchar* type = gio->content_type_guess(fileName.c_str(), nullptr, 0, &uncertain);
    if (!type) return "application/octet-stream";
    gchar* mime = gio->content_type_get_mime_type(type);
    std::string out = mime ? mime : "application/octet-stream";
    // Both strings come from GLib and are freed with g_free after the copy into out.
    gio->free(mime);
    gio->free(type);
    return out;
}

// These three count as generic without asking GIO. With no GIO every type counts as generic, so
// callers treat any type as having no real reader.
bool IsGenericMimeType(const std::string& mimeType) {
    if (mimeType.empty() || mimeType == "application/octet-stream" || mimeType == "text/plain")
        return true;
    const Gio* gio = OpenGio();
    return !gio || gio->content_type_is_unknown(mimeType.c_str());
}

std::string DesktopDefaultApplication(const std::string& mimeType) {
    const Gio* gio = OpenGio();
    if (mimeType.empty() || !gio) return {};
    // The MIME type becomes GIO's content type; if that yields null, the MIME text itself is
    // asked. FALSE means the application need not support URIs.
    gchar* type = gio->content_type_from_mime_type(mimeType.c_str());
    GAppInfo* app = gio->app_info_get_default_for_type(type ? type : mimeType.c_str(), FALSE);
    gio->free(type);
    if (!app) return {};
    const char* id = gio->app_info_get_id(app);
    // The id belongs to app, so it is copied before the unref releases it.
    std::string out = id ? id : "";
    gio->object_unref(app);
    return out;
}

}  // namespace pwmt
