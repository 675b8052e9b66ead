/*
 * Opens libcurl at run time and fills CurlLibrary with pointers to the functions the program
 * calls. Curl does the loading once, behind a once flag, and keeps either the filled table or a
 * failure text. NewCurlHandle goes through Curl, so asking for the first transfer handle is what
 * triggers the load.
 */
#include "foundation/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "foundation/UnitHttpClient.h"

namespace pwmt {

namespace {

// The dlsym result is cast to the member's own pointer type. Each name that cannot be found is
// appended to missing, comma-separated, so one message lists them all.
template <typename F>
void Bind(void* library, const char* name, F& out, std::string& missing) {
    out = reinterpret_cast<F>(::dlsym(library, name));
    if (!out) missing += std::string(missing.empty() ? "" : ", ") + name;
}

}  // namespace

const CurlLibrary& Curl() {
    static CurlLibrary curl{};
    // Set at most once, inside the once-only block. When it is set, every call to Curl throws with
    // it, not just the first.
    static std::string failure;
    static std::once_flag once;
    std::call_once(once, [] {
        // The runtime's soname: the one the development package links against.
        void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = ::dlerror();
            failure = std::string("libcurl could not be loaded: ") + (why ? why : "unknown");
            return;
        }
        std::string missing;
        Bind(library, "curl_global_init", curl.global_init, missing);
        Bind(library, "curl_easy_init", curl.easy_init, missing);
        Bind(library, "curl_easy_cleanup", curl.easy_cleanup, missing);
        Bind(library, "curl_easy_perform", curl.easy_perform, missing);
        Bind(library, "curl_easy_setopt", curl.easy_setopt, missing);
        Bind(library, "curl_easy_getinfo", curl.easy_getinfo, missing);
        Bind(library, "curl_easy_strerror", curl.easy_strerror, missing);
        Bind(library, "curl_free", curl.free, missing);
        Bind(library, "curl_slist_append", curl.slist_append, missing);
        Bind(library, "curl_slist_free_all", curl.slist_free_all, missing);
        Bind(library, "curl_url", curl.url, missing);
        Bind(library, "curl_url_cleanup", curl.url_cleanup, missing);
        Bind(library, "curl_url_get", curl.url_get, missing);
        Bind(library, "curl_url_set", curl.url_set, missing);
        Bind(library, "curl_version_info", curl.version_info, missing);
        if (!missing.empty()) {
            failure = "libcurl lacks " + missing;
            return;
        }
        // Global initialisation runs only when every symbol has resolved.
        if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) failure = "libcurl did not start";
    });
    if (!failure.empty()) throw EHttpClientError(failure);
    return curl;
}

CURL* NewCurlHandle() {
    // Curl() throws before easy_init is reached when the library could not be loaded.
    CURL* handle = Curl().easy_init();
    if (!handle) throw EHttpClientError("libcurl could not make a transfer handle");
    return handle;
}

}  // namespace pwmt
