// The transport's limits against a hostile or broken server: stalls end as
// time-outs, replies are capped, redirects never downgrade, and nothing a
// body sink throws crosses libcurl.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <new>
#include <thread>

#include "foundation/IniFile.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitHttpClient.h"
#include "foundation/UnitUtilHttp.h"
#include "platform/http/HttpGetClient.h"
#include "support/AgencyTest.h"

using namespace pwmt;
using namespace pwmt::test;
using namespace std::chrono_literals;

namespace {

// Short limits, so a stalled server costs a test about a second.
class ScopedLimits {
public:
    explicit ScopedLimits(const TransferLimits& limits) : old_(GetTransferLimits()) {
        SetTransferLimits(limits);
    }
    ~ScopedLimits() { SetTransferLimits(old_); }

private:
    TransferLimits old_;
};

TransferLimits ShortLimits() {
    TransferLimits l;
    l.ConnectTimeoutMs = 2000;
    l.StallTimeoutMs = 1000;
    return l;
}

// A reply of one table of `count` records (about 75 bytes each).
Reply Rows(int count) {
    std::vector<XmlElement> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(
            {"AC01", {{"AAC001", std::to_string(100000 + i)}, {"AAC003", "a fairly long name"}}});
    return XmlReply(rows);
}

size_t CountOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Files a download to `name` may leave beside it: its part files, under the
// old name or the new.
std::vector<std::string> PartFilesOf(const std::filesystem::path& folder, const std::string& name) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind("." + name + ".", 0) == 0 || file == name + ".part") found.push_back(file);
    }
    std::sort(found.begin(), found.end());
    return found;
}

class Transport : public AgencyTest {
protected:
    // The certificate of the TLS agencies becomes the program's CA bundle.
    void TrustTestCertificate() {
        home.Write("Sys/test-ca.pem", FakeAgency::TestCertificatePem());
        IniFile(home.File("Sys/Setting.ini")).WriteString("BASIC", "CaBundle", "Sys/test-ca.pem");
    }
    size_t RequestsTo(const FakeAgency& a, const std::string& path) {
        size_t n = 0;
        for (const RecordedRequest& r : a.Requests()) n += r.Path == path;
        return n;
    }

    ScopedLimits limits{ShortLimits()};
};

