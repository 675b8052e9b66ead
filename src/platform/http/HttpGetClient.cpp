#include "HttpGetClient.h"

#include <curl/curl.h>

#include <cstdio>
#include <mutex>
#include <system_error>

#include "UnitHttpClient.h"

namespace pwmt {

namespace fs = std::filesystem;

namespace {
size_t ToString(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}
size_t ToFile(char* data, size_t size, size_t count, void* user) {
    return std::fwrite(data, size, count, static_cast<FILE*>(user)) * size;
}
}  // namespace

struct HttpGetClient::Impl {
    CURL* curl = nullptr;
    bool cookiesOn = false;
    std::mutex mutex;

    void Perform(const std::string& url, const HttpGetOptions& o, curl_write_callback write, void* sink) {
        std::lock_guard lock(mutex);
        CURL* c = curl;
        char errorBuffer[CURL_ERROR_SIZE] = {0};
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(c, CURLOPT_USERAGENT, TDMHttp::UserAgent());
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, o.FollowRedirects ? 1L : 0L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, 15L);
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        if (!cookiesOn) {
            curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
            cookiesOn = true;
        }
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, sink);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
        // A read time-out: give up when nothing arrives for that long.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, o.ReadTimeoutMs > 0 ? 1L : 0L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, o.ReadTimeoutMs > 0 ? (o.ReadTimeoutMs + 999) / 1000 : 0L);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, o.ConnectTimeoutMs);
        ConfigureTls(c);
        if (!o.Proxy.Host.empty()) {
            curl_easy_setopt(c, CURLOPT_PROXY, o.Proxy.Host.c_str());
            curl_easy_setopt(c, CURLOPT_PROXYPORT, static_cast<long>(o.Proxy.Port));
            curl_easy_setopt(c, CURLOPT_PROXYTYPE, CURLPROXY_HTTP);
            const bool auth = !o.Proxy.UserName.empty();
            curl_easy_setopt(c, CURLOPT_PROXYAUTH, CURLAUTH_BASIC);
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, auth ? o.Proxy.UserName.c_str() : nullptr);
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, auth ? o.Proxy.Password.c_str() : nullptr);
        } else {
            curl_easy_setopt(c, CURLOPT_PROXY, "");
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, nullptr);
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, nullptr);
        }
        curl_slist* headers = curl_slist_append(nullptr, "Accept: text/html, */*");
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
        PerformTransfer(c, headers, errorBuffer);
    }
};

HttpGetClient::HttpGetClient() : impl_(std::make_unique<Impl>()) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    impl_->curl = curl_easy_init();
}

HttpGetClient::~HttpGetClient() {
    if (impl_->curl) curl_easy_cleanup(impl_->curl);
}

std::string HttpGetClient::Get(const std::string& url, const HttpGetOptions& options) {
    std::string body;
    impl_->Perform(url, options, ToString, &body);
    return body;
}

void HttpGetClient::GetToFile(const std::string& url, const fs::path& target, const HttpGetOptions& options) {
    fs::path tmp = target;
    tmp += ".part";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) throw EHttpClientError("Cannot create file \"" + target.string() + "\"");
    try {
        impl_->Perform(url, options, ToFile, f);
    } catch (...) {
        std::fclose(f);
        std::error_code ec;
        fs::remove(tmp, ec);
        throw;
    }
    if (std::fclose(f) != 0) {
        std::error_code ec;
        fs::remove(tmp, ec);
        throw EHttpClientError("Cannot write file \"" + target.string() + "\"");
    }
    std::error_code ec;
    fs::rename(tmp, target, ec);
    if (ec) {
        fs::remove(tmp, ec);
        throw EHttpClientError("Cannot write file \"" + target.string() + "\"");
    }
}

}  // namespace pwmt
