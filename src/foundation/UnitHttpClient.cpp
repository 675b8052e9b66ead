#include "UnitHttpClient.h"

#include <curl/curl.h>

#include <cerrno>
#include <charconv>

#include "IniFile.h"
#include "ProgramFolder.h"
#include "Prompter.h"
#include "Registry.h"
#include "TextUtil.h"
#include "UnitUtilIni.h"

namespace pwmt {

namespace {

const char kHex[] = "0123456789ABCDEF";

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

void EnsureCurlGlobal() {
    static CurlGlobal once;
    (void)once;
}

size_t CollectBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

int SocketNumberFor(CURLcode code, long osErrno) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return 10060;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return 11001;  // host not found
        case CURLE_COULDNT_CONNECT:
            switch (osErrno) {
                case ETIMEDOUT: return 10060;
                case EHOSTUNREACH:
                case ENETUNREACH: return 10065;
                default: return 10061;
            }
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
            return 10054;  // connection reset
        default:
            return 0;
    }
}

}  // namespace

std::string EncodeFormLine(const std::string& line) {
    size_t eq = line.find('=');
    std::string name = eq == std::string::npos ? std::string() : line.substr(0, eq);
    std::string value = eq == std::string::npos ? line : line.substr(eq + 1);
    std::string out = Utf8ToGbk(name);
    out += '=';
    for (unsigned char c : Utf8ToGbk(value)) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string JoinFormLines(const std::vector<std::string>& encodedLines) {
    if (encodedLines.size() == 1) return Trim(encodedLines[0]);
    std::string body;
    for (size_t i = 0; i < encodedLines.size(); ++i) {
        if (i) body += '&';
        body += encodedLines[i];
    }
    return Trim(body);
}

ProxySettings ParseProxyServer(const std::string& server) {
    ProxySettings p;
    std::string s = Trim(server);
    size_t colon = s.find(':');
    if (s.empty() || colon == std::string::npos) return p;
    p.Host = s.substr(0, colon);
    std::string port = s.substr(colon + 1);
    int n = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), n);
    if (ec == std::errc() && end == port.data() + port.size() && n >= 0 && n <= 65535) p.Port = n;
    return p;
}

void ConfigureTls(void* handle) {
    CURL* c = static_cast<CURL*>(handle);
    std::string caBundle;
    try {
        caBundle = IniFile(ProgramPath("Sys/Setting.ini")).ReadString("BASIC", "CaBundle", "");
    } catch (const EIniError&) {
    }
    curl_easy_setopt(c, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // curl copies the string, so a local is enough.
    const std::string caPath = caBundle.empty() ? std::string() : ResolveNoCase(ProgramFolder(), caBundle).string();
    const char* defaultCa = curl_version_info(CURLVERSION_NOW)->cainfo;
    curl_easy_setopt(c, CURLOPT_CAINFO, caPath.empty() ? defaultCa : caPath.c_str());
}

void PerformTransfer(void* handle, curl_slist* headers, char* errorBuffer) {
    CURL* c = static_cast<CURL*>(handle);
    CURLcode rc = curl_easy_perform(c);
    long status = 0;
    long osErrno = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &osErrno);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(headers);

    if (rc != CURLE_OK) {
        std::string message = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
        int number = SocketNumberFor(rc, osErrno);
        if (number) throw ESocketError(number, "Socket Error # " + std::to_string(number) + "\r\n" + message);
        throw EHttpClientError(message);
    }
    if (status < 200 || status >= 300) {
        throw EHTTPProtocolError(static_cast<int>(status), "HTTP/1.0 " + std::to_string(status));
    }
}

struct TDMHttp::Impl {
    CURL* curl = nullptr;
    bool cookiesOn = false;
};

TDMHttp::TDMHttp() : impl_(std::make_unique<Impl>()) {
    EnsureCurlGlobal();
    impl_->curl = curl_easy_init();
}

TDMHttp::~TDMHttp() {
    if (impl_->curl) curl_easy_cleanup(impl_->curl);
}