TEST_F(Transport, AStalledServerEndsTheRequestAsATimeOut) {
    const Reply body = Rows(60);
    struct Case {
        const char* what;
        size_t stallAfter;
    } cases[] = {{"before the headers", 0}, {"in the middle of the body", 1500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reply stalled = body;
        stalled.StallAfter = c.stallAfter;
        agency.OnAction("QUERY", stalled);
        const auto start = std::chrono::steady_clock::now();
        auto e = Failure([] { TUtilHttp::SendAndParseAction("QUERY", rtNested); });
        // Ended by the stall limit, not by the server giving up (minutes).
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
        EXPECT_EQ(e.Message(), "连接服务器错误！");
        EXPECT_EQ(e.Code(), "");
    }
    // Logged as the time-out it is, each failure on one line of its own.
    const std::string log = Log();
    EXPECT_EQ(
        CountOf(log,
                "[0002] Exception:ESocketError Msg:Socket Error # 10060\\r\\nConnection timed out"),
        2u)
        << log;
    EXPECT_EQ(CountOf(log, "\r\n"), 2u) << log;
    EXPECT_EQ(user.BusyDepth(), 0);
}

TEST_F(Transport, AReplyThatKeepsFlowingIsNotCut) {
    // Longer in total than the stall limit, but never a second without a byte.
    Reply slow = Rows(40);
    slow.PieceBytes = slow.Body.size() / 6 + 1;
    slow.PiecePause = 400ms;
    agency.OnAction("QUERY", slow);
    auto list = TUtilHttp::SendAndParseAction("QUERY", rtNested);
    ASSERT_NE(list->FindTable("AC01"), nullptr);
    EXPECT_EQ(list->FindTable("AC01")->Count(), 40);
}

TEST_F(Transport, AReplyPastTheCapFailsWithItsMessage) {
    TransferLimits capped = ShortLimits();
    capped.MaxReplyBytes = 1 << 20;
    ScopedLimits cap(capped);

    const Reply big = Rows(17000);
    ASSERT_GT(big.Body.size(), 1u << 20);
    const std::string tooLarge =
        "服务器的应答太大，无法显示：请缩小查询范围（如按单位、身份证号码或日期）后再查询。";
    // Announced past the cap: refused on its first byte. The agency sends
    // one byte and holds the rest, so a client that kept reading would end
    // in the stall time-out instead.
    Reply announced = big;
    announced.StallAfter = 1;
    // Past the cap without an announced length: refused once the cap is read.
    Reply unannounced = big;
    unannounced.Endless = true;
    for (const Reply& reply : {big, announced, unannounced}) {
        agency.OnAction("BIG", reply);
        auto e = Failure([] { TUtilHttp::SendAndParseAction("BIG", rtNested); });
        EXPECT_EQ(e.Message(), tooLarge);
        EXPECT_EQ(e.Code(), "1001");
        EXPECT_NE(Log().find("EReplyTooLarge Msg:服务器的应答超过 1 MB"), std::string::npos)
            << Log();
    }

    // Just under the cap is read whole.
    const Reply fits = Rows(12000);
    ASSERT_LT(fits.Body.size(), 1u << 20);
    agency.OnAction("FITS", fits);
    EXPECT_EQ(TUtilHttp::SendAndParseAction("FITS", rtNested)->FindTable("AC01")->Count(), 12000);

    // The region login's downloads into memory keep the same cap; a file
    // download goes to disk and is not capped.
    agency.OnPath("/big.html", [&](const RecordedRequest&) { return big; });
    HttpGetClient client;
    try {
        client.Get(agency.BaseUrl() + "/big.html", {});
        ADD_FAILURE() << "no failure past the cap";
    } catch (const EHttpClientError& err) {
        EXPECT_STREQ(err.what(), "服务器的应答超过 1 MB，已停止接收。");
    }
    client.GetToFile(agency.BaseUrl() + "/big.html", home.File("big.xml"), {});
    EXPECT_EQ(std::filesystem::file_size(home.File("big.xml")), big.Body.size());
}

// A server that breaks a transfer off after part of the reply arrived is
// told apart from one that cannot be reached: the clerk reads that the
// transfer broke, the log keeps libcurl's words, no part of a file is left.
TEST_F(Transport, ATransferBrokenOffMidWayHasASentenceOfItsOwn) {
    const std::string broken = "连接在传输途中中断，数据没有完整收到，请稍后再试。";
    Reply half = Rows(200);
    half.BreakAfter = half.Body.size() / 2;
    agency.OnPath("/file.xls", [&](const RecordedRequest&) { return half; });
    const std::string url = agency.BaseUrl() + "/file.xls";
    HttpGetClient client;
    for (bool toFile : {false, true}) {
        SCOPED_TRACE(toFile);
        try {
            if (toFile)
                client.GetToFile(url, home.File("out.xls"), {});
            else
                client.Get(url, {});
            ADD_FAILURE() << "a broken transfer taken as whole";
        } catch (const ESocketError& e) {
            EXPECT_EQ(ClerkMessage(e), broken);
            EXPECT_NE(std::string(e.what()).find("transfer closed with"), std::string::npos)
                << e.what();
        }
    }
    EXPECT_FALSE(std::filesystem::exists(home.File("out.xls")));
    EXPECT_TRUE(PartFilesOf(home.File(""), "out.xls").empty());

    // A request broken off: the same sentence in the windows, the detail in
    // the log; the request went out, so whether it was done is not known.
    agency.OnAction("QUERY", half);
    auto e = Failure([] { TUtilHttp::SendAndParseAction("QUERY", rtNested); });
    EXPECT_EQ(e.Message(), broken);
    EXPECT_EQ(e.Code(), "");
    EXPECT_THROW(TUtilHttp::SendAndParseAction("QUERY", rtNested), EReplyLostException);
    EXPECT_NE(
        Log().find("Exception:ESocketError Msg:Socket Error # 10054\\r\\ntransfer closed with"),
        std::string::npos)
        << Log();

    // No server at all: still the connection's own sentence.
    try {
        client.Get("http://127.0.0.1:" + std::to_string(FakeAgency::ClosedPort()) + "/file.xls",
                   {});
        ADD_FAILURE() << "no failure";
    } catch (const ESocketError& err) {
        EXPECT_EQ(ClerkMessage(err), "无法连接到服务器，请检查网络设置后再试。");
    }
}

TEST_F(Transport, APostFollowsNoRedirectThatChangesItsMethodOrScheme) {
    FakeAgency tls{FakeAgency::UseTls{}};
    TrustTestCertificate();
    agency.OnPath("/target", [](const RecordedRequest&) {
        return XmlReply({{"T", {{"F", "moved"}}}});
    });
    tls.OnPath("/target", [](const RecordedRequest&) {
        return XmlReply({{"T", {{"F", "moved"}}}});
    });
    struct Case {
        int status;
        std::string location;
        bool followed;
    } cases[] = {
        {307, agency.BaseUrl() + "/target", true},  {308, agency.BaseUrl() + "/target", true},
        {301, agency.BaseUrl() + "/target", false},  // would turn into a GET
        {302, agency.BaseUrl() + "/target", false}, {303, agency.BaseUrl() + "/target", false},
        {307, tls.BaseUrl() + "/target", false},  // another scheme
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " to " + c.location);
        agency.ClearRequests();
        tls.ClearRequests();
        agency.OnAction("SAVE", [&](const RecordedRequest&) {
            Reply r;
            r.Status = c.status;
            r.Headers.push_back({"Location", c.location});
            return r;
        });
        if (c.followed) {
            auto list = TUtilHttp::SendAndParse("SAVE", {"AAC003", "张三"}, rtPlain);
            EXPECT_EQ(list->FindTable("T")->GetRecord(0)->GetValue("F"), "moved");
            RecordedRequest again = agency.LastRequest();
            EXPECT_EQ(again.Method, "POST");
            EXPECT_EQ(again.Fields()["AAC003"], "张三");
        } else {
            auto e = Failure([] { TUtilHttp::SendAndParse("SAVE", {"AAC003", "张三"}, rtPlain); });
            EXPECT_EQ(e.Message(), "连接服务器错误！");
            EXPECT_EQ(e.Code(), "1001");
            EXPECT_EQ(RequestsTo(agency, "/target") + RequestsTo(tls, "/target"), 0u);
        }
    }
}

