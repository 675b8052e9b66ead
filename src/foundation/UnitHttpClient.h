#pragma once
// The HTTP module: the one client through which every agency request is
// posted, with its cookies kept for the life of the process.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/UnitCommonExp.h"

struct curl_slist;

namespace pwmt {

// The sentences a clerk is shown for a socket error number and for an HTTP
// error status (the technical text goes to the log).
std::string SocketErrorClerkText(int number);
std::string HttpStatusClerkText(int status);
// The sentence for a transfer the server broke off after part of the reply arrived.
std::string BrokenTransferClerkText();

// A transport failure below HTTP; Number is the socket error number as the
// request layer maps it (10061 refused, 10060 timed out, 10065 unreachable...).
class ESocketError : public ENamedError {
public:
    ESocketError(int number, const std::string& message)
        : ENamedError(message, SocketErrorClerkText(number)), Number(number) {}
    ESocketError(int number, const std::string& message, std::string clerkText)
        : ENamedError(message, std::move(clerkText)), Number(number) {}
    const char* ClassName() const override { return "ESocketError"; }
    int Number;
};

// The server answered with an error status.
class EHTTPProtocolError : public ENamedError {
public:
    EHTTPProtocolError(int status, const std::string& message)
        : ENamedError(message, HttpStatusClerkText(status)), Status(status) {}
    const char* ClassName() const override { return "EHTTPProtocolError"; }
    int Status;
};

// Any other failure of the client (bad address, TLS refused, a file that
// cannot be written...). Without a sentence of its own the clerk is told
// that talking to the server failed, unless the detail is Chinese already.
class EHttpClientError : public ENamedError {
public:
    explicit EHttpClientError(const std::string& detail, std::string clerkText = {});
    const char* ClassName() const override { return "EHttpClientError"; }
};

// The clerk stopped the wait for a transfer. BodySent: the request had gone
// out whole, so the server may have done what it asked.
class ETransferStopped : public ENamedError {
public:
    explicit ETransferStopped(bool bodySent);
    const char* ClassName() const override { return "ETransferStopped"; }
    bool BodySent;
};

// A reply past the transfer's cap: refused as soon as its announced length
// shows it, else once that many bytes have come.
class EReplyTooLarge : public EHttpClientError {
public:
    explicit EReplyTooLarge(std::uint64_t maxBytes);
    const char* ClassName() const override { return "EReplyTooLarge"; }
    std::uint64_t MaxBytes;
};

struct ProxySettings {
    std::string Host;
    int Port = 0;
    bool BasicAuthentication = false;
    std::string UserName;
    std::string Password;
};

// Text that has no bytes on the wire (not well-formed UTF-8): the request is
// refused before anything is sent. The message names the field.
class EFormEncodingError : public ENamedError {
public:
    EFormEncodingError(std::string field, const std::string& message)
        : ENamedError(message), Field(std::move(field)) {}
    const char* ClassName() const override { return "EFormEncodingError"; }
    std::string Field;
};
// The message naming a field whose text cannot be encoded.
std::string UnencodableFieldMessage(const std::string& field);

// Form encoding of one line: name unchanged, value as wire bytes (GBK, and
// GB18030 for characters outside it) with 0-9 A-Z a-z kept, blank as '+',
// every other byte as %XX. Raises EFormEncodingError for text that is not
// well-formed UTF-8; no character is ever replaced.
std::string EncodeFormLine(const std::string& line);
// One line: trimmed; more: joined by '&', the whole trimmed.
std::string JoinFormLines(const std::vector<std::string>& encodedLines);
// Proxy "host:port" as the Internet settings hold it.
ProxySettings ParseProxyServer(const std::string& server);

class TransferSink;

class TDMHttp {
public:
    TDMHttp();
    ~TDMHttp();
    TDMHttp(const TDMHttp&) = delete;
    TDMHttp& operator=(const TDMHttp&) = delete;

    // Takes the proxy from the user's Internet settings.
    void DataModuleCreate();

    // Posts the lines to the address of the kind and returns the reply body.
    std::string PostRequest(const std::vector<std::string>& lines, int addressKind);
    std::string PostRequest2(const std::vector<std::string>& lines, int addressKind) {
        return PostRequest(lines, addressKind);
    }
    std::string PostTo(const std::string& url, const std::vector<std::string>& lines);
    // The same, handing the reply body to sink as it arrives.
    void PostRequest(const std::vector<std::string>& lines, int addressKind, TransferSink& sink);
    void PostTo(const std::string& url, const std::vector<std::string>& lines, TransferSink& sink);

