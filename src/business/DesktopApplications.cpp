// No Qt in this file: GLib's headers use "signals" as a name.
#include "business/DesktopApplications.h"

#include <gio/gio.h>

namespace pwmt {

std::string MimeTypeOfName(const std::string& fileName) {
    gboolean uncertain = FALSE;
    gchar* type = g_content_type_guess(fileName.c_str(), nullptr, 0, &uncertain);
    if (!type) return "application/octet-stream";
    gchar* mime = g_content_type_get_mime_type(type);
    std::string out = mime ? mime : "application/octet-stream";
    g_free(mime);
    g_free(type);
    return out;
}

bool IsGenericMimeType(const std::string& mimeType) {
    return mimeType.empty() || mimeType == "application/octet-stream" || mimeType == "text/plain" ||
           g_content_type_is_unknown(mimeType.c_str());
}

std::string DesktopDefaultApplication(const std::string& mimeType) {
    if (mimeType.empty()) return {};
    gchar* type = g_content_type_from_mime_type(mimeType.c_str());
    GAppInfo* app = g_app_info_get_default_for_type(type ? type : mimeType.c_str(), FALSE);
    g_free(type);
    if (!app) return {};
    const char* id = g_app_info_get_id(app);
    std::string out = id ? id : "";
    g_object_unref(app);
    return out;
}

}  // namespace pwmt