TEST_F(Transport, AnHttpsAgencyIsNeverLeftForClearText) {
    FakeAgency tls{FakeAgency::UseTls{}};
    home.WriteSettings(tls.EndpointUrl());
    TrustTestCertificate();
    tls.OnAction("X", XmlReply({{"T", {{"F", "direct"}}}}));
    tls.OnPath("/target", [](const RecordedRequest&) {
        return XmlReply({{"T", {{"F", "moved"}}}});
    });
    agency.OnPath("/target", [](const RecordedRequest&) {
        return XmlReply({{"T", {{"F", "clear"}}}});
    });

    // The TLS agency itself answers.
    EXPECT_EQ(
        TUtilHttp::SendAndParseAction("X", rtPlain)->FindTable("T")->GetRecord(0)->GetValue("F"),
        "direct");

    // Down to http: refused, the form never goes out in clear text.
    tls.OnAction("SAVE", [&](const RecordedRequest&) {
        Reply r;
        r.Status = 307;
        r.Headers.push_back({"Location", agency.BaseUrl() + "/target"});
        return r;
    });
    auto e = Failure([] {
        TUtilHttp::SendAndParse("SAVE", {"AAC002", "440101199001011234"}, rtPlain);
    });
    EXPECT_EQ(e.Code(), "1001");
    EXPECT_TRUE(agency.Requests().empty());

    // Within https: followed.
    tls.OnAction("SAVE", [&](const RecordedRequest&) {
        Reply r;
        r.Status = 307;
        r.Headers.push_back({"Location", tls.BaseUrl() + "/target"});
        return r;
    });
    EXPECT_EQ(
        TUtilHttp::SendAndParseAction("SAVE", rtPlain)->FindTable("T")->GetRecord(0)->GetValue("F"),
        "moved");
}

