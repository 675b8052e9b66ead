/*
 * Tests for TUnitTool::DownloadFile, run against a FakeAgency HTTP server and a scripted user
 * (FilterRecorder) who answers the save dialog and records each message box. Each test registers
 * replies by path on the fake agency and scripts the save answer and the expected message. It then
 * calls DownloadFile and checks the returned string, the prompt text and icon, the "Err…" log
 * files in the temp folder, and what is left in the target folder. Proxy state, the download cap
 * and the transfer limits are process-wide: SetUp and TearDown clear the proxy, and tests that
 * change the cap or the limits restore them at their end.
 */
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <chrono>
#include <filesystem>

#include "agency/AgencyRegistry.h"
#include "agency/SharedWindowActions.h"
#include "foundation/UnitHttpClient.h"
#include "platform/http/HttpGetClient.h"
#include "shell/ProxyState.h"
#include "shell/UnitTool.h"
#include "support/FakeAgency.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"
#include "support/qt/ModalHelpers.h"

using namespace pwmt;
using namespace pwmt::test;
namespace fs = std::filesystem;

namespace {

// The scripted user, also keeping the filter each save dialog was given.
class FilterRecorder : public ScriptedPrompter {
public:
    // Records the filter and then defers to the scripted answer, so the answer is unchanged.
    // Filters grows by one entry per save dialog, in call order, so back() is the filter of the
    // latest download.
    std::optional<std::string> SaveFileName(const std::string& caption, const std::string& folder,
                                            const std::string& fileName,
                                            const std::string& filter) override {
        Filters.push_back(filter);
        return ScriptedPrompter::SaveFileName(caption, folder, fileName, filter);
    }
    std::vector<std::string> Filters;
};

class Download : public ::testing::Test {
protected:
    void SetUp() override {
        // Proxy state is global, so it is cleared before each test; a proxy left by another test
        // would otherwise reroute every request here.
        SetProxyState({});
        agency.OnPath("/files/a.xls", [](const RecordedRequest&) {
            Reply r;
            r.Body = std::string("PK\x03\x04 workbook", 13);
            r.ContentType = "application/octet-stream";
            return r;
        });
        // The server breaks the transfer off after half the file.
        agency.OnPath("/files/broken.xls", [](const RecordedRequest&) {
            Reply r;
            r.Body = std::string(4096, 'x');
            // Half of the 4096-byte body is sent before the cut, which is why the logged reason
            // ends with "transfer closed with 2048 bytes remaining".
            r.BreakAfter = 2048;
            r.ContentType = "application/octet-stream";
            return r;
        });
    }
    void TearDown() override { SetProxyState({}); }
    std::string Url(const std::string& path) { return agency.BaseUrl() + path; }
    std::string Target(const std::string& name) { return home.File(name).string(); }
    // The error log of the day, whatever the day.
    std::string Log() {
        std::string text;
        // rfind(prefix, 0) == 0 is a starts-with test. Only the folder root is scanned, and every
        // matching file is concatenated, so the log text keeps growing across the cases of one
        // test.
        for (const auto& e : fs::directory_iterator(home.File("")))
            if (e.path().filename().string().rfind("Err", 0) == 0) text += ReadFileBytes(e.path());
        return text;
    }
    // Collects bare file names, not recursively. The tests compare the result with a one-element
    // vector, so any leftover temporary file beside the target makes the check fail.
    std::vector<fs::path> FilesIn(const fs::path& dir) {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path().filename());
        return files;
    }

    TempProgramFolder home;
    FakeAgency agency;
    FilterRecorder user;
};

