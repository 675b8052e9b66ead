#include "platform/http/HttpGetClient.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <system_error>

#include "foundation/CurlLibrary.h"
#include "foundation/UnitHttpClient.h"

namespace pwmt {

namespace fs = std::filesystem;

namespace {
class FileSink : public TransferSink {
public:
    explicit FileSink(FILE* f) : f_(f) {}
    void Append(const char* data, size_t size) override {
        if (std::fwrite(data, 1, size, f_) != size)
            throw EHttpClientError("Cannot write the downloaded file");
    }
    void Restart() override {
        std::fflush(f_);
        if (::ftruncate(::fileno(f_), 0) != 0 || std::fseek(f_, 0, SEEK_SET) != 0)
            throw EHttpClientError("Cannot write the downloaded file");
    }

private:
    FILE* f_;
};

// The tighter of the caller's time-out and the program's limit.
long Tighter(long mine, long program) {
    if (mine <= 0) return program;
    if (program <= 0) return mine;
    return std::min(mine, program);
}
}  // namespace

struct HttpGetClient::Impl {
    CURL* curl = nullptr;
    bool cookiesOn = false;
    std::mutex mutex;

    void Perform(const std::string& url, const HttpGetOptions& o, TransferSink& sink, bool capped) {
        const TransferLimits limits = GetTransferLimits();
        std::lock_guard lock(mutex);
        if (!curl) curl = NewCurlHandle();
        CURL* c = curl;
        Curl().easy_setopt(c, CURLOPT_HTTPGET, 1L);
        Curl().easy_setopt(c, CURLOPT_USERAGENT, TDMHttp::UserAgent());
        Curl().easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        Curl().easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        Curl().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        if (!cookiesOn) {
            Curl().easy_setopt(c, CURLOPT_COOKIEFILE, "");
            cookiesOn = true;
        }
        ConfigureTls(c);
        if (!o.Proxy.Host.empty()) {
            Curl().easy_setopt(c, CURLOPT_PROXY, o.Proxy.Host.c_str());
            Curl().easy_setopt(c, CURLOPT_PROXYPORT, static_cast<long>(o.Proxy.Port));
            Curl().easy_setopt(c, CURLOPT_PROXYTYPE, CURLPROXY_HTTP);
            const bool auth = !o.Proxy.UserName.empty();
            Curl().easy_setopt(c, CURLOPT_PROXYAUTH, CURLAUTH_BASIC);
            Curl().easy_setopt(c, CURLOPT_PROXYUSERNAME, auth ? o.Proxy.UserName.c_str() : nullptr);
            Curl().easy_setopt(c, CURLOPT_PROXYPASSWORD, auth ? o.Proxy.Password.c_str() : nullptr);
        } else {
            Curl().easy_setopt(c, CURLOPT_PROXY, "");
            Curl().easy_setopt(c, CURLOPT_PROXYUSERNAME, nullptr);
            Curl().easy_setopt(c, CURLOPT_PROXYPASSWORD, nullptr);
        }
        curl_slist* headers = Curl().slist_append(nullptr, "Accept: text/html, */*");

        TransferRequest request;
        request.Url = url;
        request.Redirects = o.FollowRedirects ? RedirectRule::Get : RedirectRule::None;
        request.StallTimeoutMs = Tighter(o.ReadTimeoutMs, limits.StallTimeoutMs);
        request.ConnectTimeoutMs = Tighter(o.ConnectTimeoutMs, limits.ConnectTimeoutMs);
        request.MaxBodyBytes = capped ? limits.MaxReplyBytes : 0;
        request.DeadlineMs = DeadlineFor(limits, o.Kind);
        request.MinRateBytes = limits.MinRateBytes;
        request.MinRateWindowMs = limits.MinRateWindowMs;
        PerformTransfer(c, headers, request, sink);
    }
};

// The handle is made on the first transfer (see Perform).
HttpGetClient::HttpGetClient() : impl_(std::make_unique<Impl>()) {}

HttpGetClient::~HttpGetClient() {
    if (impl_->curl) Curl().easy_cleanup(impl_->curl);
}

std::string HttpGetClient::Get(const std::string& url, const HttpGetOptions& options) {
    std::string body;
    StringSink sink(body);
    impl_->Perform(url, options, sink, true);
    return body;
}

void HttpGetClient::GetToFile(const std::string& url, const fs::path& target,
                              const HttpGetOptions& options) {
    fs::path tmp = target;
    tmp += ".part";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) throw EHttpClientError("Cannot create file \"" + target.string() + "\"");
    try {
        FileSink sink(f);
        impl_->Perform(url, options, sink, false);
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
