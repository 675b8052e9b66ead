/*
 * Posts form-encoded requests through libcurl and runs any prepared transfer through one loop that
 * follows redirects hop by hop and enforces stall, rate, deadline, size and user-stop limits.
 * PostTo encodes each line and joins them. Under the module's mutex it sets every option on the
 * one lazily made handle, then hands the header list to PerformTransfer. PerformTransfer installs
 * WriteBody and WatchProgress on a TransferState on its own stack. The callbacks only record why
 * they aborted, and afterwards PerformTransfer turns those flags, the curl code and the status
 * into one exception, in a fixed order.
 */
#include "foundation/UnitHttpClient.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <exception>
#include <new>
#include <optional>

#include "foundation/CurlLibrary.h"
#include "foundation/IniFile.h"
#include "foundation/ProgramFolder.h"
#include "foundation/Prompter.h"
#include "foundation/Registry.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitLog.h"
#include "foundation/UnitUtilIni.h"
#include "foundation/WaitHook.h"

namespace pwmt {

namespace {

// Upper-case digits for %XX: a byte's high nibble indexes the first, its low nibble the second, so
// 0xC4 becomes %C4.
const char kHex[] = "0123456789ABCDEF";

// Read and written only through GetTransferLimits and SetTransferLimits, each copying the whole
// struct under this mutex.
std::mutex g_limitsMutex;
TransferLimits g_limits;

// What the callbacks of one transfer share; they never let an exception
// into libcurl and leave the reason of an abort here instead.
struct TransferState {
    CURL* curl = nullptr;
    TransferSink* sink = nullptr;
    bool headTold = false;  // the sink knows this hop's status
    // 0 means no cap; checked before each chunk is handed to the sink.
    std::uint64_t maxBytes = 0;
    // Bytes handed to the sink on the current hop; reset to 0 when a redirect is followed.
    std::uint64_t received = 0;
    // 0 turns the stall check off; otherwise measured from lastMove.
    long stallMs = 0;
    std::chrono::steady_clock::time_point lastMove;
    // -1 so that the first progress call of each hop always counts as movement and sets lastMove.
    curl_off_t lastDown = -1, lastUp = -1;
    bool stalled = false;
    // The whole transfer ends here, whatever flows.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    // Kept only for the text of the time-out exception.
    long deadlineMs = 0;
    bool pastDeadline = false;
    // The minimum rate, counted in windows from the first byte of the reply.
    std::uint64_t minRateBytes = 0;
    long rateWindowMs = 0;
    bool rateStarted = false;
    std::chrono::steady_clock::time_point windowStart;
    // dlnow at the start of the current rate window; the first window counts from 0.
    curl_off_t windowFrom = 0;
    bool tooSlow = false;
    bool tooLarge = false;
    // The clerk's stop of the wait this transfer runs in (null: none).
    const std::atomic<bool>* stop = nullptr;
    bool stopped = false;
    // Set only together with stopped: whether the request may already have reached the server.
    bool bodySent = false;
    // An exception from the sink, held until easy_perform returns and then rethrown.
    std::exception_ptr error;
};

// libcurl's write callback: returning anything but n makes libcurl end the transfer with a write
// error, which PerformTransfer then explains from the flags set here.
size_t WriteBody(char* data, size_t size, size_t count, void* user) noexcept {
    auto* s = static_cast<TransferState*>(user);
    const size_t n = size * count;
    if (n == 0) return 0;
    // Written so it cannot wrap: with maxBytes 100, received 90 and n 20, 90 > 100 - 20 refuses
    // the chunk; testing n > maxBytes first keeps maxBytes - n from going below zero.
    if (s->maxBytes && (n > s->maxBytes || s->received > s->maxBytes - n)) {
        s->tooLarge = true;
        return 0;  // aborts the transfer
    }
    try {
        // Once per hop, since headTold is reset before each hop: the status and announced length
        // are read and the sink is told before it gets any byte.
        if (!s->headTold) {
            s->headTold = true;
            long status = 0;
            curl_off_t length = -1;
            Curl().easy_getinfo(s->curl, CURLINFO_RESPONSE_CODE, &status);
            Curl().easy_getinfo(s->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            // A reply that announces more than the cap is refused before
            // any of it is read.
            if (s->maxBytes && length > 0 && static_cast<std::uint64_t>(length) > s->maxBytes &&
                status >= 200 && status < 300) {
                s->tooLarge = true;
                return 0;
            }
            // An unknown length comes back as -1; any other negative value also reaches the sink
            // as -1.
            if (length < 0) length = -1;
            s->sink->Head(status, static_cast<std::int64_t>(length));
        }
        s->sink->Append(data, n);
    } catch (...) {
        s->error = std::current_exception();
        return 0;
    }
    // Counted only after the sink took the chunk, so a failed Append leaves received unchanged.
    s->received += n;
    return n;
}

// libcurl's progress callback, also called periodically while nothing moves; any nonzero return
// aborts the transfer. Checks run in the order stop, deadline, rate, movement, stall, so a user
// stop wins over every limit.
int WatchProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t ultotal,
                  curl_off_t ulnow) noexcept {
    auto* s = static_cast<TransferState*>(user);
    const auto now = std::chrono::steady_clock::now();
    if (s->stop && s->stop->load()) {
        // Half a body is no request to the server; a whole one may be done.
        s->stopped = true;
        // Example: ultotal 500, ulnow 300, nothing downloaded and no status seen gives false, so
        // the clerk is told the request was not sent.
        s->bodySent = (ultotal > 0 && ulnow >= ultotal) || dlnow > 0 || s->headTold;
        return 1;  // aborts the transfer
    }
    if (s->deadline && now >= *s->deadline) {
        s->pastDeadline = true;
        return 1;  // aborts the transfer
    }
    // The rate window starts only at the first downloaded byte; before that only the stall and
    // deadline limits apply.
    if (s->minRateBytes > 0 && s->rateWindowMs > 0 && dlnow > 0) {
        if (!s->rateStarted) {
            s->rateStarted = true;
            s->windowStart = now;
            // windowFrom 0 so the first window also counts the bytes already in when dlnow first
            // rose above 0.
            s->windowFrom = 0;
        } else if (now - s->windowStart >= std::chrono::milliseconds(s->rateWindowMs)) {
            // Example: minRateBytes 1024 and a 30000 ms window; if dlnow went from 2000 to 2500
            // over the window, 500 < 1024 and the transfer ends as too slow.
            if (static_cast<std::uint64_t>(dlnow - s->windowFrom) < s->minRateBytes) {
                s->tooSlow = true;
                return 1;
            }
            s->windowStart = now;
            s->windowFrom = dlnow;
        }
    }
    // A change in either direction resets the stall clock, so a reply that keeps flowing never
    // reaches the stall check.
    if (dlnow != s->lastDown || ulnow != s->lastUp) {
        s->lastDown = dlnow;
        s->lastUp = ulnow;
        s->lastMove = now;
        return 0;
    }
    // Reached only when neither count moved since the previous call.
    if (s->stallMs > 0 && now - s->lastMove >= std::chrono::milliseconds(s->stallMs)) {
        s->stalled = true;
        return 1;  // aborts the transfer
    }
    return 0;
}

// Any other 3xx ends the loop and is reported later as an HTTP error status.
bool IsRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The lower-cased text before "://", or empty when there is none; RedirectAllowed refuses an empty
// scheme.
std::string SchemeOf(const std::string& url) {
    const size_t colon = url.find("://");
    return colon == std::string::npos ? std::string() : LowerAscii(url.substr(0, colon));
}

// Scheme, host and port of an address ("" when it cannot be parsed); the
// port is the scheme's default when none is written.
std::string OriginOf(const std::string& url) {
    CURLU* u = Curl().url();
    if (!u) return "";
    // The part pointers start null, so freeing all three after a partial parse is harmless.
    std::string origin;
    char *scheme = nullptr, *host = nullptr, *port = nullptr;
    if (Curl().url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        Curl().url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        Curl().url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        Curl().url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        // A host written without a port gets the scheme's default, so the same https host with and
        // without :443 gives equal origins.
        origin = LowerAscii(scheme) + "://" + LowerAscii(host) + ":" + port;
    }
    Curl().free(scheme);
    Curl().free(host);
    Curl().free(port);
    Curl().url_cleanup(u);
    return origin;
}

bool RedirectAllowed(RedirectRule rule, long status, const std::string& from,
                     const std::string& to) {
    // The scheme rules hold for every rule: only http or https targets, and never a step from
    // https to http.
    const std::string a = SchemeOf(from), b = SchemeOf(to);
    if (b != "http" && b != "https") return false;
    if (a == "https" && b != "https") return false;  // never down to clear text
    switch (rule) {
        case RedirectRule::Get: return true;
        case RedirectRule::Post: {
            // The form (a signed upload, perhaps) goes again only to the
            // server it was meant for.
            if (status != 307 && status != 308) return false;
            const std::string origin = OriginOf(from);
            // Both origins must parse; an empty origin never matches, not even another empty one.
            return !origin.empty() && origin == OriginOf(to);
        }
        case RedirectRule::None: return false;
    }
    return false;
}

// Maps a curl failure to the socket number ESocketError carries; 0 means no mapping, and
// PerformTransfer then raises EHttpClientError. A failed connect is split by the OS error: a
// timed-out connect is 10060, an unreachable host or network is 10065, anything else is 10061.
int SocketNumberFor(CURLcode code, long osErrno) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: return 10060;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return 11001;  // host not found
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
        case CURLE_PARTIAL_FILE: return 10054;  // connection reset
        default: return 0;
    }
}

}  // namespace