TEST_F(Transport, DownloadsFollowRedirectsButNeverDownToHttp) {
    FakeAgency tls{FakeAgency::UseTls{}};
    TrustTestCertificate();
    auto serve = [](const std::string& text) {
        return [text](const RecordedRequest&) {
            Reply r;
            r.Body = text;
            r.ContentType = "text/plain";
            return r;
        };
    };
    auto redirect = [](const std::string& to) {
        return [to](const RecordedRequest&) {
            Reply r;
            r.Status = 302;
            r.Headers.push_back({"Location", to});
            return r;
        };
    };
    agency.OnPath("/file", serve("clear"));
    tls.OnPath("/file", serve("secure"));
    agency.OnPath("/up", redirect(tls.BaseUrl() + "/file"));
    tls.OnPath("/within", redirect(tls.BaseUrl() + "/file"));
    tls.OnPath("/down", redirect(agency.BaseUrl() + "/file"));

    HttpGetClient client;
    EXPECT_EQ(client.Get(agency.BaseUrl() + "/up", {}), "secure");
    EXPECT_EQ(client.Get(tls.BaseUrl() + "/within", {}), "secure");
    EXPECT_THROW(client.Get(tls.BaseUrl() + "/down", {}), EHTTPProtocolError);
    EXPECT_EQ(RequestsTo(agency, "/file"), 0u);

    // A download that is told not to follow gets the redirect as a failure.
    HttpGetOptions noFollow;
    noFollow.FollowRedirects = false;
    EXPECT_THROW(client.Get(agency.BaseUrl() + "/up", noFollow), EHTTPProtocolError);
}

TEST_F(Transport, DownloadsStallIntoATimeOutAndLeaveNoPartFile) {
    std::atomic<size_t> stallAt{0};
    agency.OnPath("/stall", [&](const RecordedRequest&) {
        Reply r;
        r.Body = std::string(100000, 'x');
        r.ContentType = "application/octet-stream";
        r.StallAfter = stallAt.load();
        return r;
    });
    HttpGetClient client;
    for (size_t at : {size_t{0}, size_t{30000}}) {
        SCOPED_TRACE(at);
        stallAt = at;
        try {
            client.GetToFile(agency.BaseUrl() + "/stall", home.File("out.bin"), {});
            ADD_FAILURE() << "no time-out";
        } catch (const ESocketError& e) {
            EXPECT_EQ(e.Number, 10060);
        }
        EXPECT_FALSE(std::filesystem::exists(home.File("out.bin")));
        EXPECT_TRUE(PartFilesOf(home.File(""), "out.bin").empty());
    }
    // The caller's own read time-out stays in force when it is the tighter one.
    HttpGetOptions tight;
    tight.ReadTimeoutMs = 200;
    stallAt = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(client.Get(agency.BaseUrl() + "/stall", tight), ESocketError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms);
}

TEST_F(Transport, AServerThatNeverFinishesTheHandshakeHitsTheConnectTimeOut) {
    // A socket that listens but never answers: the TCP connection is made by
    // the kernel, the TLS handshake never ends. The stall limit is off here,
    // so only the connect time-out can end it.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    TransferLimits connectOnly;
    connectOnly.ConnectTimeoutMs = 500;
    connectOnly.StallTimeoutMs = 0;
    ScopedLimits scoped(connectOnly);
    home.WriteSettings("https://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x");
    auto e = Failure([] { TUtilHttp::SendAndParseAction("X", rtPlain); });
    EXPECT_EQ(e.Message(), "连接服务器错误！");
    EXPECT_NE(Log().find("[0002] Exception:ESocketError Msg:Socket Error # 10060"),
              std::string::npos)
        << Log();
    ::close(fd);
}

// A server that answers every connection one byte at a time, from the status
// line on, with a pause before each byte, until the client leaves: never
// silent long enough for a stall limit.
class TrickleServer {
public:
    TrickleServer(std::string reply, std::chrono::milliseconds pause)
        : reply_(std::move(reply)), pause_(pause) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(fd_, 4) != 0)
            throw std::runtime_error("trickle server: cannot listen");
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~TrickleServer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);  // wakes the accept
        thread_.join();
        ::close(fd_);
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    void Serve() {
        while (!stop_) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            char head[4096];
            (void)::recv(c, head, sizeof head, 0);
            for (char byte : reply_) {
                for (auto waited = 0ms; waited < pause_ && !stop_; waited += 5ms)
                    std::this_thread::sleep_for(5ms);
                if (stop_ || ::send(c, &byte, 1, MSG_NOSIGNAL) != 1) break;
            }
            ::close(c);
        }
    }

    std::string reply_;
    std::chrono::milliseconds pause_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Limits where only the minimum rate or only a deadline can end a trickle.