void TDMHttp::DataModuleCreate() {
    ProxySettings proxy;
    try {
        Registry reg(RegistryRoot::CurrentUser);
        if (reg.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", true)) {
            // A fresh profile has no ProxyEnable at all: that means no proxy.
            if (reg.ValueExists("ProxyEnable") && reg.ReadInteger("ProxyEnable") == 1) {
                std::string server = Trim(reg.ReadString("ProxyServer"));
                std::string user = Trim(reg.ReadString("ProxyUsrID"));
                std::string password = reg.ReadString("ProxyUsrPwd");
                proxy = ParseProxyServer(server);
                if (!proxy.Host.empty() && !user.empty()) {
                    proxy.BasicAuthentication = true;
                    proxy.UserName = user;
                    proxy.Password = password;
                }
            }
        }
    } catch (const std::exception& e) {
        CurrentPrompter().Message(PromptIcon::Error, "捷申宝", e.what());
        proxy = ProxySettings{};
    }
    SetProxy(proxy);
}

void TDMHttp::SetProxy(const ProxySettings& proxy) {
    std::lock_guard lock(mutex_);
    proxy_ = proxy;
}

ProxySettings TDMHttp::Proxy() const {
    std::lock_guard lock(mutex_);
    return proxy_;
}

std::string TDMHttp::PostRequest(const std::vector<std::string>& lines, int addressKind) {
    return PostTo(TInfoSystem::Instance().GetServerUrl(addressKind), lines);
}

std::string TDMHttp::PostTo(const std::string& url, const std::vector<std::string>& lines) {
    std::vector<std::string> encoded;
    encoded.reserve(lines.size());
    for (const std::string& l : lines) encoded.push_back(EncodeFormLine(l));
    const std::string body = JoinFormLines(encoded);

    std::lock_guard lock(mutex_);
    CURL* c = impl_->curl;
    // Every option is set on every post (no reset: the handle keeps its
    // cookies and its open connection).
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    std::string reply;

    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(c, CURLOPT_USERAGENT, UserAgent());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 15L);
    // Cookies live in the handle's memory for the life of the process; the
    // engine is switched on once (a reset keeps the cookies it holds).
    if (!impl_->cookiesOn) {
        curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");
        impl_->cookiesOn = true;
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, CollectBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // A connection the server has already dropped would lose the request;
    // requests are sparse, so each gets a connection of its own.
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    ConfigureTls(c);

    const bool viaProxy = !proxy_.Host.empty();
    if (viaProxy) {
        curl_easy_setopt(c, CURLOPT_PROXY, proxy_.Host.c_str());
        curl_easy_setopt(c, CURLOPT_PROXYPORT, static_cast<long>(proxy_.Port));
        curl_easy_setopt(c, CURLOPT_PROXYTYPE, CURLPROXY_HTTP);
        if (proxy_.BasicAuthentication) {
            curl_easy_setopt(c, CURLOPT_PROXYAUTH, CURLAUTH_BASIC);
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxy_.UserName.c_str());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxy_.Password.c_str());
        } else {
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, nullptr);
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, nullptr);
        }
    } else {
        curl_easy_setopt(c, CURLOPT_PROXY, "");  // not even the environment's proxy
        curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, nullptr);
        curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, nullptr);
    }

    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Accept: text/html, */*");
    headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    headers = curl_slist_append(headers, "Content-Encoding: GBK");
    headers = curl_slist_append(headers, "Content-Language: GBK");
    headers = curl_slist_append(headers, viaProxy ? "Proxy-Connection: keep-alive" : "Connection: keep-alive");
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);

    PerformTransfer(c, headers, errorBuffer);
    return reply;
}

namespace {
std::unique_ptr<TDMHttp>& Module() {
    static std::unique_ptr<TDMHttp> module;
    return module;
}
std::mutex g_moduleMutex;
}  // namespace

void CreateDMHttp() {
    std::lock_guard lock(g_moduleMutex);
    Module() = std::make_unique<TDMHttp>();
    Module()->DataModuleCreate();
}

void DestroyDMHttp() {
    std::lock_guard lock(g_moduleMutex);
    Module().reset();
}

TDMHttp& DMHttp() {
    {
        std::lock_guard lock(g_moduleMutex);
        if (Module()) return *Module();
    }
    CreateDMHttp();
    return *Module();
}

}  // namespace pwmt