std::string SocketErrorClerkText(int number) {
    // 10060 gets the time-out sentence; every other number, mapped or not, gets the general
    // network sentence.
    if (number == 10060) return "连接服务器超时，请检查网络后再试。";
    return "无法连接到服务器，请检查网络设置后再试。";
}

std::string BrokenTransferClerkText() {
    return "连接在传输途中中断，数据没有完整收到，请稍后再试。";
}

std::string HttpStatusClerkText(int status) {
    // The status is appended in brackets; 404 and 3xx have sentences of their own, and every other
    // status gets the general one.
    const std::string code = "（" + std::to_string(status) + "）";
    if (status == 404) return "服务器上没有找到所要的内容" + code + "，请稍后再试。";
    if (status >= 300 && status < 400) return "服务器把请求转到了别处，未予跟随" + code + "。";
    return "服务器暂时无法处理请求" + code + "，请稍后再试。";
}

// A clerk text passed in wins. With none, a detail that already holds Chinese passes an empty
// clerk text on; with neither, the fixed general sentence is used.
EHttpClientError::EHttpClientError(const std::string& detail, std::string clerkText)
    : ENamedError(detail, !clerkText.empty() || HoldsChinese(detail)
                              ? std::move(clerkText)
                              : std::string("与服务器通信失败，请检查网络设置后再试。")) {}