TransferLimits TrickleLimits(std::uint64_t minRateBytes, long deadlineMs) {
    TransferLimits l = ShortLimits();
    l.StallTimeoutMs = 20000;
    l.MinRateBytes = minRateBytes;
    l.MinRateWindowMs = 300;
    l.RequestDeadlineMs = l.LoginDeadlineMs = l.DownloadDeadlineMs = l.ExportDeadlineMs =
        deadlineMs;
    return l;
}

TEST_F(Transport, ATricklingServerEndsAsATimeOut) {
    // One byte every 20 ms of a reply that would take about a minute.
    Reply trickle = Rows(40);
    trickle.PieceBytes = 1;
    trickle.PiecePause = 20ms;
    agency.OnAction("QUERY", trickle);
    const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                             std::to_string(trickle.Body.size()) + "\r\n\r\n";
    TrickleServer headers(head + trickle.Body, 20ms);
    struct Case {
        const char* what;
        std::string url;
        TransferLimits limits;
        std::string reason;
    } cases[] = {
        {"a body below the minimum rate", agency.EndpointUrl(), TrickleLimits(200, 60000),
         "fewer than 200 bytes in 300 ms"},
        {"a body past the deadline", agency.EndpointUrl(), TrickleLimits(0, 1000),
         "not finished within 1000 ms"},
        // The rate counts the reply's body; trickled headers meet the deadline.
        {"headers past the deadline", headers.Url("/sbsb/DelphiXmlChannel"),
         TrickleLimits(200, 1200), "not finished within 1200 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedLimits scoped(c.limits);
        home.WriteSettings(c.url);
        const size_t before = CountOf(Log(), "Socket Error # 10060");
        auto e = Failure([] { TUtilHttp::SendAndParseAction("QUERY", rtNested); });
        EXPECT_EQ(e.Message(), "连接服务器错误！");
        const std::string log = Log();
        EXPECT_EQ(CountOf(log, "Socket Error # 10060"), before + 1) << log;
        EXPECT_NE(log.find("[0002] Exception:ESocketError Msg:Socket Error # "
                           "10060\\r\\nConnection timed out (" +
                           c.reason + ")"),
                  std::string::npos)
            << log;
        EXPECT_EQ(user.BusyDepth(), 0);
    }
}

TEST_F(Transport, EachKindOfTransferHasItsOwnDeadline) {
    agency.OnPath("/trickle", [](const RecordedRequest&) {
        Reply r;
        r.Body = std::string(5000, 'x');
        r.ContentType = "application/octet-stream";
        r.PieceBytes = 1;
        r.PiecePause = 20ms;
        return r;
    });
    TransferLimits limits = TrickleLimits(0, 60000);
    limits.LoginDeadlineMs = 700;
    limits.DownloadDeadlineMs = 800;
    limits.ExportDeadlineMs = 900;
    ScopedLimits scoped(limits);
    struct Case {
        TransferKind kind;
        const char* deadline;
    } cases[] = {{TransferKind::RegionLogin, "700"},
                 {TransferKind::Download, "800"},
                 {TransferKind::ExportBuild, "900"}};
    HttpGetClient client;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deadline);
        HttpGetOptions options;
        options.Kind = c.kind;
        const std::string reason = std::string("not finished within ") + c.deadline + " ms";
        try {
            client.Get(agency.BaseUrl() + "/trickle", options);
            ADD_FAILURE() << "no time-out";
        } catch (const ESocketError& e) {
            EXPECT_EQ(e.Number, 10060);
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
        // Into a file: the same end, and no partial file left.
        const auto target = home.File("out.bin");
        try {
            client.GetToFile(agency.BaseUrl() + "/trickle", target, options);
            ADD_FAILURE() << "no time-out";
        } catch (const ESocketError& e) {
            EXPECT_EQ(e.Number, 10060);
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
        EXPECT_FALSE(std::filesystem::exists(target));
        EXPECT_TRUE(PartFilesOf(home.File(""), "out.bin").empty());
    }
    EXPECT_EQ(DeadlineFor(limits, TransferKind::Request), 60000);
}

// A body sink that fails the way a full memory or disk does.
class ThrowingSink : public TransferSink {
public:
    explicit ThrowingSink(bool outOfMemory) : outOfMemory_(outOfMemory) {}
    void Append(const char*, size_t) override {
        if (outOfMemory_) throw std::bad_alloc();
        throw std::runtime_error("disk full");
    }
    void Restart() override {}

private:
    bool outOfMemory_;
};

TEST_F(Transport, WhatASinkThrowsComesBackAsTheTransportsError) {
    agency.OnPath("/file", [](const RecordedRequest&) { return Rows(20); });
    for (bool outOfMemory : {true, false}) {
        SCOPED_TRACE(outOfMemory);
        CURL* c = curl_easy_init();
        ASSERT_NE(c, nullptr);
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        ThrowingSink sink(outOfMemory);
        TransferRequest request;
        request.Url = agency.BaseUrl() + "/file";
        try {
            PerformTransfer(c, nullptr, request, sink);
            ADD_FAILURE() << "no failure";
        } catch (const EHttpClientError& e) {
            EXPECT_TRUE(outOfMemory);
            EXPECT_STREQ(e.what(), "内存不足，无法接收服务器的应答。");
        } catch (const std::runtime_error& e) {
            EXPECT_FALSE(outOfMemory);
            EXPECT_STREQ(e.what(), "disk full");
        }
        curl_easy_cleanup(c);
    }
}

}  // namespace