// The expected values are one-based: "." in "a.b.c" starts at index 3, so the answer is 4, and
// "ab" in "abxab" gives 4 the same way. The answer is 0 when the text is not found, when the
// searched text is empty, and when the text to search is empty.
TEST(LastPos, FindsTheLastOccurrence) {
    struct Case {
        const char *sub, *text;
        int pos;
    } cases[] = {
        {".", "a.b.c", 4},  {".", "abcde", 0}, {".", ".", 1},
        {"ab", "abxab", 4}, {"", "abc", 0},    {"x", "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TUnitTool::LastPos(c.sub, c.text), c.pos) << c.sub << " in " << c.text;
}

TEST_F(Download, CancelReturnsFalseWithTheFilterOfTheSuggestedName) {
    // The filter is "*" plus everything from the last dot of the suggested name: "a.b.xls" gives
    // "*.xls", not "*.b.xls". A name without a dot, such as "report", gives "*report".
    const std::pair<std::string, std::string> cases[] = {
        {"a.b.xls", "*.xls"}, {"缴费明细.xlsx", "*.xlsx"}, {"report", "*report"}};
    for (const auto& [name, filter] : cases) {
        // A nullopt answer is a cancel, which returns the string "false". The checks after the
        // loop show that nothing was requested and the busy state never changed, so the transfer
        // starts only once a path is chosen.
        user.ExpectSave(std::nullopt);
        EXPECT_EQ(TUnitTool::DownloadFile(Url("/files/a.xls"), name), "false");
        EXPECT_EQ(user.Prompts().back().Text, name);  // proposed as the file name
        EXPECT_EQ(user.Filters.back(), filter);
    }
    EXPECT_TRUE(agency.Requests().empty());
    EXPECT_EQ(user.BusyChanges(), 0);
}

TEST_F(Download, SavesTheFileReportsSuccessAndReturnsThePath) {
    fs::create_directories(home.File("out"));
    const std::string target = Target("out/a.xls");
    // The existing file is longer than the download, so the byte comparison below proves the file
    // is replaced whole rather than overwritten in place with an old tail left behind.
    home.Write("out/a.xls", "an older file that is longer than the new one");
    user.ExpectSave(target);
    user.ExpectMessage("下载成功！");
    EXPECT_EQ(TUnitTool::DownloadFile(Url("/files/a.xls"), "a.xls"), target);
    EXPECT_EQ(ReadFileBytes(target), std::string("PK\x03\x04 workbook", 13));
    EXPECT_EQ(FilesIn(home.File("out")), std::vector<fs::path>{"a.xls"});
    EXPECT_EQ(user.Prompts().back().Caption, "系统提示");
    EXPECT_EQ(agency.LastRequest().Method, "GET");
    // A depth of 0 means every busy start was matched by an end. The change count shows the busy
    // state was actually entered.
    EXPECT_EQ(user.BusyDepth(), 0);
    EXPECT_GT(user.BusyChanges(), 0);
}

TEST_F(Download, FailureReportsTheErrorAndLeavesNoPartialFile) {
    // A port with nothing listening, which gives the connection-refused case below.
    const int closed = FakeAgency::ClosedPort();
    // The clerk reads Chinese; the log keeps the transport's own words.
    struct Case {
        std::string url, shown, logged;
    } cases[] = {
        {Url("/files/missing.xls"), "下载出错！服务器上没有找到所要的内容（404），请稍后再试。",
         "Exception:EHTTPProtocolError Msg:HTTP/1.0 404"},
        {"http://127.0.0.1:" + std::to_string(closed) + "/files/a.xls",
         "下载出错！无法连接到服务器，请检查网络设置后再试。",
         "Exception:ESocketError Msg:Socket Error # 10061"},
        {Url("/files/broken.xls"), "下载出错！连接在传输途中中断，数据没有完整收到，请稍后再试。",
         "Exception:ESocketError Msg:Socket Error # 10054\\r\\ntransfer closed with 2048 bytes "
         "remaining"},
    };
    fs::create_directories(home.File("out"));
    home.Write("out/keep.xls", "the user's own file");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Every case saves over keep.xls. Its unchanged content and the lone file name afterwards
        // show the bytes are never written into the target before the transfer is complete.
        user.ExpectSave(Target("out/keep.xls"));
        user.ExpectMessage("下载出错！");
        EXPECT_EQ(TUnitTool::DownloadFile(c.url, "keep.xls"), "");
        const PromptRecord p = user.Prompts().back();
        EXPECT_EQ(p.Icon, PromptIcon::Error);
        EXPECT_EQ(p.Text, c.shown);
        // Because the log accumulates across iterations, this only shows that the current case's
        // text appears somewhere in it.
        EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
        EXPECT_EQ(home.Read("out/keep.xls"), "the user's own file");
        EXPECT_EQ(FilesIn(home.File("out")), std::vector<fs::path>{"keep.xls"});
        EXPECT_EQ(user.BusyDepth(), 0);
    }

    // The chosen folder does not exist. The last check shows the download does not create it.
    user.ExpectSave(Target("no/such/folder/a.xls"));
    user.ExpectMessage("下载出错！");
    EXPECT_EQ(TUnitTool::DownloadFile(Url("/files/a.xls"), "a.xls"), "");
    // One sentence naming the file and why; no earlier file to keep.
    EXPECT_EQ(user.Prompts().back().Text, "下载出错！文件“" + Target("no/such/folder/a.xls") +
                                              "”没有保存：文件或文件夹不存在。");
    EXPECT_NE(Log().find("No such file or directory"), std::string::npos) << Log();
    EXPECT_FALSE(fs::exists(home.File("no")));
}

// A server that never stops, or sends more than a download may hold: the
// transfer stops at the cap, nothing of it stays and the clerk's own file is
// untouched. The program's cap is 256 MB; a small one stands in for it here.
TEST_F(Download, ADownloadPastTheCapStopsAndLeavesNothingBehind) {
    // The default cap is shown in MB, while the small cap further down is shown in bytes (65536),
    // so the wording depends on the value.
    EXPECT_EQ(DownloadTooLargeMessage(kMaxDownloadBytes),
              "文件超过允许的大小（256 MB），已停止下载。");
    EXPECT_EQ(DownloadCapBytes(), kMaxDownloadBytes);
    constexpr std::uint64_t kCap = 64 * 1024;
    // The cap is global and is restored on the last line. Only EXPECTs come between the two calls,
    // so that restore always runs.
    SetDownloadCapBytes(kCap);
    const std::string block(4096, 'x');
    // The body and the endless flag are captured by value, so each handler keeps its own copy
    // after this lambda returns.
    const auto serve = [&](const std::string& path, const std::string& body, bool endless) {
        agency.OnPath(path, [body, endless](const RecordedRequest&) {
            Reply r;
            r.Body = body;
            r.ContentType = "application/octet-stream";
            r.Endless = endless;
            return r;
        });
    };
    serve("/files/endless.xls", block, true);
    // One byte over the cap fails, while a body of exactly kCap succeeds, so a transfer equal to
    // the cap is allowed.
    serve("/files/over.xls", std::string(kCap + 1, 'y'), false);
    serve("/files/at.xls", std::string(kCap, 'z'), false);
    fs::create_directories(home.File("out"));
    home.Write("out/keep.xls", "the user's own file");
    for (const char* path : {"/files/endless.xls", "/files/over.xls"}) {
        SCOPED_TRACE(path);
        user.ExpectSave(Target("out/keep.xls"));
        user.ExpectMessage("下载出错！");
        EXPECT_EQ(TUnitTool::DownloadFile(Url(path), "keep.xls"), "");
        const PromptRecord p = user.Prompts().back();
        EXPECT_EQ(p.Icon, PromptIcon::Error);
        EXPECT_EQ(p.Text, "下载出错！文件超过允许的大小（65536 字节），已停止下载。");
        EXPECT_NE(Log().find("stopped past 65536 bytes"), std::string::npos) << Log();
        EXPECT_EQ(home.Read("out/keep.xls"), "the user's own file");
        EXPECT_EQ(FilesIn(home.File("out")), std::vector<fs::path>{"keep.xls"});
        EXPECT_EQ(user.BusyDepth(), 0);
    }
    // Exactly the cap is whole.
    user.ExpectSave(Target("out/at.xls"));
    user.ExpectMessage("下载成功！");
    EXPECT_EQ(TUnitTool::DownloadFile(Url("/files/at.xls"), "at.xls"), Target("out/at.xls"));
    EXPECT_EQ(fs::file_size(home.File("out/at.xls")), kCap);
    SetDownloadCapBytes(kMaxDownloadBytes);
}

TEST_F(Download, AStalledServerEndsAsATimeOutAndLeavesNothingBehind) {
    // Default-constructed, so apart from the stall timeout every field takes TransferLimits'
    // defaults rather than the current limits.
    TransferLimits shortLimits;
    shortLimits.StallTimeoutMs = 1000;
    const TransferLimits old = GetTransferLimits();
    SetTransferLimits(shortLimits);
    // The handler reads this value at request time, so setting it before each download picks the
    // stall point for that run.
    std::atomic<size_t> stallAt{0};
    agency.OnPath("/files/slow.xls", [&](const RecordedRequest&) {
        Reply r;
        r.Body = std::string(200000, 'x');
        r.ContentType = "application/octet-stream";
        r.StallAfter = stallAt.load();
        return r;
    });
    fs::create_directories(home.File("out"));
    home.Write("out/keep.xls", "the user's own file");
    // 0 stalls before any byte arrives and 50000 stalls partway through the body; both must end as
    // a timeout.
    for (size_t at : {size_t{0}, size_t{50000}}) {
        SCOPED_TRACE(at);
        stallAt = at;
        user.ExpectSave(Target("out/keep.xls"));
        user.ExpectMessage("下载出错！");
        EXPECT_EQ(TUnitTool::DownloadFile(Url("/files/slow.xls"), "keep.xls"), "");
        EXPECT_EQ(user.Prompts().back().Text, "下载出错！连接服务器超时，请检查网络后再试。");
        EXPECT_EQ(home.Read("out/keep.xls"), "the user's own file");
        EXPECT_EQ(FilesIn(home.File("out")), std::vector<fs::path>{"keep.xls"});
        EXPECT_EQ(user.BusyDepth(), 0);
    }

    // A large file that keeps coming, slower than the limit in total, arrives whole.
    agency.OnPath("/files/big.xls", [](const RecordedRequest&) {
        Reply r;
        r.Body = std::string(300000, 'b');
        r.ContentType = "application/octet-stream";
        // The body comes as 5 pieces of 60000 bytes with 400 ms pauses, about 2 s in total. That
        // is longer than the 1000 ms stall timeout, but each silence is shorter, so the timeout
        // measures silence, not total time.
        r.PieceBytes = 60000;
        r.PiecePause = std::chrono::milliseconds(400);
        return r;
    });
    user.ExpectSave(Target("out/big.xls"));
    user.ExpectMessage("下载成功！");
    EXPECT_EQ(TUnitTool::DownloadFile(Url("/files/big.xls"), "big.xls"), Target("out/big.xls"));
    EXPECT_EQ(fs::file_size(home.File("out/big.xls")), 300000u);
    SetTransferLimits(old);
}

TEST_F(Download, ATricklingServerEndsAsATimeOutAndLeavesNothingBehind) {
    // One byte every 20 ms: never silent, but far too slow to finish.
    agency.OnPath("/files/trickle.xls", [](const RecordedRequest&) {
        Reply r;
        r.Body = std::string(5000, 'x');
        r.ContentType = "application/octet-stream";
        // At one byte per 20 ms the 5000 bytes would take about 100 s. That is roughly 15 bytes
        // per 300 ms window, below byRate's 200, and far beyond byDeadline's 1000 ms.
        r.PieceBytes = 1;
        r.PiecePause = std::chrono::milliseconds(20);
        return r;
    });
    const TransferLimits old = GetTransferLimits();
    TransferLimits byRate = old;
    byRate.MinRateBytes = 200;
    byRate.MinRateWindowMs = 300;
    TransferLimits byDeadline = old;
    // With MinRateBytes 0, the case expects only the overall deadline to end the transfer.
    byDeadline.MinRateBytes = 0;
    byDeadline.DownloadDeadlineMs = 1000;
    fs::create_directories(home.File("out"));
    home.Write("out/keep.xls", "the user's own file");
    // The trace prints MinRateBytes, 200 or 0, to tell the two cases apart.
    for (const TransferLimits& limits : {byRate, byDeadline}) {
        SCOPED_TRACE(limits.MinRateBytes);
        SetTransferLimits(limits);
        user.ExpectSave(Target("out/keep.xls"));
        user.ExpectMessage("下载出错！");
        EXPECT_EQ(TUnitTool::DownloadFile(Url("/files/trickle.xls"), "keep.xls"), "");
        // The old limits are restored right after each call, before the checks, so they never
        // carry over past this loop.
        SetTransferLimits(old);
        EXPECT_EQ(user.Prompts().back().Text, "下载出错！连接服务器超时，请检查网络后再试。");
        EXPECT_EQ(home.Read("out/keep.xls"), "the user's own file");
        EXPECT_EQ(FilesIn(home.File("out")), std::vector<fs::path>{"keep.xls"});  // no .part
        EXPECT_EQ(user.BusyDepth(), 0);
    }
}

TEST_F(Download, FollowsTheProxyStateOfTheRegionLogin) {
    const int closed = FakeAgency::ClosedPort();
    // Off: a stored host is ignored.
    SetProxyState({"0", "127.0.0.1", std::to_string(closed), "u", "p"});
    user.ExpectSave(Target("a.xls"));
    user.ExpectMessage("下载成功！");
    EXPECT_EQ(TUnitTool::DownloadFile(Url("/files/a.xls"), "a.xls"), Target("a.xls"));

    // On: the request goes to the proxy (the fake agency plays it), asking
    // for the address of the real host.
    SetProxyState({"1", "127.0.0.1", std::to_string(agency.Port()), "", ""});
    agency.ClearRequests();
    user.ExpectSave(Target("b.xls"));
    // No text is given, so any message is accepted and the result is not checked. Only the request
    // the proxy received matters here.
    user.ExpectMessage();
    // The .invalid host cannot be resolved, so this request can reach the fake agency only as the
    // proxy. The Host header still names the real host.
    TUnitTool::DownloadFile("http://downloads.pwmt.invalid/files/a.xls", "b.xls");
    ASSERT_EQ(agency.Requests().size(), 1u);
    EXPECT_EQ(agency.LastRequest().Header("host"), "downloads.pwmt.invalid");

    // A port that is not a number is an error of the download.
    SetProxyState({"1", "127.0.0.1", "80a", "", ""});
    user.ExpectSave(Target("c.xls"));
    user.ExpectMessage("下载出错！");
    EXPECT_EQ(TUnitTool::DownloadFile(Url("/files/a.xls"), "c.xls"), "");
    EXPECT_EQ(user.Prompts().back().Text, "下载出错！代理端口“80a”不是有效的数字。");
    EXPECT_FALSE(fs::exists(home.File("c.xls")));
}

TEST_F(Download, RunsFromAWorkerThread) {
    user.ExpectSave(Target("a.xls"));
    user.ExpectMessage("下载成功！");
    std::string result;
    // The worker writes result and the test reads it only after isFinished, so the string is not
    // shared while the thread runs. The save dialog and the message are still answered by the
    // scripted user.
    QThread* worker =
        QThread::create([&] { result = TUnitTool::DownloadFile(Url("/files/a.xls"), "a.xls"); });
    worker->start();
    ASSERT_TRUE(waitUntil([&] { return worker->isFinished(); }, 10000));
    delete worker;
    EXPECT_EQ(result, Target("a.xls"));
    EXPECT_TRUE(fs::exists(home.File("a.xls")));
}

TEST_F(Download, ServerFileNamesAreEncodedIntoTheAddress) {
    // InstallAll puts the agency's routes on the fake server. PublishDownload makes the named
    // bytes available under a kind, which the "t" field of the address selects.
    agency::InstallAll(agency, {});
    const std::string excelUrl = agency.BaseUrl() + "/sbsb/";
    const std::string name = "单位 A&n=b.xls";
    agency::PublishDownload("edc", name, "sealed bytes");

    const std::string address = DownloadServerAddress(excelUrl, "edc", name);
    // The space becomes "+", while "&", "=" and "." become %26, %3D and %2E, so the name cannot
    // split the query. Non-ASCII characters are escaped byte by byte, and an empty kind drops "t="
    // entirely.
    EXPECT_EQ(address, excelUrl + "yl_downfile.jsp?t=edc&&n=%B5%A5%CE%BB+A%26n%3Db%2Exls");
    EXPECT_EQ(DownloadServerAddress(excelUrl, "", "1000123zzry.xls"),
              excelUrl + "yl_downfile.jsp?n=1000123zzry%2Exls");

    user.ExpectSave(Target("sealed.pdf"));
    user.ExpectMessage("下载成功！");
    TUnitTool::DownloadFile(address, "sealed.pdf");
    EXPECT_EQ(home.Read("sealed.pdf"), "sealed bytes");
    // The server decodes "n" back to exactly the published name, so the encoding round-trips.
    EXPECT_EQ(agency.LastRequest().QueryFields()["n"], name);

    // The agency's templates come by name too.
    user.ExpectSave(Target("zyb.xls"));
    user.ExpectMessage("下载成功！");
    TUnitTool::DownloadFile(DownloadServerAddress(excelUrl, "pl", "zyb"), "zyb.xls");
    EXPECT_FALSE(home.Read("zyb.xls").empty());
}

// The local agency's switch for showing a broken transfer on screen: every
// file it builds breaks off half-way, its templates still come whole.
TEST_F(Download, TheLocalAgencyCanBreakItsFilesOffHalfWay) {
    FakeAgency cutting;
    // The variable is set only around InstallAll and is unset right after, so only the `cutting`
    // agency built here breaks its files.
    setenv("AGENCY_HOSTILE_REPLY", "cut", 1);
    agency::InstallAll(cutting, {});
    unsetenv("AGENCY_HOSTILE_REPLY");
    const std::string excelUrl = cutting.BaseUrl() + "/sbsb/";
    // A sealed file, and a query window's export (which comes without a kind).
    for (const char* kind : {"edc", ""}) {
        SCOPED_TRACE(kind);
        agency::PublishDownload(kind, "cut.pdf", std::string(4096, 's'));
        user.ExpectSave(Target("cut.pdf"));
        user.ExpectMessage("下载出错！");
        EXPECT_EQ(
            TUnitTool::DownloadFile(DownloadServerAddress(excelUrl, kind, "cut.pdf"), "cut.pdf"),
            "");
        EXPECT_EQ(user.Prompts().back().Text,
                  "下载出错！连接在传输途中中断，数据没有完整收到，请稍后再试。");
        EXPECT_FALSE(fs::exists(home.File("cut.pdf")));
    }

    user.ExpectSave(Target("zyb.xls"));
    user.ExpectMessage("下载成功！");
    TUnitTool::DownloadFile(DownloadServerAddress(excelUrl, "pl", "zyb"), "zyb.xls");
    EXPECT_FALSE(home.Read("zyb.xls").empty());
}

}  // namespace