// Both the log text and the clerk sentence depend on bodySent, which tells whether the request may
// have been carried out.
ETransferStopped::ETransferStopped(bool bodySent)
    : ENamedError(bodySent ? "transfer stopped by the user after the request was sent"
                           : "transfer stopped by the user before the request was sent",
                  bodySent ? "已停止等待：请求已经发出，服务器可能已经处理了它，结果未知。"
                           : "已停止等待，请求没有发出。"),
      BodySent(bodySent) {}

// No clerk text is passed, so EHttpClientError's rule decides what the clerk sees.
EReplyTooLarge::EReplyTooLarge(std::uint64_t maxBytes)
    : EHttpClientError(ReplyTooLargeMessage(maxBytes)), MaxBytes(maxBytes) {}

std::string UnencodableFieldMessage(const std::string& field) {
    // The name itself may be what is broken: show it with '?' for its bad bytes.
    return "字段“" + GbkToUtf8(Utf8ToGbk(field)) + "”中有无法编码的文字，未发送。";
}

// Splits at the first '='; a line with none is all value with an empty name and comes out as
// "=value". Only the value is percent-encoded; the name goes out as converted bytes.
std::string EncodeFormLine(const std::string& line) {
    size_t eq = line.find('=');
    std::string name = eq == std::string::npos ? std::string() : line.substr(0, eq);
    std::string value = eq == std::string::npos ? line : line.substr(eq + 1);
    const std::optional<std::string> wireName = Utf8ToGb18030(name);
    const std::optional<std::string> wireValue = Utf8ToGb18030(value);
    // Either part failing conversion refuses the whole line before anything is sent; the exception
    // names the field by its name.
    if (!wireName || !wireValue) throw EFormEncodingError(name, UnencodableFieldMessage(name));
    std::string out = *wireName;
    out += '=';
    // Each converted byte: a space becomes '+', '-' becomes %2D, and a byte 0xB0 becomes %B0.
    for (unsigned char c : *wireValue) {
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

// A single line is trimmed alone. Otherwise the lines are joined with '&' and only the two ends of
// the whole body are trimmed; an empty vector gives an empty body.
std::string JoinFormLines(const std::vector<std::string>& encodedLines) {
    if (encodedLines.size() == 1) return Trim(encodedLines[0]);
    std::string body;
    for (size_t i = 0; i < encodedLines.size(); ++i) {
        if (i) body += '&';
        body += encodedLines[i];
    }
    return Trim(body);
}

// Splits at the first colon; empty input or no colon leaves the settings empty, which PostTo reads
// as no proxy. A port that is not a whole number in 0..65535 keeps the host but leaves Port at 0.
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

// Reads CaBundle on every call; an ini that cannot be read leaves it empty, and then libcurl's
// built-in CA path is used.
void ConfigureTls(void* handle) {
    CURL* c = static_cast<CURL*>(handle);
    std::string caBundle;
    try {
        caBundle = IniFile(ProgramPath("Sys/Setting.ini")).ReadString("BASIC", "CaBundle", "");
    } catch (const EIniError&) {
    }
    Curl().easy_setopt(c, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
    Curl().easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl().easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // curl copies the string, so a local is enough.
    const std::string caPath =
        caBundle.empty() ? std::string() : ResolveNoCase(ProgramFolder(), caBundle).string();
    // cainfo can be null, and then CAINFO is set to null and libcurl's own default store applies.
    const char* defaultCa = Curl().version_info(CURLVERSION_NOW)->cainfo;
    Curl().easy_setopt(c, CURLOPT_CAINFO, caPath.empty() ? defaultCa : caPath.c_str());
}

// Falls back to the request deadline for a kind value outside the enum.
long DeadlineFor(const TransferLimits& limits, TransferKind kind) {
    switch (kind) {
        case TransferKind::Request: return limits.RequestDeadlineMs;
        case TransferKind::RegionLogin: return limits.LoginDeadlineMs;
        case TransferKind::Download: return limits.DownloadDeadlineMs;
        case TransferKind::ExportBuild: return limits.ExportDeadlineMs;
    }
    return limits.RequestDeadlineMs;
}

TransferLimits GetTransferLimits() {
    std::lock_guard lock(g_limitsMutex);
    return g_limits;
}

void SetTransferLimits(const TransferLimits& limits) {
    std::lock_guard lock(g_limitsMutex);
    g_limits = limits;
}

// Whole mebibytes are shown in MB, anything else in bytes: 268435456 gives 256 MB, 1000000 gives
// the plain byte count.
std::string ReplyTooLargeMessage(std::uint64_t maxBytes) {
    constexpr std::uint64_t kMB = std::uint64_t{1} << 20;
    const std::string size = maxBytes % kMB == 0 ? std::to_string(maxBytes / kMB) + " MB"
                                                 : std::to_string(maxBytes) + " 字节";
    return "服务器的应答超过 " + size + "，已停止接收。";
}

// Options are set once. Each hop of the loop then resets the per-hop state, performs, and either
// stops or follows a permitted redirect. The handle's pointers into this frame are cleared before
// any exception. Exceptions are chosen in a fixed order: user stop, sink error, too large, stall,
// too slow, deadline, curl error, refused redirect, non-2xx status.
void PerformTransfer(void* handle, curl_slist* headers, const TransferRequest& request,
                     TransferSink& sink) {
    CURL* c = static_cast<CURL*>(handle);
    // Filled by libcurl on failure; cleared before each hop so an earlier message is not reported
    // for a later failure.
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    TransferState state;
    state.curl = c;
    state.sink = &sink;
    state.maxBytes = request.MaxBodyBytes;
    state.stallMs = request.StallTimeoutMs;
    state.minRateBytes = request.MinRateBytes;
    state.rateWindowMs = request.MinRateWindowMs;
    state.deadlineMs = request.DeadlineMs;
    state.stop = CurrentWaitStop();
    // Fixed once for the whole call, so every redirect hop spends from the same budget.
    if (request.DeadlineMs > 0)
        state.deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(request.DeadlineMs);
    Curl().easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    Curl().easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    Curl().easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
    Curl().easy_setopt(c, CURLOPT_WRITEDATA, &state);
    Curl().easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    Curl().easy_setopt(c, CURLOPT_XFERINFOFUNCTION, WatchProgress);
    Curl().easy_setopt(c, CURLOPT_XFERINFODATA, &state);
    // 0 leaves the connect time-out to libcurl's default.
    Curl().easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                       request.ConnectTimeoutMs > 0 ? request.ConnectTimeoutMs : 0L);
    // Redirects are followed here, one by one, so each target can be judged.
    Curl().easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);

    std::string url = request.Url;
    CURLcode rc = CURLE_OK;
    long status = 0;
    long osErrno = 0;
    std::string refused;
    // hops counts the redirects already followed, so at most 15 are followed and the 16th redirect
    // reply is refused.
    for (int hops = 0;; ++hops) {
        Curl().easy_setopt(c, CURLOPT_URL, url.c_str());
        errorBuffer[0] = 0;
        // Reset per hop so the first progress call of the new reply counts as movement and the
        // rate window restarts.
        state.lastDown = state.lastUp = -1;
        state.headTold = false;
        state.lastMove = std::chrono::steady_clock::now();
        state.rateStarted = false;
        // The library ends the hop at what is left of the deadline even where
        // the progress callback is not reached (a name look-up).
        long leftMs = 0;
        // Example: a 120000 ms deadline with 119500 ms spent gives leftMs 500 for this hop; 0 or
        // less ends the loop as timed out without another request.
        if (state.deadline) {
            leftMs = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           *state.deadline - state.lastMove)
                                           .count());
            if (leftMs <= 0) {
                state.pastDeadline = true;
                rc = CURLE_OPERATION_TIMEDOUT;
                break;
            }
        }
        // 0 when there is no deadline, which libcurl takes as no overall time-out.
        Curl().easy_setopt(c, CURLOPT_TIMEOUT_MS, leftMs);
        rc = Curl().easy_perform(c);
        if (rc == CURLE_OPERATION_TIMEDOUT && state.deadline) {
            // Past the connect phase only the deadline times a hop out; in it,
            // whichever of the two limits is shorter.
            curl_off_t connected = 0;
            Curl().easy_getinfo(c, CURLINFO_PRETRANSFER_TIME_T, &connected);
            // 300000 ms is libcurl's own connect time-out, used when none is set.
            const long connectMs = request.ConnectTimeoutMs > 0 ? request.ConnectTimeoutMs : 300000;
            // Example: connect limit 30000 and leftMs 10000 means a time-out before connecting
            // came from the deadline, the shorter of the two; with leftMs 60000 it stays a connect
            // time-out, mapped to 10060 later.
            if (connected > 0 || leftMs <= connectMs) state.pastDeadline = true;
        }
        // Cleared so values from the previous hop cannot carry over.
        status = 0;
        osErrno = 0;
        Curl().easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        Curl().easy_getinfo(c, CURLINFO_OS_ERRNO, &osErrno);
        char* location = nullptr;
        // The loop ends on any failure, with redirects off, on a non-redirect status, or when
        // libcurl gives no target; REDIRECT_URL still reports the resolved target while
        // FOLLOWLOCATION is off.
        if (rc != CURLE_OK || request.Redirects == RedirectRule::None || !IsRedirect(status) ||
            Curl().easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location) {
            break;
        }
        // Copied because the string belongs to the handle and changes with the next perform.
        const std::string target = location;
        // A refused target is kept for the error message; status still holds the redirect's code.
        if (hops >= 15 || !RedirectAllowed(request.Redirects, status, url, target)) {
            refused = target;
            break;
        }
        try {
            // The sink drops the redirect's body so only the final hop's reply remains; a throwing
            // Restart ends the loop and is rethrown after cleanup.
            sink.Restart();
        } catch (...) {
            state.error = std::current_exception();
            break;
        }
        state.received = 0;
        // The target becomes the "from" of the next hop's redirect check.
        url = target;
    }
    // Taken before the buffer option is cleared; libcurl's generic text for rc is used when the
    // buffer is empty.
    const std::string curlMessage = errorBuffer[0] ? errorBuffer : Curl().easy_strerror(rc);
    // The handle outlives this call, so its pointers to the local error buffer, state and header
    // list are removed before the list is freed and before any throw.
    Curl().easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    Curl().easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    Curl().easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
    Curl().easy_setopt(c, CURLOPT_XFERINFODATA, nullptr);
    Curl().easy_setopt(c, CURLOPT_NOPROGRESS, 1L);
    // The header list is freed here on every path, including the early deadline break.
    Curl().slist_free_all(headers);

    // A user stop is reported first, since the abort it caused also leaves rc set.
    if (state.stopped) throw ETransferStopped(state.bodySent);
    if (state.error) {
        try {
            std::rethrow_exception(state.error);
        } catch (const std::bad_alloc&) {
            throw EHttpClientError("内存不足，无法接收服务器的应答。");
        }
    }
    if (state.tooLarge) throw EReplyTooLarge(state.maxBytes);
    if (state.stalled) {
        throw ESocketError(10060, "Socket Error # 10060\r\nConnection timed out (no data for " +
                                      std::to_string(state.stallMs) + " ms).");
    }
    if (state.tooSlow) {
        throw ESocketError(10060, "Socket Error # 10060\r\nConnection timed out (fewer than " +
                                      std::to_string(state.minRateBytes) + " bytes in " +
                                      std::to_string(state.rateWindowMs) + " ms).");
    }
    if (state.pastDeadline) {
        throw ESocketError(10060,
                           "Socket Error # 10060\r\nConnection timed out (not finished within " +
                               std::to_string(state.deadlineMs) + " ms).");
    }
    // Only rc decides from here, since none of the callbacks' flags were set.
    if (rc != CURLE_OK) {
        int number = SocketNumberFor(rc, osErrno);
        // The server answered and then broke off: not a connection that failed.
        const bool broken = rc == CURLE_PARTIAL_FILE ||
                            (rc == CURLE_RECV_ERROR && (status > 0 || state.received > 0));
        if (number && broken)
            throw ESocketError(number,
                               "Socket Error # " + std::to_string(number) + "\r\n" + curlMessage,
                               BrokenTransferClerkText());
        if (number)
            throw ESocketError(number,
                               "Socket Error # " + std::to_string(number) + "\r\n" + curlMessage);
        // Failures with no socket number, TLS and write errors among them, become EHttpClientError
        // with libcurl's message.
        throw EHttpClientError(curlMessage);
    }
    // Checked after rc, so a refused redirect is reported only for a hop that completed.
    if (!refused.empty()) {
        throw EHTTPProtocolError(
            static_cast<int>(status),
            "HTTP " + std::to_string(status) + ": redirect to " + refused + " refused");
    }
    // A 3xx whose target libcurl could not give also ends here as an error status.
    if (status < 200 || status >= 300) {
        throw EHTTPProtocolError(static_cast<int>(status), "HTTP/1.0 " + std::to_string(status));
    }
}

