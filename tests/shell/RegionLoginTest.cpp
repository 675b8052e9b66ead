#include <QFile>
#include <QThread>
#include <atomic>

#include "ShellFixture.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {
class RegionLogin : public ShellFixture {
protected:
    DownFileResult Run(const std::string& caption = "棠陵地区") {
        DownFileEvents events;
        events.SetRegionCode = [this](const std::string& code) { regionCode = code; };
        events.StopTimer = [this] { ++timerStops; };
        events.EndProgram = [this] { ++endProgram; };
        return DownFile(caption, events);
    }
    std::string regionCode;
    int timerStops = 0;
    int endProgram = 0;
};
}  // namespace

TEST_F(RegionLogin, SuccessWritesTheAddressesAndTheRegion) {
    EXPECT_EQ(Run(), DownFileResult::Success);
    EXPECT_EQ(regionCode, "1");
    EXPECT_EQ(Setting("BASIC", "HttpSvr"), agency.EndpointUrl());
    EXPECT_EQ(UpdateIni("Area"), "棠陵地区");
    EXPECT_EQ(UpdateIni("AREAE"), "tangling");
    EXPECT_EQ(UpdateIni("HttpShouye"), agency.BaseUrl() + "/portal/tangling/index.html");
    EXPECT_EQ(UpdateIni("AreaCode"), "100,857");
    EXPECT_EQ(UpdateIni("URL1"), agency.BaseUrl());
    EXPECT_FALSE(std::filesystem::exists(home.File("netupdate.ini")));
    EXPECT_TRUE(std::filesystem::exists(home.File("tmp.ini")));  // left for the updater
    auto requests = agency.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Path, "/pwmt/tangling/netupdate.html");
    EXPECT_EQ(requests[1].Path, "/pwmt/tangling/Update.ini");
    EXPECT_EQ(requests[0].Header("user-agent"), "Mozilla/3.0 (compatible; Indy Library)");
}

TEST_F(RegionLogin, MissingManifestStillSucceedsWithoutUpdateCheck) {
    home.Write("tmp.ini", "[Old]\r\nName=x\r\nDate=2999-01-01\r\n");  // stale copy is removed first
    agency.OnPath("/pwmt/tangling/Update.ini", [](const RecordedRequest&) {
        Reply r;
        r.Status = 404;
        return r;
    });
    EXPECT_EQ(Run(), DownFileResult::Success);
    EXPECT_FALSE(std::filesystem::exists(home.File("tmp.ini")));
}

TEST_F(RegionLogin, PrimaryFailingFallsOverToUrl1) {
    FakeAgency fallback;
    agency::RegionServerOptions o;
    o.AgencyBase = fallback.BaseUrl();
    agency::InstallRegionServer(fallback, o);
    home.Write("sys/update.ini",
               "[Download]\r\nURL=http://127.0.0.1:" + std::to_string(FakeAgency::ClosedPort()) +
                   "\r\nURL1=" + fallback.BaseUrl() + "\r\n");
    EXPECT_EQ(Run(), DownFileResult::Success);
    EXPECT_EQ(Setting("BASIC", "HttpSvr"), fallback.EndpointUrl());
    EXPECT_EQ(fallback.Requests().size(), 2u);
}

TEST_F(RegionLogin, BothServersFailingShowTheNetworkMessage) {
    const std::string closed = "http://127.0.0.1:" + std::to_string(FakeAgency::ClosedPort());
    home.Write("sys/update.ini", "[Download]\r\nURL=" + closed + "\r\nURL1=" + closed + "\r\n");
    user.ExpectMessage();
    EXPECT_EQ(Run(), DownFileResult::Failed);
    auto p = user.Prompts().at(0);
    EXPECT_EQ(p.Caption, "系统提示");
    EXPECT_EQ(p.Icon, PromptIcon::Error);
    EXPECT_EQ(p.Text,
              "网络连接错误，请检查以下情况：  "
              "\r\n1.计算机是否接连到互联网；\r\n2.是否正确选择所在地区；\r\n"
              "3.是否正确设置代理服务器。");
    EXPECT_EQ(timerStops, 1);
    EXPECT_EQ(Setting("BASIC", "HttpSvr"), "");
}

TEST_F(RegionLogin, AStalledPrimaryTimesOutAndTheFallbackAnswers) {
    TransferLimits shortLimits;
    shortLimits.StallTimeoutMs = 1000;
    const TransferLimits old = GetTransferLimits();
    SetTransferLimits(shortLimits);
    FakeAgency stalled;
    const std::string configuration = agency::RegionConfiguration("tangling", options);
    std::atomic<size_t> stallAt{0};
    stalled.OnPath("/pwmt/tangling/netupdate.html", [&](const RecordedRequest&) {
        Reply r;
        r.Body = configuration;
        r.ContentType = "text/html";
        r.StallAfter = stallAt.load();
        return r;
    });
    home.Write("sys/update.ini",
               "[Download]\r\nURL=" + stalled.BaseUrl() + "\r\nURL1=" + agency.BaseUrl() + "\r\n");
    for (size_t at : {size_t{0}, configuration.size() / 2}) {
        SCOPED_TRACE(at);
        stallAt = at;
        agency.ClearRequests();
        EXPECT_EQ(Run(), DownFileResult::Success);
        EXPECT_EQ(agency.Requests().size(), 2u);  // both files from URL1
        EXPECT_FALSE(std::filesystem::exists(home.File("netupdate.ini")));
        home.Write("sys/update.ini", "[Download]\r\nURL=" + stalled.BaseUrl() +
                                         "\r\nURL1=" + agency.BaseUrl() + "\r\n");
    }
    SetTransferLimits(old);
}

