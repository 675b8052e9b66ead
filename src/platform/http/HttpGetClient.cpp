#include "platform/http/HttpGetClient.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <random>
#include <system_error>
#include <utility>

#include "foundation/CurlLibrary.h"
#include "foundation/UnitHttpClient.h"
#include "foundation/WholeFile.h"

namespace pwmt {

namespace fs = std::filesystem;

namespace {
std::string WriteFailure(const fs::path& file, const std::string& reason) {
    return "Cannot write \"" + file.string() + "\": " + reason;
}

// A write to the file beside target failed: the detail for the log, and for
// the clerk one sentence naming the target (and that an earlier file of
// that name was kept).
[[noreturn]] void ThrowWriteFailure(const fs::path& written, const fs::path& target, int error,
                                    bool earlier) {
    throw EHttpClientError(WriteFailure(written, std::strerror(error)),
                           WriteFailureText(target.string(), error, earlier));
}

std::atomic<std::uint64_t> g_downloadCap{kMaxDownloadBytes};

// The smaller of two caps, 0 meaning none.
std::uint64_t SmallerCap(std::uint64_t a, std::uint64_t b) {
    if (a == 0) return b;
    if (b == 0) return a;
    return std::min(a, b);
}

// Writes the body to the file and stops it past maxBytes, before writing
// the bytes that go past: a server that never ends cannot fill the disk.
class FileSink : public TransferSink {
public:
    FileSink(FILE* f, fs::path path, fs::path target, bool earlier, std::uint64_t maxBytes)
        : f_(f),
          path_(std::move(path)),
          target_(std::move(target)),
          earlier_(earlier),
          maxBytes_(maxBytes) {}
    void Append(const char* data, size_t size) override {
        if (maxBytes_ && size > maxBytes_ - written_)
            throw EHttpClientError("Download to \"" + path_.string() + "\" stopped past " +
                                       std::to_string(maxBytes_) + " bytes",
                                   DownloadTooLargeMessage(maxBytes_));
        if (std::fwrite(data, 1, size, f_) != size)
            ThrowWriteFailure(path_, target_, errno, earlier_);
        written_ += size;
    }
    void Restart() override {
        std::fflush(f_);
        if (::ftruncate(::fileno(f_), 0) != 0 || std::fseek(f_, 0, SEEK_SET) != 0)
            ThrowWriteFailure(path_, target_, errno, earlier_);
        written_ = 0;
    }

private:
    FILE* f_;
    fs::path path_;
    fs::path target_;
    bool earlier_;
    std::uint64_t maxBytes_;
    std::uint64_t written_ = 0;
};

// A download is written to a file of its own beside the target, made new
// (never an existing file, nor through a link planted under its name) and
// renamed over the target when whole. The name tells whose it is:
// ".<target name>.<process id>-<six letters>.part", so that one left by a
// killed run is known, and removed at the next save to that name.
constexpr char kPartSuffix[] = ".part";
constexpr size_t kPartNameBytes = 200;  // of the target's name, so the whole stays a legal name

std::string PartPrefix(const fs::path& target) {
    std::string name = target.filename().string();
    if (name.size() > kPartNameBytes) {
        size_t end = kPartNameBytes;
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
        name.resize(end);
    }
    return "." + name + ".";
}

fs::path FolderOf(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// The process id in a name of a part file of this prefix; 0 when the name is none.
pid_t PartOwner(const std::string& name, const std::string& prefix) {
    const size_t suffix = sizeof kPartSuffix - 1;
    if (name.size() <= prefix.size() + suffix + 7 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix, suffix, kPartSuffix) != 0)
        return 0;
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix);
    const size_t dash = middle.size() - 7;
    if (middle[dash] != '-') return 0;
    for (size_t i = dash + 1; i < middle.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(middle[i]))) return 0;
    long pid = 0;
    const auto [end, ec] = std::from_chars(middle.data(), middle.data() + dash, pid);
    if (ec != std::errc() || end != middle.data() + dash || pid <= 0 ||
        pid > std::numeric_limits<pid_t>::max())
        return 0;
    return static_cast<pid_t>(pid);
}