struct TDMHttp::Impl {
    CURL* curl = nullptr;
    // Records that the cookie engine was switched on for this handle, so it is switched on only
    // once.
    bool cookiesOn = false;
};

// The handle is made on the first post, so that creating the client opens
// no library.
TDMHttp::TDMHttp() : impl_(std::make_unique<Impl>()) {}

TDMHttp::~TDMHttp() {
    // The handle is made lazily, so a module that never posted has nothing to clean up.
    if (impl_->curl) Curl().easy_cleanup(impl_->curl);
}

// Any exception while reading the registry is shown to the clerk and logged, and the module falls
// back to no proxy instead of failing creation.
void TDMHttp::DataModuleCreate() {
    ProxySettings proxy;
    try {
        Registry reg(RegistryRoot::CurrentUser);
        if (reg.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings",
                        true)) {
            // A fresh profile has no ProxyEnable at all: that means no proxy.
            if (reg.ValueExists("ProxyEnable") && reg.ReadInteger("ProxyEnable") == 1) {
                std::string server = Trim(reg.ReadString("ProxyServer"));
                std::string user = Trim(reg.ReadString("ProxyUsrID"));
                std::string password = reg.ReadString("ProxyUsrPwd");
                // A server string that does not parse leaves Host empty, and then no credentials
                // are kept either.
                proxy = ParseProxyServer(server);
                if (!proxy.Host.empty() && !user.empty()) {
                    proxy.BasicAuthentication = true;
                    proxy.UserName = user;
                    proxy.Password = password;
                }
            }
        }
    } catch (const std::exception& e) {
        CurrentPrompter().Message(PromptIcon::Error, "捷申宝",
                                  ClerkMessageLogged(e, "TDMHttp", "DataModuleCreate"));
        proxy = ProxySettings{};
    }
    SetProxy(proxy);
}