TEST_F(RegionLogin, TheConfigurationNeverComesFromHttpAfterHttps) {
    FakeAgency secure{FakeAgency::UseTls{}};
    home.Write("Sys/test-ca.pem", FakeAgency::TestCertificatePem());
    IniFile(home.File("Sys/Setting.ini")).WriteString("BASIC", "CaBundle", "Sys/test-ca.pem");
    const std::string configuration = agency::RegionConfiguration("tangling", options);
    secure.OnPath("/pwmt/tangling/netupdate.html", [&](const RecordedRequest&) {
        Reply r;
        r.Status = 302;
        r.Headers.push_back({"Location", agency.BaseUrl() + "/pwmt/tangling/netupdate.html"});
        return r;
    });
    home.Write("sys/update.ini", "[Download]\r\nURL=" + secure.BaseUrl() + "\r\nURL1=\r\n");
    user.ExpectMessage();  // the network message: neither base gave a configuration
    EXPECT_EQ(Run(), DownFileResult::Failed);
    EXPECT_TRUE(agency.Requests().empty());
    EXPECT_EQ(Setting("BASIC", "HttpSvr"), "");

    // Within https the redirect is followed.
    secure.OnPath("/pwmt/tangling/netupdate.html", [&](const RecordedRequest&) {
        Reply r;
        r.Status = 302;
        r.Headers.push_back({"Location", secure.BaseUrl() + "/moved/netupdate.html"});
        return r;
    });
    secure.OnPath("/moved/netupdate.html", [&](const RecordedRequest&) {
        Reply r;
        r.Body = configuration;
        r.ContentType = "text/html";
        return r;
    });
    EXPECT_EQ(Run(), DownFileResult::Success);
    EXPECT_EQ(Setting("BASIC", "HttpSvr"), agency.EndpointUrl());
}

TEST_F(RegionLogin, BadProxyPortStopsTheRun) {
    SetProxyState({"1", "127.0.0.1", "80a", "", ""});
    user.ExpectMessage("代理端口设置有误！");
    EXPECT_EQ(Run(), DownFileResult::Failed);
    EXPECT_TRUE(agency.Requests().empty());
}

TEST_F(RegionLogin, ConfigurationWithoutHttpSvrChangesNoAddress) {
    agency.OnPath("/pwmt/tangling/netupdate.html", [](const RecordedRequest&) {
        Reply r;
        r.Body = "[Download]\r\nInfoURL=http://elsewhere/\r\n";
        return r;
    });
    EXPECT_EQ(Run(), DownFileResult::Success);
    EXPECT_EQ(Setting("BASIC", "HttpSvr"), "");
    EXPECT_EQ(UpdateIni("InfoURL"), "<none>");
}

TEST_F(RegionLogin, NewerModuleStartsTheUpdaterAndEndsTheProgram) {
    options.Modules = {{"PWMT.exe", "2026-12-01"}};
    agency::InstallRegionServer(agency, options);
    home.Write("history.ini", "[PWMT_exe]\r\nDate=2026-01-01\r\n");
    home.Write("JsbUpdate", "#!/bin/sh\necho started > \"$(dirname \"$0\")/updater-started\"\n");
    std::filesystem::permissions(home.File("JsbUpdate"), std::filesystem::perms::owner_all);
    EXPECT_EQ(Run(), DownFileResult::UpdaterStarted);
    EXPECT_EQ(endProgram, 1);
    EXPECT_EQ(Setting("SPOT", "DOWN_DATE"), options.ProduceVersion);
    EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(home.File("updater-started")); }));
}

TEST_F(RegionLogin, HasNewVersionComparesManifestWithHistory) {
    struct Case {
        const char* manifest;
        const char* history;
        int expected;
    } cases[] = {
        {nullptr, "", 0},
        {"[A]\r\nName=PWMT.exe\r\nDate=2024-05-01\r\n", "[PWMT_exe]\r\nDate=2024-05-01\r\n", 0},
        {"[A]\r\nName=PWMT.exe\r\nDate=2024-05-02\r\n", "[PWMT_exe]\r\nDate=2024-05-01\r\n", 1},
        {"[A]\r\nName=PWMT.exe\r\nDate=2024-05-02\r\n", "[PWMT.exe]\r\nDate=2099-01-01\r\n",
         1},                                                    // dots become _
        {"[A]\r\nName=new.dll\r\nDate=2000-01-02\r\n", "", 1},  // vs 2000-01-01
        {"[A]\r\nName=new.dll\r\nDate=2000-01-01\r\n", "", 0},
        {"[A]\r\nName=  \r\nDate=2001-01-01\r\n", "[null]\r\nDate=2001-01-01\r\n",
         0},  // blank name is "null"
        {"[A]\r\nName=a\r\nDate=1999\r\n[B]\r\nName=b\r\nDate=2030\r\n", "", 1},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(home.File("tmp.ini"));
        if (c.manifest) home.Write("tmp.ini", c.manifest);
        home.Write("history.ini", c.history);
        EXPECT_EQ(HasNewVersion(), c.expected) << (c.manifest ? c.manifest : "(no manifest)");
    }
}