// Part files of earlier saves to this target whose process has ended. A
// name is removed, never followed: a link goes, its target stays.
void RemoveLeftoverParts(const fs::path& target) {
    const std::string prefix = PartPrefix(target);
    std::error_code ec;
    for (fs::directory_iterator it(FolderOf(target), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const pid_t owner = PartOwner(name, prefix);
        if (owner == 0 || owner == ::getpid()) continue;
        if (::kill(owner, 0) == 0 || errno != ESRCH)
            continue;  // still running (or not ours to ask)
        ::unlink(it->path().c_str());
    }
}

class PartFile {
public:
    explicit PartFile(fs::path target) : target_(std::move(target)) {
        std::error_code exists;
        earlier_ = fs::exists(target_, exists);
        static const char letters[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        std::random_device random;
        std::uniform_int_distribution<size_t> pick(0, sizeof letters - 2);
        const std::string head =
            (FolderOf(target_) / PartPrefix(target_)).string() + std::to_string(::getpid()) + "-";
        int fd = -1;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            std::string name = head;
            for (int i = 0; i < 6; ++i) name += letters[pick(random)];
            name += kPartSuffix;
            fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0) {
                path_ = name;
            } else if (errno != EEXIST) {
                break;
            }
        }
        if (fd < 0) {
            const int error = errno;
            throw EHttpClientError(
                "Cannot create a file beside \"" + target_.string() + "\": " + std::strerror(error),
                WriteFailureText(target_.string(), error, earlier_));
        }
        file_ = ::fdopen(fd, "wb");
        if (!file_) {
            const int error = errno;
            ::close(fd);
            ::unlink(path_.c_str());
            ThrowWriteFailure(path_, target_, error, earlier_);
        }
    }
    ~PartFile() { Discard(); }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    FILE* Stream() const { return file_; }
    const fs::path& Path() const { return path_; }

    // Writes out what is buffered, puts it on the disk (some file systems
    // tell a full disk only then), closes the file and puts it in the
    // target's place.
    void Commit() {
        FILE* f = std::exchange(file_, nullptr);
        int error = 0;
        if (std::fflush(f) != 0 || ::fsync(::fileno(f)) != 0) error = errno;
        if (std::fclose(f) != 0 && error == 0) error = errno;
        if (error == 0 && ::rename(path_.c_str(), target_.c_str()) != 0) error = errno;
        if (error != 0) {
            ::unlink(path_.c_str());
            path_.clear();
            ThrowWriteFailure(target_, target_, error, earlier_);
        }
        path_.clear();
    }
    bool Earlier() const { return earlier_; }
    const fs::path& Target() const { return target_; }
    // Closes and removes the file, when it is still there.
    void Discard() noexcept {
        if (file_) std::fclose(std::exchange(file_, nullptr));
        if (!path_.empty()) ::unlink(path_.c_str());
        path_.clear();
    }

private:
    fs::path target_;
    fs::path path_;
    FILE* file_ = nullptr;
    bool earlier_ = false;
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

    void Perform(const std::string& url, const HttpGetOptions& o, TransferSink& sink,
                 std::uint64_t maxBodyBytes) {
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
        request.MaxBodyBytes = maxBodyBytes;
        request.DeadlineMs = DeadlineFor(limits, o.Kind);
        request.MinRateBytes = limits.MinRateBytes;
        request.MinRateWindowMs = limits.MinRateWindowMs;
        PerformTransfer(c, headers, request, sink);
    }
};

std::uint64_t DownloadCapBytes() { return g_downloadCap.load(); }

void SetDownloadCapBytes(std::uint64_t bytes) { g_downloadCap = bytes; }

std::string DownloadTooLargeMessage(std::uint64_t maxBytes) {
    constexpr std::uint64_t kMB = std::uint64_t{1} << 20;
    const std::string size = maxBytes % kMB == 0 ? std::to_string(maxBytes / kMB) + " MB"
                                                 : std::to_string(maxBytes) + " 字节";
    return "文件超过允许的大小（" + size + "），已停止下载。";
}

// The handle is made on the first transfer (see Perform).
HttpGetClient::HttpGetClient() : impl_(std::make_unique<Impl>()) {}

HttpGetClient::~HttpGetClient() {
    if (impl_->curl) Curl().easy_cleanup(impl_->curl);
}

std::string HttpGetClient::Get(const std::string& url, const HttpGetOptions& options) {
    std::string body;
    StringSink sink(body);
    impl_->Perform(url, options, sink,
                   SmallerCap(options.MaxBodyBytes, GetTransferLimits().MaxReplyBytes));
    return body;
}

void HttpGetClient::GetToFile(const std::string& url, const fs::path& target,
                              const HttpGetOptions& options) {
    RemoveLeftoverParts(target);
    PartFile part(target);
    try {
        const std::uint64_t cap = SmallerCap(options.MaxBodyBytes, DownloadCapBytes());
        FileSink sink(part.Stream(), part.Path(), part.Target(), part.Earlier(), cap);
        // The sink stops the body itself, with the clerk's words for a file.
        impl_->Perform(url, options, sink, 0);
        part.Commit();
    } catch (...) {
        part.Discard();
        throw;
    }
}

}  // namespace pwmt