void TDMHttp::SetProxy(const ProxySettings& proxy) {
    // The same lock PostTo holds while it reads proxy_, so a change takes effect from the next
    // post.
    std::lock_guard lock(mutex_);
    proxy_ = proxy;
}

ProxySettings TDMHttp::Proxy() const {
    std::lock_guard lock(mutex_);
    return proxy_;
}

std::string TDMHttp::PostRequest(const std::vector<std::string>& lines, int addressKind) {
    // The address comes from the server settings for that kind; the reply is collected by the
    // string overload of PostTo.
    return PostTo(TInfoSystem::Instance().GetServerUrl(addressKind), lines);
}

void TDMHttp::PostRequest(const std::vector<std::string>& lines, int addressKind,
                          TransferSink& sink) {
    PostTo(TInfoSystem::Instance().GetServerUrl(addressKind), lines, sink);
}

std::string TDMHttp::PostTo(const std::string& url, const std::vector<std::string>& lines) {
    // Filled through StringSink; on an exception the partial body is discarded along with it.
    std::string reply;
    StringSink sink(reply);
    PostTo(url, lines, sink);
    return reply;
}

void TDMHttp::PostTo(const std::string& url, const std::vector<std::string>& lines,
                     TransferSink& sink) {
    // Encoding runs before the lock, so an unencodable line fails without touching the handle.
    std::vector<std::string> encoded;
    encoded.reserve(lines.size());
    for (const std::string& l : lines) encoded.push_back(EncodeFormLine(l));
    const std::string body = JoinFormLines(encoded);

    // Copied once so a concurrent SetTransferLimits cannot change the limits in the middle of a
    // post.
    const TransferLimits limits = GetTransferLimits();
    // Serialises posts: the single handle and its cookies are never used by two transfers at once.
    std::lock_guard lock(mutex_);
    if (!impl_->curl) impl_->curl = NewCurlHandle();
    CURL* c = impl_->curl;
    // Every option is set on every post (no reset: the handle keeps its
    // cookies and its open connection).

    Curl().easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    Curl().easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl keeps only the pointer; body lives until PerformTransfer returns, and each post sets
    // it anew.
    Curl().easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    Curl().easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    Curl().easy_setopt(c, CURLOPT_USERAGENT, UserAgent());
    // Cookies live in the handle's memory for the life of the process; the
    // engine is switched on once (a reset keeps the cookies it holds).
    if (!impl_->cookiesOn) {
        // An empty file name starts the cookie engine without reading any file.
        Curl().easy_setopt(c, CURLOPT_COOKIEFILE, "");
        impl_->cookiesOn = true;
    }
    // Keeps libcurl from using signals for its time-outs, since posts may run on more than one
    // thread.
    Curl().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // A connection the server has already dropped would lose the request;
    // requests are sparse, so each gets a connection of its own.
    Curl().easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    Curl().easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    ConfigureTls(c);

    // An empty Host means no proxy; proxy_ is read while mutex_ is still held.
    const bool viaProxy = !proxy_.Host.empty();
    if (viaProxy) {
        Curl().easy_setopt(c, CURLOPT_PROXY, proxy_.Host.c_str());
        Curl().easy_setopt(c, CURLOPT_PROXYPORT, static_cast<long>(proxy_.Port));
        Curl().easy_setopt(c, CURLOPT_PROXYTYPE, CURLPROXY_HTTP);
        if (proxy_.BasicAuthentication) {
            Curl().easy_setopt(c, CURLOPT_PROXYAUTH, CURLAUTH_BASIC);
            Curl().easy_setopt(c, CURLOPT_PROXYUSERNAME, proxy_.UserName.c_str());
            Curl().easy_setopt(c, CURLOPT_PROXYPASSWORD, proxy_.Password.c_str());
        } else {
            Curl().easy_setopt(c, CURLOPT_PROXYUSERNAME, nullptr);
            Curl().easy_setopt(c, CURLOPT_PROXYPASSWORD, nullptr);
        }
    } else {
        Curl().easy_setopt(c, CURLOPT_PROXY, "");  // not even the environment's proxy
        Curl().easy_setopt(c, CURLOPT_PROXYUSERNAME, nullptr);
        Curl().easy_setopt(c, CURLOPT_PROXYPASSWORD, nullptr);
    }

    // The headers are rebuilt for every post, and PerformTransfer frees them.
    curl_slist* headers = nullptr;
    headers = Curl().slist_append(headers, "Accept: text/html, */*");
    headers = Curl().slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    headers = Curl().slist_append(headers, "Content-Encoding: GBK");
    headers = Curl().slist_append(headers, "Content-Language: GBK");
    headers = Curl().slist_append(
        headers, viaProxy ? "Proxy-Connection: keep-alive" : "Connection: keep-alive");
    // An empty Expect header stops libcurl from sending Expect: 100-continue and waiting before
    // the body.
    headers = Curl().slist_append(headers, "Expect:");

    TransferRequest request;
    request.Url = url;
    // Redirects of the post are followed only through 307 or 308 to the same origin.
    request.Redirects = RedirectRule::Post;
    request.StallTimeoutMs = limits.StallTimeoutMs;
    request.ConnectTimeoutMs = limits.ConnectTimeoutMs;
    request.MaxBodyBytes = limits.MaxReplyBytes;
    request.DeadlineMs = DeadlineFor(limits, TransferKind::Request);
    request.MinRateBytes = limits.MinRateBytes;
    request.MinRateWindowMs = limits.MinRateWindowMs;
    PerformTransfer(c, headers, request, sink);
}

namespace {
// Function-local static, so the pointer exists before its first use from anywhere; every access
// goes through g_moduleMutex.
std::unique_ptr<TDMHttp>& Module() {
    static std::unique_ptr<TDMHttp> module;
    return module;
}
std::mutex g_moduleMutex;
}  // namespace

void CreateDMHttp() {
    std::lock_guard lock(g_moduleMutex);
    // Replaces any existing module, destroying the old one while the lock is held;
    // DataModuleCreate also runs under the lock.
    Module() = std::make_unique<TDMHttp>();
    Module()->DataModuleCreate();
}

void DestroyDMHttp() {
    std::lock_guard lock(g_moduleMutex);
    Module().reset();
}

// The lock is released before CreateDMHttp, which takes g_moduleMutex itself.
TDMHttp& DMHttp() {
    {
        std::lock_guard lock(g_moduleMutex);
        if (Module()) return *Module();
    }
    CreateDMHttp();
    return *Module();
}

}  // namespace pwmt
