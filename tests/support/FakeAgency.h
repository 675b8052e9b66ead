#pragma once
// A real HTTP server on 127.0.0.1 that plays the agency: per-action handlers
// answer with XML (GBK or UTF-8), every request is recorded raw.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace pwmt::test {

struct RecordedRequest {
    std::string Method;
    std::string Version;  // e.g. HTTP/1.0
    std::string Path;
    std::string Query;                                // raw query string of the target, without "?"
    std::string Body;                                 // raw bytes as sent
    std::string Action;                               // from the first form line, when there is one
    std::multimap<std::string, std::string> Headers;  // names lower-cased
    std::string Header(const std::string& lowerName) const;
    bool HasHeader(const std::string& lowerName) const { return Headers.count(lowerName) > 0; }
    // Form fields of the body, decoded to UTF-8 (the first of a repeated name).
    std::map<std::string, std::string> Fields() const;
    // The same for the query string (GET downloads).
    std::map<std::string, std::string> QueryFields() const;
};

// Percent/plus decoding of one form value (bytes as sent).
std::string FormDecode(const std::string& value);
// The fields of a form body in order, names and values decoded (values to UTF-8).
std::vector<std::pair<std::string, std::string>> FormFields(const std::string& body);

struct Reply {
    int Status = 200;
    std::string Body;
    std::string ContentType = "text/xml";
    std::chrono::milliseconds Delay{0};  // before the headers
    std::vector<std::pair<std::string, std::string>> Headers;
    // A server that stops answering: nothing more after this many bytes of
    // the body (0: not even the headers) until the client gives up or the
    // agency ends. Unset: no stall.
    std::optional<size_t> StallAfter;
    // A slow reply that keeps flowing: the body in pieces of PieceBytes with
    // PiecePause before each further piece.
    size_t PieceBytes = 0;
    std::chrono::milliseconds PiecePause{0};
    // A server that never stops: the body sent again and again (chunked,
    // no length) until the client leaves or the agency ends.
    bool Endless = false;
    // A server that breaks the transfer off: the headers announce the whole
    // body, this many of its bytes are sent, then the connection is closed.
    // Unset: the whole body.
    std::optional<size_t> BreakAfter;
};

// One record of a reply: field name and value, in order.
using XmlRecord = std::vector<std::pair<std::string, std::string>>;
// One element of a reply after the status: element name and its record.
using XmlElement = std::pair<std::string, XmlRecord>;

// A reply document; the text is UTF-8 here and goes out in the declared encoding.
std::string XmlDocument(const std::string& status, const std::vector<XmlElement>& elements,
                        const std::string& encoding = "GBK");
std::string XmlFailure(const std::string& code, const std::string& message,
                       const std::string& encoding = "GBK");
Reply XmlReply(const std::vector<XmlElement>& elements, const std::string& encoding = "GBK");

class FakeAgency {
public:
    using Handler = std::function<Reply(const RecordedRequest&)>;

    // port 0: any free port.
    explicit FakeAgency(int port = 0);
    // The same over TLS (https://127.0.0.1:port) with the certificate of
    // TestCertificatePem(), made for 127.0.0.1 once per process.
    struct UseTls {};
    explicit FakeAgency(UseTls);
    ~FakeAgency();
    FakeAgency(const FakeAgency&) = delete;
    FakeAgency& operator=(const FakeAgency&) = delete;

    int Port() const { return port_; }
    std::string BaseUrl() const;      // http(s)://127.0.0.1:port
    std::string EndpointUrl() const;  // the request endpoint (HttpSvr)
    static const char* EndpointPath() { return "/sbsb/DelphiXmlChannel"; }

    // Answers for one action at the endpoint; unknown actions get a FAILED reply.
    void OnAction(const std::string& action, Handler handler);
    void OnAction(const std::string& action, Reply reply);
    // The handler of an action (empty when none), e.g. to wrap the local
    // agency's own so that one request fails.
    Handler ActionHandler(const std::string& action) const;
    // Answers any method at a path (downloads, region configuration...).
    void OnPath(const std::string& path, Handler handler);
    // The handler of a path (empty when none).
    Handler PathHandler(const std::string& path) const;

    std::vector<RecordedRequest> Requests() const;
    RecordedRequest LastRequest() const;
    void ClearRequests();

    // A port on 127.0.0.1 where nothing listens.
    static int ClosedPort();
    // The certificate of the TLS agencies (PEM), for a test's CA bundle.
    static std::string TestCertificatePem();

private:
    FakeAgency(int port, bool tls);
    Reply Dispatch(const RecordedRequest& request);
    // Waits up to d; false when the agency is ending.
    bool Wait(std::chrono::milliseconds d);

    bool tls_ = false;
    std::mutex stopMutex_;
    std::condition_variable stopCv_;
    bool stopping_ = false;

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, Handler> actions_;
    std::map<std::string, Handler> paths_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace pwmt::test
