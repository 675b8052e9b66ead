/*
 * Exercises the server export. RunServerExport first runs a query, then has the agency build the
 * file on its build page, then asks the user where to save it, then fetches the built file from
 * the file page and reports the outcome. The fixture counts queries and can make the query find
 * nothing, and it records the filter of each save dialog. It fixes the server time so the
 * suggested name is known. Tests script the fake agency's replies per path to cover errors,
 * time-outs, trickling transfers and proxy use. They check that the user's file in the out folder
 * survives every failure and that no other file remains there.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "agency/SharedWindowActions.h"
#include "platform/workbook/Workbook.h"
#include "shell/UnitTool.h"
#include "support/qt/LoggedInWindowTest.h"

using namespace pwmt;
using namespace pwmt::test;
namespace fs = std::filesystem;

namespace {
using Handler = FakeAgency::Handler;

// The scripted user, also keeping the filter of each save dialog.
class SaveFilterRecorder : public ScriptedPrompter {
public:
    // Records the filter before delegating, so the scripted answer is unchanged and tests can
    // check which file types were offered.
    std::optional<std::string> SaveFileName(const std::string& caption, const std::string& folder,
                                            const std::string& fileName,
                                            const std::string& filter) override {
        Filters.push_back(filter);
        return ScriptedPrompter::SaveFileName(caption, folder, fileName, filter);
    }
    // One entry per save dialog shown, in the order they were shown.
    std::vector<std::string> Filters;
};

const char kBuildPath[] = "/sbsb/getDownloaddata.jsp";
const char kFilePath[] = "/sbsb/yl_downfile.jsp";
// This is the file the build leaves on the server, named from the unit number and member key. The
// download asks for it as n, with the dot escaped as %2E.
const char kBuiltName[] = "100200300zzry.xls";

class ServerExport : public LoggedInWindowTest {
protected:
    void SetUp() override {
        LoggedInWindowTest::SetUp();
        // A fixed server time gives the suggested save name a known fourteen-digit timestamp.
        Login().ServerDateTime = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9));
        // All saves go to this folder; FilesInOut then shows that no partial download remains
        // beside them.
        fs::create_directories(home.File("out"));
    }
    void TearDown() override {
        // Restores the export time-outs and the proxy state, which the tests change, before the
        // base teardown runs.
        SetServerExportTimeouts({});
        SetProxyState({});
        LoggedInWindowTest::TearDown();
    }
    // Runs the zzry member's export. The query callback counts its calls and returns queryResult,
    // which decides whether the export goes on to the build.
    bool Export(const ServerExportValues& values = {}) {
        return RunServerExport(
            *FindServerExportMember("zzry"),
            [this] {
                ++queries;
                return queryResult;
            },
            values);
    }
    std::vector<RecordedRequest> RequestsAt(const std::string& path) const {
        std::vector<RecordedRequest> out;
        for (const auto& r : agency.Requests())
            if (r.Path == path) out.push_back(r);
        return out;
    }
    std::string Target(const char* name) { return home.File(std::string("out/") + name).string(); }
    std::vector<fs::path> FilesInOut() {
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(home.File("out")))
            files.push_back(e.path().filename());
        return files;
    }

    SaveFilterRecorder saves;  // answers in place of the fixture's user
    int queries = 0;
    bool queryResult = true;
};

// Every filter key is sent even when empty. The name is percent-encoded as GBK bytes: a space
// becomes +, and & and = become %26 and %3D, so the "lx=ltx" inside the name cannot act as a
// parameter. begindate and enddate are sent only for yljf.
TEST(ServerExportAddresses, EveryValueIsEncodedAsGbkAndTheMonthsOnlyForTheirMember) {
    const std::string url = "http://files.example/sbsb/";
    const ServerExportValues values{"11010119780615309x", "王 强&lx=ltx", "202401", "202412"};
    struct Case {
        const char* lx;
        std::string address;
    } cases[] = {
        {"zzry", url + "getDownloaddata.jsp?unit_no=100200300&idd=11010119780615309x"
                       "&name=%CD%F5+%C7%BF%26lx%3Dltx&lx=zzry&submit=Begin"},
        {"ltx", url + "getDownloaddata.jsp?unit_no=100200300&idd=11010119780615309x"
                      "&name=%CD%F5+%C7%BF%26lx%3Dltx&lx=ltx&submit=Begin"},
        {"yljf", url + "getDownloaddata.jsp?unit_no=100200300&idd=11010119780615309x"
                       "&name=%CD%F5+%C7%BF%26lx%3Dltx&lx=yljf&submit=Begin"
                       "&begindate=202401&enddate=202412"},
    };
    for (const Case& c : cases) {
        const ServerExportMember* m = FindServerExportMember(c.lx);
        ASSERT_NE(m, nullptr) << c.lx;
        EXPECT_EQ(ServerExportBuildAddress(url, "100200300", *m, values), c.address);
    }
    // Empty filters still send their keys; the unit number goes as stored.
    EXPECT_EQ(ServerExportBuildAddress(url, "1002 ", *FindServerExportMember("yljf"), {}),
              url +
                  "getDownloaddata.jsp?unit_no=1002+&idd=&name=&lx=yljf&submit=Begin"
                  "&begindate=&enddate=");
    // Member keys must match exactly; a trailing space finds nothing.
    EXPECT_EQ(FindServerExportMember("zzry "), nullptr);

    const QDateTime t(QDate(2026, 1, 2), QTime(21, 4, 5));
    // The name is the member's title, the given time as fourteen digits, an underscore, the unit
    // number, and .xls.
    EXPECT_EQ(ServerExportFileName(*FindServerExportMember("zzry"), t, "100200300"),
              "在职人员信息20260102210405_100200300.xls");
    EXPECT_EQ(ServerExportFileName(*FindServerExportMember("yljf"), t, "7001"),
              "养老缴费信息20260102210405_7001.xls");
}

TEST_F(ServerExport, BuildsThenFetchesTheBuiltFileWhereTheUserSaves) {
    // An older file of the same name waits on the server: only a download
    // after the build's reply gets the new one.
    agency::PublishDownload("", kBuiltName, "an older export");
    home.Write("out/staff.xls", "the user's older file");
    saves.ExpectSave(Target("staff.xls"));
    saves.ExpectMessage("在职人员信息下载完成!");

    // Only the name filter is given; it reaches the build query as its encoded bytes.
    EXPECT_TRUE(Export({"", "娜"}));

    // The query runs once, then there are exactly two requests: the build, then the file fetch.
    EXPECT_EQ(queries, 1);
    const auto requests = agency.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Path, kBuildPath);
    EXPECT_EQ(requests[0].Method, "GET");
    EXPECT_EQ(requests[0].Query, "unit_no=100200300&idd=&name=%C4%C8&lx=zzry&submit=Begin");
    EXPECT_EQ(requests[1].Path, kFilePath);
    EXPECT_EQ(requests[1].Query, "n=100200300zzry%2Exls");

    const std::vector<PromptRecord> prompts = saves.Prompts();
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0].Kind, "save");
    // The suggested name takes its timestamp from the server time set in SetUp.
    EXPECT_EQ(prompts[0].Text, "在职人员信息20260305140709_100200300.xls");
    EXPECT_EQ(saves.Filters, std::vector<std::string>{"*.xls"});
    EXPECT_EQ(prompts[1].Caption, "系统提示");
    EXPECT_EQ(saves.BusyDepth(), 0);

    // The name filter reached the build: the saved workbook, a legacy .xls
    // as its name says, holds 李娜 alone.
    EXPECT_EQ(home.Read("out/staff.xls").substr(0, 8),
              std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    // Row 1 holds the headers and row 2 the single matching person, so two rows show that the
    // build applied the filter.
    WorkbookReader reader(Target("staff.xls"));
    EXPECT_EQ(reader.Cell(1, 2), "公民身份号码");
    EXPECT_EQ(reader.Cell(2, 3), "李娜");
    EXPECT_EQ(reader.RowCount(), 2);
    EXPECT_EQ(FilesInOut(), std::vector<fs::path>{"staff.xls"});
}

TEST_F(ServerExport, AQueryThatFindsNothingStopsBeforeTheBuild) {
    // With nothing found, the export shows one message and never calls the build page.
    queryResult = false;
    saves.ExpectMessage("没有可导出的数据！");
    EXPECT_FALSE(Export());
    EXPECT_EQ(queries, 1);
    EXPECT_TRUE(RequestsAt(kBuildPath).empty());
    EXPECT_EQ(saves.Prompts().size(), 1u);
    EXPECT_EQ(saves.BusyDepth(), 0);
}

TEST_F(ServerExport, CancellingTheDialogAfterTheBuildWritesNothing) {
    // The dialog opens only after the build, so the build request is made but nothing is fetched
    // or written.
    saves.ExpectSave(std::nullopt);
    EXPECT_FALSE(Export());
    EXPECT_EQ(RequestsAt(kBuildPath).size(), 1u);
    EXPECT_TRUE(RequestsAt(kFilePath).empty());
    EXPECT_EQ(saves.Prompts().size(), 1u);  // no message
    EXPECT_TRUE(FilesInOut().empty());
}

TEST_F(ServerExport, AFailedBuildOrDownloadLeavesTheUsersFileAndReportsNoSuccess) {
    home.Write("out/keep.xls", "the user's own file");
    // Each failure must show an error whose text starts with the fixed prefix and names the cause.
    // It must leave keep.xls unchanged, with no other file beside it.
    const auto checkFailure = [&](const char* reasonPart) {
        const PromptRecord p = saves.Prompts().back();
        EXPECT_EQ(p.Icon, PromptIcon::Error);
        EXPECT_EQ(p.Caption, "错误");
        EXPECT_EQ(p.Text.rfind("下载出错！", 0), 0u) << p.Text;
        EXPECT_NE(p.Text.find(reasonPart), std::string::npos) << p.Text;
        EXPECT_EQ(home.Read("out/keep.xls"), "the user's own file");
        EXPECT_EQ(FilesInOut(), std::vector<fs::path>{"keep.xls"});
        EXPECT_EQ(saves.BusyDepth(), 0);
    };

    // The build page fails: no dialog, no download.
    agency.OnPath(kBuildPath, [](const RecordedRequest&) {
        Reply r;
        r.Status = 500;
        r.Body = "build failed";
        r.ContentType = "text/html";
        return r;
    });
    saves.ExpectMessage("下载出错！");
    EXPECT_FALSE(Export());
    // The HTTP status from the build page shows up in the error text.
    checkFailure("500");
    EXPECT_TRUE(RequestsAt(kFilePath).empty());

    // The build page never answers: the read time-out ends it.
    SetServerExportTimeouts({10000, 500});
    agency.OnPath(kBuildPath, [](const RecordedRequest&) {
        Reply r;
        r.StallAfter = 0;
        return r;
    });
    saves.ExpectMessage("下载出错！");
    EXPECT_FALSE(Export());
    checkFailure("连接服务器超时");

    // Built, but the file is not there.
    agency.OnPath(kBuildPath, [](const RecordedRequest&) {
        Reply r;
        r.ContentType = "text/html";
        return r;
    });
    agency.OnPath(kFilePath, [](const RecordedRequest&) {
        Reply r;
        r.Status = 404;
        r.Body = "not found";
        r.ContentType = "text/plain";
        return r;
    });
    // The user picks the existing keep.xls, which the failed download must not overwrite.
    saves.ExpectSave(Target("keep.xls"));
    saves.ExpectMessage("下载出错！");
    EXPECT_FALSE(Export());
    checkFailure("404");
}

TEST_F(ServerExport, ATricklingBuildOrDownloadEndsAsATimeOut) {
    home.Write("out/keep.xls", "the user's own file");
    const TransferLimits old = GetTransferLimits();
    TransferLimits limits = old;
    // With the rate floor at zero, the 1000 ms deadlines end the trickle: 5000 bytes at one byte
    // per 20 ms would take 100 s.
    limits.MinRateBytes = 0;
    limits.ExportDeadlineMs = 1000;
    limits.DownloadDeadlineMs = 1000;
    SetTransferLimits(limits);
    // One byte every 20 ms: never silent, but far too slow to finish.
    const auto trickle = [](const RecordedRequest&) {
        Reply r;
        r.Body = std::string(5000, 'x');
        r.ContentType = "text/html";
        r.PieceBytes = 1;
        r.PiecePause = std::chrono::milliseconds(20);
        return r;
    };
    const auto built = [](const RecordedRequest&) {
        Reply r;
        r.ContentType = "text/html";
        return r;
    };
    // In the first pass the build trickles, so the file page is never asked. In the second the
    // build succeeds, the dialog opens, and the download trickles.
    for (bool buildTrickles : {true, false}) {
        SCOPED_TRACE(buildTrickles ? "build" : "download");
        agency.OnPath(kBuildPath, buildTrickles ? Handler(trickle) : Handler(built));
        agency.OnPath(kFilePath, trickle);
        // Cleared so that each pass counts only its own file requests.
        agency.ClearRequests();
        if (!buildTrickles) saves.ExpectSave(Target("keep.xls"));
        saves.ExpectMessage("下载出错！");
        EXPECT_FALSE(Export());
        const PromptRecord p = saves.Prompts().back();
        EXPECT_EQ(p.Icon, PromptIcon::Error);
        EXPECT_EQ(p.Text, "下载出错！连接服务器超时，请检查网络后再试。");
        EXPECT_EQ(RequestsAt(kFilePath).size(), buildTrickles ? 0u : 1u);
        EXPECT_EQ(home.Read("out/keep.xls"), "the user's own file");
        EXPECT_EQ(FilesInOut(), std::vector<fs::path>{"keep.xls"});  // no .part
        EXPECT_EQ(saves.BusyDepth(), 0);
    }
    // TearDown resets only the time-outs and the proxy, so the transfer limits are restored here.
    SetTransferLimits(old);
}

TEST_F(ServerExport, UsesTheProxyOnlyWhenItIsOn) {
    // The export reads the download server's base address from ExcelURL in this file.
    home.Write("Sys/update.ini", "[Download]\r\nExcelURL=http://downloads.pwmt.invalid/sbsb/\r\n");
    // On: both requests go to the proxy (the fake agency plays it) and name
    // the download server's host.
    SetProxyState({"1", "127.0.0.1", std::to_string(agency.Port()), "", ""});
    const std::string host = "http://downloads.pwmt.invalid";
    // Through a proxy the request carries the full address, so these handlers are keyed by host
    // plus path.
    agency.OnPath(host + kBuildPath, [](const RecordedRequest&) {
        Reply r;
        r.ContentType = "text/html";
        return r;
    });
    agency.OnPath(host + kFilePath, [](const RecordedRequest&) {
        Reply r;
        r.Body = "proxied file";
        r.ContentType = "application/octet-stream";
        return r;
    });
    saves.ExpectSave(Target("a.xls"));
    saves.ExpectMessage("在职人员信息下载完成!");
    EXPECT_TRUE(Export());
    ASSERT_EQ(agency.Requests().size(), 2u);
    for (const RecordedRequest& r : agency.Requests())
        EXPECT_EQ(r.Header("host"), "downloads.pwmt.invalid") << r.Path;
    EXPECT_EQ(home.Read("out/a.xls"), "proxied file");

    // Off: a stored proxy is ignored and the address is asked for directly.
    home.Write("Sys/update.ini", "[Download]\r\nExcelURL=" + agency.BaseUrl() + "/sbsb/\r\n");
    // The stored proxy points to a closed port, with credentials. If it were used the export would
    // fail, so a success shows the request went direct.
    SetProxyState({"0", "127.0.0.1", std::to_string(FakeAgency::ClosedPort()), "u", "p"});
    agency.ClearRequests();
    saves.ExpectSave(Target("b.xls"));
    saves.ExpectMessage("在职人员信息下载完成!");
    EXPECT_TRUE(Export());
    EXPECT_EQ(agency.Requests().size(), 2u);
    EXPECT_FALSE(home.Read("out/b.xls").empty());
}

}  // namespace