// A download never writes through a link planted beside its target: the
// file it writes is always new, and part files left by killed runs are
// removed (a link, never what it points to) at the next save to that name.
TEST_F(Transport, ADownloadNeverWritesThroughAPlantedLink) {
    namespace fs = std::filesystem;
    agency.OnPath("/file", [](const RecordedRequest& r) {
        Reply reply;
        reply.Status = r.Query == "missing" ? 404 : 200;
        reply.Body = "downloaded";
        reply.ContentType = "application/octet-stream";
        return reply;
    });
    const fs::path folder = home.File("");
    const fs::path victim = home.File("victim.txt");
    home.Write("victim.txt", "keep");
    // A process that has ended, and one that runs.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child);
    const std::string alive = std::to_string(::getppid());

    fs::create_symlink(victim, folder / "out.bin.part");
    fs::create_symlink(victim, folder / (".out.bin." + dead + "-AbC123.part"));
    home.Write(".out.bin." + dead + "-xyz789.part", "half");
    home.Write(".out.bin." + alive + "-Live00.part", "another run's");
    fs::create_symlink(victim, folder / "out.bin");  // the chosen name itself is a link

    HttpGetClient client;
    EXPECT_THROW(client.GetToFile(agency.BaseUrl() + "/file?missing", folder / "out.bin", {}),
                 EHTTPProtocolError);
    EXPECT_EQ(home.Read("victim.txt"), "keep");
    // The killed run's files are gone, the running one's stays, nothing new is left.
    EXPECT_EQ(PartFilesOf(folder, "out.bin"),
              (std::vector<std::string>{".out.bin." + alive + "-Live00.part", "out.bin.part"}));
    EXPECT_TRUE(fs::is_symlink(folder / "out.bin.part"));

    client.GetToFile(agency.BaseUrl() + "/file", folder / "out.bin", {});
    EXPECT_EQ(home.Read("victim.txt"), "keep");
    EXPECT_FALSE(fs::is_symlink(folder / "out.bin"));
    EXPECT_EQ(home.Read("out.bin"), "downloaded");
    EXPECT_EQ(PartFilesOf(folder, "out.bin").size(), 2u);
    // The new file gets the permissions of any new file, not those of a private temporary.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(static_cast<mode_t>(fs::status(folder / "out.bin").permissions()), 0666 & ~mask);
}
