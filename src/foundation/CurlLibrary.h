#pragma once
// libcurl, opened on the first transfer rather than linked: the program's
// first window shows before anything is sent, and libcurl with the libraries
// it brings is most of what the start would otherwise map.
#include <curl/curl.h>

namespace pwmt {

struct CurlLibrary {
    CURLcode (*global_init)(long flags);
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    const char* (*easy_strerror)(CURLcode);
    void (*free)(void*);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
    CURLU* (*url)();
    void (*url_cleanup)(CURLU*);
    CURLUcode (*url_get)(const CURLU*, CURLUPart, char**, unsigned int);
    CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
    curl_version_info_data* (*version_info)(CURLversion);
};

// The library, opened and initialised once (thread-safe). Throws
// EHttpClientError, naming what is missing, when it cannot be opened.
const CurlLibrary& Curl();
// A new transfer handle; throws EHttpClientError when none can be made.
CURL* NewCurlHandle();

}  // namespace pwmt