    void SetProxy(const ProxySettings& proxy);
    ProxySettings Proxy() const;

    static const char* UserAgent() { return "Mozilla/3.0 (compatible; Indy Library)"; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    mutable std::mutex mutex_;
    ProxySettings proxy_;
};

// TLS settings every client of the program uses: TLS 1.2 or later, the
// server's certificate and host name checked against the system's CA store
// and the optional CaBundle of Sys/Setting.ini. curl is a CURL*.
void ConfigureTls(void* curl);

// Limits of every transfer of the program, so that no server can hold a
// window for good or fill the memory.
struct TransferLimits {
    long ConnectTimeoutMs = 30000;
    // No byte in either direction for this long ends the transfer as timed
    // out; a reply that keeps flowing is never cut by time.
    long StallTimeoutMs = 60000;
    // Once the reply flows, fewer than MinRateBytes received in a window of
    // MinRateWindowMs ends the transfer as timed out: a server that trickles
    // a byte now and then cannot hold a window either. 0: no minimum.
    std::uint64_t MinRateBytes = 1024;
    long MinRateWindowMs = 30000;
    // Overall deadline of one transfer, redirects included, by its kind.
    long RequestDeadlineMs = 120000;   // a request to the agency
    long LoginDeadlineMs = 60000;      // each download of the region login
    long DownloadDeadlineMs = 900000;  // a file from the download server
    long ExportDeadlineMs = 900000;    // the build request of a server-built export
    // Replies read into memory; past it the request fails.
    std::uint64_t MaxReplyBytes = std::uint64_t{256} << 20;
};
enum class TransferKind { Request, RegionLogin, Download, ExportBuild };
long DeadlineFor(const TransferLimits& limits, TransferKind kind);
TransferLimits GetTransferLimits();
void SetTransferLimits(const TransferLimits& limits);

// The message of a reply past the cap.
std::string ReplyTooLargeMessage(std::uint64_t maxBytes);

// Receives the body of a transfer.
class TransferSink {
public:
    virtual ~TransferSink() = default;
    // The status of the reply and the length it announces (-1: none, or past
    // the transfer's cap), before its first byte.
    virtual void Head(long status, std::int64_t length) {
        (void)status;
        (void)length;
    }
    virtual void Append(const char* data, size_t size) = 0;
    // The body so far belonged to a redirect that is followed: drop it.
    virtual void Restart() = 0;
};

class StringSink : public TransferSink {
public:
    explicit StringSink(std::string& target) : target_(target) {}
    // Room for the announced body at once, not grown as it comes.
    void Head(long, std::int64_t length) override {
        if (length > 0) target_.reserve(target_.size() + static_cast<size_t>(length));
    }
    void Append(const char* data, size_t size) override { target_.append(data, size); }
    void Restart() override { target_.clear(); }

private:
    std::string& target_;
};

// Which redirects a transfer follows (at most 15). From https only to https;
// a POST only through 307/308 to the same scheme, host and port, so neither
// its method nor its server changes. A redirect not followed fails the transfer.
enum class RedirectRule { None, Get, Post };

struct TransferRequest {
    std::string Url;
    RedirectRule Redirects = RedirectRule::None;
    long StallTimeoutMs = 0;         // 0: none
    long ConnectTimeoutMs = 0;       // 0: the library's default
    std::uint64_t MaxBodyBytes = 0;  // 0: no cap
    long DeadlineMs = 0;             // the whole transfer; 0: none
    std::uint64_t MinRateBytes = 0;  // per MinRateWindowMs once the reply flows; 0: none
    long MinRateWindowMs = 0;
};

// Runs a transfer prepared on a curl handle (CURL*: method, body, proxy, TLS
// and headers set by the caller), sends the body to sink, frees the header
// list and raises the transport's exception for a failure or an error status:
// a stall, a reply below the minimum rate, the deadline or a connect
// time-out as ESocketError 10060, a body past the cap (or announced past it)
// as EReplyTooLarge, a stop of the clerk's wait (CurrentWaitStop) as
// ETransferStopped. No C++ exception crosses libcurl.
void PerformTransfer(void* curl, curl_slist* headers, const TransferRequest& request,
                     TransferSink& sink);

// The module created at start-up; created on first use when start-up did not.
TDMHttp& DMHttp();
void CreateDMHttp();
void DestroyDMHttp();

}  // namespace pwmt
