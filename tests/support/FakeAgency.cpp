#include "support/FakeAgency.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "foundation/TextUtil.h"

namespace pwmt::test {

// Yields an empty string when the header is absent; with a repeated name, multimap::find returns
// one of its values.
std::string RecordedRequest::Header(const std::string& lowerName) const {
    auto it = Headers.find(lowerName);
    return it == Headers.end() ? std::string() : it->second;
}

// Bytes are only unescaped, never converted: "a%2Bb+c" becomes "a+b c". A '%' without two
// characters after it is kept as it is.
std::string FormDecode(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '+') {
            out += ' ';
        } else if (value[i] == '%' && i + 2 < value.size()) {
            out += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

// Splits on '&', drops parts without '=' (so "a=1&flag&b=x+y" gives ("a","1"), ("b","x y")), and
// converts only values from GBK. An empty body yields one empty part, which is dropped.
std::vector<std::pair<std::string, std::string>> FormFields(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t start = 0;
    while (start <= body.size()) {
        const size_t amp = body.find('&', start);
        const std::string pair =
            body.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        const size_t eq = pair.find('=');
        if (eq != std::string::npos)
            out.emplace_back(FormDecode(pair.substr(0, eq)),
                             GbkToUtf8(FormDecode(pair.substr(eq + 1))));
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return out;
}

namespace {
// The first value of each name.
std::map<std::string, std::string> DecodePairs(const std::string& text) {
    // emplace leaves an existing key alone, so the first of a repeated name wins.
    std::map<std::string, std::string> fields;
    for (auto& [name, value] : FormFields(text)) fields.emplace(std::move(name), std::move(value));
    return fields;
}
}  // namespace

std::map<std::string, std::string> RecordedRequest::Fields() const { return DecodePairs(Body); }

std::map<std::string, std::string> RecordedRequest::QueryFields() const {
    return DecodePairs(Query);
}

namespace {
// Only <, > and & are escaped, because values appear only as element text.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string Encode(const std::string& utf8, const std::string& encoding) {
    // Matches the name case-insensitively by prefix, so "gbk", "GB2312" and "GB18030" all get GBK
    // bytes; any other name leaves the text as UTF-8.
    return UpperAscii(encoding).rfind("GB", 0) == 0 ? Utf8ToGbk(utf8) : utf8;
}

std::string ActionOf(const std::string& body) {
    // The action is read only when the body begins with it: "action=Q1&x=2" gives "Q1". 7 is the
    // length of "action=".
    if (body.rfind("action=", 0) != 0) return "";
    size_t end = body.find('&');
    return GbkToUtf8(
        FormDecode(body.substr(7, end == std::string::npos ? std::string::npos : end - 7)));
}
}  // namespace

std::string XmlDocument(const std::string& status, const std::vector<XmlElement>& elements,
                        const std::string& encoding) {
    // The status comes first, then each element on its own line, with its fields as child elements
    // in the given order.
    std::string xml = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n<root>\n<status>" +
                      Escape(status) + "</status>\n";
    for (const auto& [name, record] : elements) {
        xml += "<" + name + ">";
        for (const auto& [field, value] : record)
            xml += "<" + field + ">" + Escape(value) + "</" + field + ">";
        xml += "</" + name + ">\n";
    }
    xml += "</root>\n";
    return Encode(xml, encoding);
}

std::string XmlFailure(const std::string& code, const std::string& message,
                       const std::string& encoding) {
    // FAILED carries the code and message as errorcode and errmsg elements.
    std::string xml = "<?xml version=\"1.0\" encoding=\"" + encoding +
                      "\"?>\n<root><status>FAILED</status>" + "<errorcode>" + Escape(code) +
                      "</errorcode><errmsg>" + Escape(message) + "</errmsg></root>";
    return Encode(xml, encoding);
}

Reply XmlReply(const std::vector<XmlElement>& elements, const std::string& encoding) {
    Reply r;
    r.Body = XmlDocument("SUCCESS", elements, encoding);
    // The charset here repeats the encoding named in the XML declaration.
    r.ContentType = "text/xml; charset=" + encoding;
    return r;
}

namespace {
// A self-signed certificate for 127.0.0.1 and its key, written once per
// process into a temporary folder removed at exit.
struct TestTlsFiles {
    std::filesystem::path folder, cert, key;
    std::string certPem;
    TestTlsFiles() {
        char tmpl[] = "/tmp/pwmt-tls-XXXXXX";
        if (!::mkdtemp(tmpl)) throw std::runtime_error("fake agency: no temporary folder");
        folder = tmpl;
        cert = folder / "cert.pem";
        key = folder / "key.pem";
        // Makes a 2048-bit RSA key and a self-signed certificate whose subject and issuer are both
        // CN 127.0.0.1.
        EVP_PKEY* pkey = EVP_RSA_gen(2048);
        X509* x = X509_new();
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        // Valid from an hour ago for 30 days, so the certificate is already current when a test
        // starts.
        X509_gmtime_adj(X509_getm_notBefore(x), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x), 3600L * 24 * 30);
        X509_set_pubkey(x, pkey);
        X509_NAME* name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(x, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
        // The subject alternative names cover both the IP and localhost. CA:TRUE lets the
        // certificate itself serve as the trust anchor in a test's CA bundle.
        for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                  std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
            X509_add_ext(x, ext, -1);
            // X509_add_ext keeps its own copy, so the extension is freed here.
            X509_EXTENSION_free(ext);
        }
        X509_sign(x, pkey, EVP_sha256());
        FILE* f = std::fopen(cert.c_str(), "wb");
        PEM_write_X509(f, x);
        std::fclose(f);
        f = std::fopen(key.c_str(), "wb");
        PEM_write_PrivateKey(f, pkey, nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(f);
        X509_free(x);
        EVP_PKEY_free(pkey);
        // The PEM is read back from the file, so the text matches what the server loads.
        std::ifstream in(cert, std::ios::binary);
        certPem.assign(std::istreambuf_iterator<char>(in), {});
    }
    ~TestTlsFiles() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

const TestTlsFiles& TlsFiles() {
    // Function-local static: built on first use, and its destructor removes the folder at process
    // exit.
    static TestTlsFiles files;
    return files;
}
}  // namespace

std::string FakeAgency::TestCertificatePem() { return TlsFiles().certPem; }

FakeAgency::FakeAgency(int port) : FakeAgency(port, false) {}

FakeAgency::FakeAgency(UseTls) : FakeAgency(0, true) {}

bool FakeAgency::Wait(std::chrono::milliseconds d) {
    std::unique_lock lock(stopMutex_);
    // Returns false as soon as stopping_ is set, even before the wait begins; with 0 ms it only
    // polls stopping_.
    return !stopCv_.wait_for(lock, d, [this] { return stopping_; });
}

FakeAgency::FakeAgency(int port, bool tls) : tls_(tls) {
    if (tls) {
        server_ =
            std::make_unique<httplib::SSLServer>(TlsFiles().cert.c_str(), TlsFiles().key.c_str());
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    auto handle = [this](const httplib::Request& req, httplib::Response& res,
                         const std::string& body) {
        RecordedRequest rec;
        rec.Method = req.method;
        rec.Version = req.version;
        rec.Path = req.path;
        // req.path excludes the query, so the query is cut from the raw target.
        if (size_t q = req.target.find('?'); q != std::string::npos)
            rec.Query = req.target.substr(q + 1);
        rec.Body = body;
        rec.Action = ActionOf(body);
        // Names are lower-cased so that Header and HasHeader match regardless of the client's
        // case.
        for (const auto& [k, v] : req.headers) rec.Headers.emplace(LowerAscii(k), v);
        {
            // Recorded before dispatch, so a request that is delayed, stalled or never answered
            // still shows in Requests().
            std::lock_guard lock(mutex_);
            requests_.push_back(rec);
        }
        Reply reply = Dispatch(rec);
        // If the agency ends during the delay, nothing is set and the handler returns.
        if (reply.Delay.count() > 0 && !Wait(reply.Delay)) return;
        // Before the headers: held until the agency ends (the client has
        // long given up by then).
        if (reply.StallAfter && *reply.StallAfter == 0) {
            Wait(std::chrono::minutes(5));
            return;
        }
        res.status = reply.Status;
        for (const auto& [k, v] : reply.Headers) res.set_header(k, v);
        // Endless is checked before the pacing fields, so those are ignored here. Each chunk call
        // polls stopping_ and the sink, ending the stream when either is false.
        if (reply.Endless) {
            auto piece = std::make_shared<std::string>(reply.Body.empty() ? "x" : reply.Body);
            res.set_chunked_content_provider(
                reply.ContentType, [this, piece](size_t, httplib::DataSink& sink) {
                    return Wait(std::chrono::milliseconds(0)) && sink.is_writable() &&
                           sink.write(piece->data(), piece->size());
                });
            return;
        }
        // Without any pacing, the library sends the body in one go.
        if (!reply.StallAfter && reply.PieceBytes == 0 && !reply.BreakAfter) {
            res.set_content(reply.Body, reply.ContentType);
            return;
        }
        // The provider runs after this lambda returns, so the body is held by a shared_ptr and
        // reply is captured by value.
        auto content = std::make_shared<std::string>(reply.Body);
        res.set_content_provider(
            content->size(), reply.ContentType,
            [this, content, reply](size_t offset, size_t length, httplib::DataSink& sink) {
                // Bounded by what the library asks for and by the bytes left.
                size_t piece = std::min(length, content->size() - offset);
                if (reply.PieceBytes) {
                    // Pauses before every piece except the first.
                    if (offset > 0 && !Wait(reply.PiecePause)) return false;
                    piece = std::min(piece, reply.PieceBytes);
                }
                if (reply.BreakAfter) {
                    // For a 100-byte body with BreakAfter 40, the first call sends 40 bytes and
                    // the next returns false, while 100 bytes were announced.
                    if (offset >= *reply.BreakAfter) return false;  // closes the connection
                    piece = std::min(piece, *reply.BreakAfter - offset);
                }
                if (reply.StallAfter) {
                    if (offset >= *reply.StallAfter) {
                        // Nothing more: wait until the client leaves or the agency ends.
                        while (sink.is_writable() && Wait(std::chrono::milliseconds(50))) {
                        }
                        return false;
                    }
                    piece = std::min(piece, *reply.StallAfter - offset);
                }
                return sink.write(content->data() + offset, piece);
            });
    };
    // GET bodies come from the library; POST reads its own below.
    server_->Get(".*", [handle](const httplib::Request& req, httplib::Response& res) {
        handle(req, res, req.body);
    });
    // The body is read here rather than by the library, which refuses form
    // bodies over 8 KiB (a 40-record upload is larger).
    server_->Post(".*", [handle](const httplib::Request& req, httplib::Response& res,
                                 const httplib::ContentReader& reader) {
        std::string body;
        reader([&](const char* data, size_t length) {
            body.append(data, length);
            return true;
        });
        handle(req, res, body);
    });
    // A fixed port maps a failed bind to -1; port 0 takes the number bind_to_any_port returns.
    if (port > 0) {
        port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
    } else {
        port_ = server_->bind_to_any_port("127.0.0.1");
    }
    if (port_ <= 0) throw std::runtime_error("fake agency: cannot bind");
    // Serves on its own thread; the spin makes the constructor return only once the server is
    // running.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeAgency::~FakeAgency() {
    {
        std::lock_guard lock(stopMutex_);
        // stopping_ is set and waiters are woken before stop(), so handlers blocked in Wait or in
        // the stall loop return and the join can finish.
        stopping_ = true;
    }
    stopCv_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

std::string FakeAgency::BaseUrl() const {
    return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_);
}
std::string FakeAgency::EndpointUrl() const { return BaseUrl() + EndpointPath(); }

void FakeAgency::OnAction(const std::string& action, Handler handler) {
    std::lock_guard lock(mutex_);
    // Replaces any earlier handler for the same action.
    actions_[action] = std::move(handler);
}

void FakeAgency::OnAction(const std::string& action, Reply reply) {
    // The reply is copied into the lambda, so every matching request gets the same answer.
    OnAction(action, [reply](const RecordedRequest&) { return reply; });
}

FakeAgency::Handler FakeAgency::ActionHandler(const std::string& action) const {
    std::lock_guard lock(mutex_);
    auto it = actions_.find(action);
    // Returns a copy, so a caller can wrap it and call it without holding mutex_.
    return it == actions_.end() ? Handler() : it->second;
}

void FakeAgency::OnPath(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    paths_[path] = std::move(handler);
}

FakeAgency::Handler FakeAgency::PathHandler(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = paths_.find(path);
    return it == paths_.end() ? Handler() : it->second;
}

Reply FakeAgency::Dispatch(const RecordedRequest& request) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        // Path handlers win even at the endpoint path. The handler is copied under the lock and
        // called outside it, so a handler may itself call OnAction or Requests without deadlocking
        // on mutex_.
        if (auto it = paths_.find(request.Path); it != paths_.end()) {
            handler = it->second;
        } else if (request.Path == EndpointPath()) {
            if (auto a = actions_.find(request.Action); a != actions_.end()) handler = a->second;
        }
    }
    if (handler) return handler(request);
    if (request.Path == EndpointPath()) {
        // An unknown action, e.g. "X", gets status 200 with XmlFailure("9999", "unknown action X")
        // in GBK.
        Reply r;
        r.Body = XmlFailure("9999", "unknown action " + request.Action);
        return r;
    }
    Reply r;
    r.Status = 404;
    r.Body = "not found";
    r.ContentType = "text/plain";
    return r;
}

std::vector<RecordedRequest> FakeAgency::Requests() const {
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock.
    return requests_;
}

RecordedRequest FakeAgency::LastRequest() const {
    std::lock_guard lock(mutex_);
    // Throws when nothing has been recorded yet.
    if (requests_.empty()) throw std::runtime_error("fake agency: no request yet");
    return requests_.back();
}

void FakeAgency::ClearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

int FakeAgency::ClosedPort() {
    // Binds port 0 on loopback so the kernel picks a free port, reads that port back, then closes
    // the socket, leaving nothing listening there.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    int port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

}  // namespace pwmt::test
