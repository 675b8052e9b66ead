#pragma once
// A plain HTTP GET client of its own, for the windows that download with
// their own client (region login, file downloads, exports): proxy per call,
// cookies kept for the client's life, failures raised as the transport's
// exceptions (ESocketError, EHTTPProtocolError, EHttpClientError).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/UnitHttpClient.h"

namespace pwmt {

struct HttpGetProxy {
    std::string Host;  // empty: no proxy
    int Port = 0;
    std::string UserName;
    std::string Password;
};

// Every transfer also keeps the program's limits (GetTransferLimits): the
// tighter time-out wins, the minimum rate and the deadline of its kind hold,
// and a body read into memory is capped.
struct HttpGetOptions {
    long ReadTimeoutMs = 0;       // no byte for this long: timed out; 0: the program's limit
    long ConnectTimeoutMs = 0;    // 0: the program's limit
    bool FollowRedirects = true;  // never from https to http
    TransferKind Kind = TransferKind::Download;  // chooses the overall deadline
    HttpGetProxy Proxy;
    // Bytes of the body; past them the transfer stops and fails. 0: the
    // program's cap (Get: TransferLimits::MaxReplyBytes; GetToFile:
    // DownloadCapBytes()). A smaller cap of the caller's wins.
    std::uint64_t MaxBodyBytes = 0;
};

// A download to a file stops past this size: the agency's files are a few MB.
inline constexpr std::uint64_t kMaxDownloadBytes = std::uint64_t{256} << 20;
// The cap of every GetToFile of the program; kMaxDownloadBytes unless set
// (tests set a small one).
std::uint64_t DownloadCapBytes();
void SetDownloadCapBytes(std::uint64_t bytes);
// The clerk's words for a download past the cap, after "下载出错！".
std::string DownloadTooLargeMessage(std::uint64_t maxBytes);

class HttpGetClient {
public:
    HttpGetClient();
    ~HttpGetClient();
    HttpGetClient(const HttpGetClient&) = delete;
    HttpGetClient& operator=(const HttpGetClient&) = delete;

    std::string Get(const std::string& url, const HttpGetOptions& options);
    // Writes the body to a new file of its own beside target
    // (".<name>.<process id>-<six letters>.part", created so that it can be
    // no existing file or link) and renames it into place on success: a
    // failed download leaves no partial file, and part files that killed runs
    // left for this target are removed first. Past the cap the transfer
    // stops, the part file is removed and EHttpClientError tells the clerk
    // (DownloadTooLargeMessage).
    void GetToFile(const std::string& url, const std::filesystem::path& target,
                   const HttpGetOptions& options);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pwmt
