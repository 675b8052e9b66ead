/*
 * Tests DownFile, the region login step. It fetches the region's netupdate.html configuration and
 * Update.ini manifest from URL in sys/update.ini and falls back to URL1. It writes addresses into
 * sys/update.ini and Sys/Setting.ini, and may start JsbUpdate. The fixture's callbacks record the
 * region code and count timer stops and program ends, so each test checks the result against
 * those, the INI values, the fake agency's requests and any prompt. Transfer failures must fall
 * back or fail with one network message; write failures must be told once while the login goes on.
 */
#include <QFile>
#include <QThread>
#include <atomic>
#include <functional>

#include "foundation/ProgramFolder.h"
#include "shell/ShellFixture.h"
#include "support/FileSizeLimit.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {
class RegionLogin : public ShellFixture {
protected:
    // The caption is the region name chosen at login; by default 棠陵地区.
    DownFileResult Run(const std::string& caption = "棠陵地区") {
        DownFileEvents events;
        events.SetRegionCode = [this](const std::string& code) { regionCode = code; };
        events.StopTimer = [this] { ++timerStops; };
        events.EndProgram = [this] { ++endProgram; };
        return DownFile(caption, events);
    }
    // Every write of the file fails: a folder stands where its replacement
    // is written beside it (a folder in the way, root included).
    void BlockWritesOf(const std::string& relative) {
        std::filesystem::path beside = ProgramPath(relative);
        // The suffix joins the full name, so sys/update.ini is blocked by a folder at
        // sys/update.ini.tmp.
        beside += ".tmp";
        std::filesystem::create_directories(beside / "in-the-way");
    }
    void InstallUpdater() {
        // The script writes updater-started beside itself, which tests look for to see that it
        // ran.
        home.Write("JsbUpdate",
                   "#!/bin/sh\necho started > \"$(dirname \"$0\")/updater-started\"\n");
        // owner_all makes the script executable for its owner so the program can start it.
        std::filesystem::permissions(home.File("JsbUpdate"), std::filesystem::perms::owner_all);
    }
    void OfferNewerModule() {
        // The manifest dates PWMT.exe 2026-12-01, later than history.ini's 2026-01-01, so a newer
        // module is on offer.
        options.Modules = {{"PWMT.exe", "2026-12-01"}};
        agency::InstallRegionServer(agency, options);
        home.Write("history.ini", "[PWMT_exe]\r\nDate=2026-01-01\r\n");
    }
    std::string regionCode;
    int timerStops = 0;
    int endProgram = 0;
};
}  // namespace

// A successful run makes exactly two requests, configuration then manifest, with the Indy user
// agent. It stores the region's values and keeps tmp.ini while removing netupdate.ini.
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
    // The stale tmp.ini must be gone even though the manifest fetch then fails with 404.
    home.Write("tmp.ini", "[Old]\r\nName=x\r\nDate=2999-01-01\r\n");  // stale copy is removed first
    agency.OnPath("/pwmt/tangling/Update.ini", [](const RecordedRequest&) {
        Reply r;
        r.Status = 404;
        return r;
    });
    EXPECT_EQ(Run(), DownFileResult::Success);
    EXPECT_FALSE(std::filesystem::exists(home.File("tmp.ini")));
}

// URL is a closed port, so the primary fails and URL1's server answers both requests.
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

// A configuration past what an INI file may hold is not fetched whole: the
// fallback server's is used.
TEST_F(RegionLogin, AnOversizedConfigurationIsRefusedAndTheFallbackAnswers) {
    FakeAgency oversized;
    const std::string configuration =
        agency::RegionConfiguration("tangling", options) + ";" + std::string(kIniMaxBytes, 'x');
    oversized.OnPath("/pwmt/tangling/netupdate.html", [configuration](const RecordedRequest&) {
        Reply r;
        r.Body = configuration;
        return r;
    });
    home.Write("sys/update.ini", "[Download]\r\nURL=" + oversized.BaseUrl() +
                                     "\r\nURL1=" + agency.BaseUrl() + "\r\n");
    EXPECT_EQ(Run(), DownFileResult::Success);
    EXPECT_EQ(agency.Requests().size(), 2u);  // both files from URL1
    EXPECT_EQ(Setting("BASIC", "HttpSvr"), agency.EndpointUrl());
}

// With both bases closed the run fails with one error prompt, the progress timer is stopped once,
// and HttpSvr stays empty.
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
    // One second without data counts as a stall; the old limits are put back at the end.
    shortLimits.StallTimeoutMs = 1000;
    const TransferLimits old = GetTransferLimits();
    SetTransferLimits(shortLimits);
    // Declared before the server: its handler thread reads them until it stops.
    const std::string configuration = agency::RegionConfiguration("tangling", options);
    std::atomic<size_t> stallAt{0};
    FakeAgency stalled;
    stalled.OnPath("/pwmt/tangling/netupdate.html", [&](const RecordedRequest&) {
        Reply r;
        r.Body = configuration;
        r.ContentType = "text/html";
        r.StallAfter = stallAt.load();
        return r;
    });
    home.Write("sys/update.ini",
               "[Download]\r\nURL=" + stalled.BaseUrl() + "\r\nURL1=" + agency.BaseUrl() + "\r\n");
    // Stalls before the first byte and halfway through the body must both fall back to URL1.
    for (size_t at : {size_t{0}, configuration.size() / 2}) {
        SCOPED_TRACE(at);
        stallAt = at;
        agency.ClearRequests();
        EXPECT_EQ(Run(), DownFileResult::Success);
        EXPECT_EQ(agency.Requests().size(), 2u);  // both files from URL1
        EXPECT_FALSE(std::filesystem::exists(home.File("netupdate.ini")));
        // sys/update.ini is written again so each round starts with the stalled server as URL.
        home.Write("sys/update.ini", "[Download]\r\nURL=" + stalled.BaseUrl() +
                                         "\r\nURL1=" + agency.BaseUrl() + "\r\n");
    }
    SetTransferLimits(old);
}

TEST_F(RegionLogin, ATricklingServerTimesOutAndTheFallbackAnswers) {
    const TransferLimits old = GetTransferLimits();
    // byRate fails a transfer below 200 bytes per 300 ms. byDeadline turns the rate check off with
    // 0 and relies on a 1000 ms deadline.
    TransferLimits byRate = old;
    byRate.MinRateBytes = 200;
    byRate.MinRateWindowMs = 300;
    TransferLimits byDeadline = old;
    byDeadline.MinRateBytes = 0;
    byDeadline.LoginDeadlineMs = 1000;
    // One byte every 20 ms: never silent, but far too slow to finish.
    const std::string configuration = agency::RegionConfiguration("tangling", options);
    FakeAgency trickling;
    // At one byte per 20 ms the server sends about 15 bytes per 300 ms window, far below 200.
    trickling.OnPath("/pwmt/tangling/netupdate.html", [&](const RecordedRequest&) {
        Reply r;
        r.Body = configuration;
        r.ContentType = "text/html";
        r.PieceBytes = 1;
        r.PiecePause = std::chrono::milliseconds(20);
        return r;
    });
    for (const TransferLimits& limits : {byRate, byDeadline}) {
        SCOPED_TRACE(limits.MinRateBytes);
        SetTransferLimits(limits);
        home.Write("sys/update.ini", "[Download]\r\nURL=" + trickling.BaseUrl() +
                                         "\r\nURL1=" + agency.BaseUrl() + "\r\n");
        agency.ClearRequests();
        const DownFileResult result = Run();
        // Restored right after Run, so the checks and the next round use the old limits.
        SetTransferLimits(old);
        EXPECT_EQ(result, DownFileResult::Success);
        EXPECT_EQ(agency.Requests().size(), 2u);  // both files from URL1
        EXPECT_EQ(Setting("BASIC", "HttpSvr"), agency.EndpointUrl());
        EXPECT_FALSE(std::filesystem::exists(home.File("netupdate.ini")));
        EXPECT_FALSE(std::filesystem::exists(home.File("netupdate.ini.tmp")));
    }
}

// A redirect from https to plain http is not followed, so nothing reaches the http agency and the
// run fails. A redirect that stays within https is followed.
TEST_F(RegionLogin, TheConfigurationNeverComesFromHttpAfterHttps) {
    const std::string configuration = agency::RegionConfiguration("tangling", options);
    FakeAgency secure{FakeAgency::UseTls{}};
    home.Write("Sys/test-ca.pem", FakeAgency::TestCertificatePem());
    // CaBundle names the test certificate so the https fake agency is accepted.
    IniFile(home.File("Sys/Setting.ini")).WriteString("BASIC", "CaBundle", "Sys/test-ca.pem");
    secure.OnPath("/pwmt/tangling/netupdate.html", [&](const RecordedRequest&) {
        Reply r;
        r.Status = 302;
        r.Headers.push_back({"Location", agency.BaseUrl() + "/pwmt/tangling/netupdate.html"});
        return r;
    });
    // URL1 is empty, so there is no fallback base.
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
    // The port "80a" is not a number: the run is refused before any request.
    SetProxyState({"1", "127.0.0.1", "80a", "", ""});
    user.ExpectMessage("代理端口设置有误！");
    EXPECT_EQ(Run(), DownFileResult::Failed);
    EXPECT_TRUE(agency.Requests().empty());
}

// Without HttpSvr in the configuration the setting stays empty, and the configuration's InfoURL is
// not copied into update.ini.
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

// A newer module starts the updater, ends the program once and records ProduceVersion as
// DOWN_DATE.
TEST_F(RegionLogin, NewerModuleStartsTheUpdaterAndEndsTheProgram) {
    options.Modules = {{"PWMT.exe", "2026-12-01"}};
    agency::InstallRegionServer(agency, options);
    home.Write("history.ini", "[PWMT_exe]\r\nDate=2026-01-01\r\n");
    home.Write("JsbUpdate", "#!/bin/sh\necho started > \"$(dirname \"$0\")/updater-started\"\n");
    std::filesystem::permissions(home.File("JsbUpdate"), std::filesystem::perms::owner_all);
    EXPECT_EQ(Run(), DownFileResult::UpdaterStarted);
    EXPECT_EQ(endProgram, 1);
    EXPECT_EQ(Setting("SPOT", "DOWN_DATE"), options.ProduceVersion);
    // The updater is started without being waited for, so the test polls for its file.
    EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(home.File("updater-started")); }));
}

// Each case blocks one write. Run must still return its result with one warning holding every
// listed part, must not start the updater or end the program, and must leave things as they were
// for the next case.
TEST_F(RegionLogin, AFailedWriteIsToldOnceAndTheLoginGoesOn) {
    // The addresses of an earlier login are in place, so a later login has
    // to write only what changed.
    ASSERT_EQ(Run(), DownFileResult::Success);
    const std::string updateIni = ProgramPath("sys/update.ini").string();
    const std::string settingIni = ProgramPath("Sys/Setting.ini").string();
    struct Case {
        const char* what;
        std::function<void()> prepare;
        DownFileResult result;
        PromptIcon icon;
        std::vector<std::string> told;  // parts of the one message
        std::function<void()> after;    // what else holds after the run
    } cases[] = {
        {"the remembered region",
         [&] {
             // The remembered Area differs from the chosen 棠陵地区, so the region must be written,
             // and that write is blocked.
             IniFile(updateIni).WriteString("Download", "Area", "岚江省");
             BlockWritesOf("sys/update.ini");
         },
         DownFileResult::Success,
         PromptIcon::Warning,
         {"无法保存所选地区", updateIni, "同名的文件夹占着这个位置", "登录将继续进行"}},
        // The login went on as the first message said, though the next
        // write of the same file fails too; the server address is saved.
        {"the remembered region and the addresses after it",
         [&] {
             IniFile(updateIni).WriteString("Download", "Area", "岚江省");
             IniFile(updateIni).WriteString("Download", "HttpShouye", "http://old.example/");
             IniFile(settingIni).WriteString("BASIC", "HttpSvr", "http://old.example/x");
             BlockWritesOf("sys/update.ini");
         },
         DownFileResult::Success,
         PromptIcon::Warning,
         {"无法保存所选地区", updateIni, "登录将继续进行", "使用已安装的版本登录"},
         [&] {
             EXPECT_EQ(Setting("BASIC", "HttpSvr"), agency.EndpointUrl());
             // Used for this run, not kept in the file.
             EXPECT_EQ(UpdateIni("HttpShouye"), agency.BaseUrl() + "/portal/tangling/index.html");
             EXPECT_NE(home.Read("sys/update.ini").find("HttpShouye=http://old.example/"),
                       std::string::npos);
         }},
        {"the addresses alone",
         [&] {
             // Area already matches, so only the changed HttpShouye needs writing.
             IniFile(updateIni).WriteString("Download", "Area", "棠陵地区");
             IniFile(updateIni).WriteString("Download", "HttpShouye", "http://old.example/");
             BlockWritesOf("sys/update.ini");
         },
         DownFileResult::Success,
         PromptIcon::Warning,
         {"无法保存地区网址", updateIni, "同名的文件夹占着这个位置", "登录将继续进行"},
         [&] {
             EXPECT_EQ(UpdateIni("HttpShouye"), agency.BaseUrl() + "/portal/tangling/index.html");
             EXPECT_EQ(UpdateIni("AreaCode"), "100,857");
         }},
        // No update starts from a run that could not keep its region: the
        // installed version logs in, and the one message is all that is told.
        {"the region of a run that offers an update",
         [&] {
             IniFile(updateIni).WriteString("Download", "Area", "岚江省");
             IniFile(updateIni).WriteString("Download", "HttpShouye", "http://old.example/");
             OfferNewerModule();
             InstallUpdater();
             BlockWritesOf("sys/update.ini");
         },
         DownFileResult::Success,
         PromptIcon::Warning,
         {"无法保存所选地区", updateIni, "使用已安装的版本登录"},
         [&] { EXPECT_EQ(Setting("SPOT", "DOWN_DATE"), "<none>"); }},
        // The new address is used for this run; the file keeps the old one.
        {"a changed server address",
         [&] {
             IniFile(settingIni).WriteString("BASIC", "HttpSvr", "http://old.example/x");
             BlockWritesOf("Sys/Setting.ini");
         },
         DownFileResult::Success,
         PromptIcon::Warning,
         {"无法保存服务器地址", settingIni, "同名的文件夹占着这个位置", "登录将继续进行",
          "新的服务器地址"},
         [&] {
             EXPECT_EQ(Setting("BASIC", "HttpSvr"), agency.EndpointUrl());
             EXPECT_NE(home.Read("Sys/Setting.ini").find("HttpSvr=http://old.example/x"),
                       std::string::npos);
         }},
        // A manifest past the INI bounds is as if none had come.
        {"a manifest of too many sections",
         [&] {
             std::string manifest;
             // Builds 1001 sections, M0 to M1000: one past the 1000 the message names.
             for (int i = 0; i <= 1000; ++i)
                 manifest += "[M" + std::to_string(i) + "]\r\nName=m" + std::to_string(i) +
                             "\r\nDate=2099-01-01\r\n";
             agency.OnPath("/pwmt/tangling/Update.ini", [manifest](const RecordedRequest&) {
                 Reply r;
                 r.Body = manifest;
                 return r;
             });
             InstallUpdater();
         },
         DownFileResult::Success,
         PromptIcon::Warning,
         {"无法检查更新", ProgramPath("tmp.ini").string(), "节的数目超过允许的上限（1000）",
          "使用已安装的版本登录"}},
        {"the update manifest",
         [&] {
             OfferNewerModule();
             InstallUpdater();
             BlockWritesOf("tmp.ini");
         },
         DownFileResult::Success,
         PromptIcon::Warning,
         {"无法保存更新清单", ProgramPath("tmp.ini").string(), "使用已安装的版本登录"}},
        {"a stale manifest that stays",
         [&] {
             OfferNewerModule();
             InstallUpdater();
             // tmp.ini itself is a folder, so the old manifest can be neither removed nor
             // replaced.
             std::filesystem::create_directories(home.File("tmp.ini/in-the-way"));
         },
         DownFileResult::Success,
         PromptIcon::Warning,
         {"无法保存更新清单", ProgramPath("tmp.ini").string(), "使用已安装的版本登录"}},
        {"the update date",
         [&] {
             OfferNewerModule();
             InstallUpdater();
             BlockWritesOf("Sys/Setting.ini");
         },
         DownFileResult::Success,
         PromptIcon::Warning,
         {"无法启动更新", settingIni, "同名的文件夹占着这个位置", "使用已安装的版本登录"}},
        {"no updater",
         [&] { OfferNewerModule(); },
         DownFileResult::Success,
         PromptIcon::Warning,
         {"没有更新程序", ProgramFolder().string(), "JsbUpdate", "使用已安装的版本登录"}},
    };
    // plain keeps the starting options, so cases that offer a newer module are undone after each
    // run.
    const agency::RegionServerOptions plain = options;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        // Counted first so only this run's prompt is checked.
        const size_t before = user.Prompts().size();
        timerStops = endProgram = 0;
        user.ExpectMessage(c.told.front());
        EXPECT_EQ(Run(), c.result);
        const auto prompts = user.Prompts();
        ASSERT_EQ(prompts.size(), before + 1);
        EXPECT_EQ(prompts.back().Caption, "系统提示");
        EXPECT_EQ(prompts.back().Icon, c.icon);
        for (const std::string& part : c.told)
            EXPECT_NE(prompts.back().Text.find(part), std::string::npos)
                << part << " in " << prompts.back().Text;
        // The updater never runs on a failed step, and a failed login stops
        // the progress bar first.
        EXPECT_EQ(endProgram, 0);
        EXPECT_FALSE(std::filesystem::exists(home.File("updater-started")));
        // Timer stops are counted only for a failed result; every case here expects success, so 0.
        EXPECT_EQ(timerStops, c.result == DownFileResult::Failed ? 1 : 0);
        if (c.after) c.after();
        // Left as it was for the next case: the folders out of the way, no
        // updater, no newer module.
        for (const char* f : {"sys/update.ini", "netupdate.ini", "Sys/Setting.ini", "tmp.ini"}) {
            std::filesystem::path beside = ProgramPath(f);
            beside += ".tmp";
            std::filesystem::remove_all(beside);
        }
        std::filesystem::remove_all(home.File("tmp.ini"));
        std::filesystem::remove(home.File("JsbUpdate"));
        // Drops values IniFile holds in memory, so the next case and its checks read what is on
        // disk.
        IniFile::ForgetHeldValues();
        options = plain;
        agency::InstallRegionServer(agency, options);
        // The address is written back so the next case starts from the one an earlier login left.
        IniFile(settingIni).WriteString("BASIC", "HttpSvr", agency.EndpointUrl());
    }
    // The new address is not lost where it could be written; the date is
    // not written without an updater to read it.
    EXPECT_EQ(Setting("SPOT", "DOWN_DATE"), "<none>");
}

TEST_F(RegionLogin, AFullDiskIsToldOnceForTheFolderAndTheLoginGoesOn) {
    // Every write past the first byte fails (EFBIG), as on a full disk: one
    // cause, told once, naming the folder (the log cannot take a line either).
    {
        // Files may not grow past one byte until the end of this block, when writes work again.
        ScopedFileSizeLimit full(1);
        user.ExpectMessage("无法写入文件夹");
        EXPECT_EQ(Run(), DownFileResult::Success);
    }
    const auto prompts = user.Prompts();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].Icon, PromptIcon::Warning);
    for (const std::string& part :
         {"无法写入文件夹 " + ProgramFolder().string() + "（磁盘空间不足）",
          std::string("登录将继续进行"), std::string("已安装的版本")})
        EXPECT_NE(prompts[0].Text.find(part), std::string::npos)
            << part << " in " << prompts[0].Text;
    EXPECT_EQ(timerStops, 0);
    // The fetched values are used for this run, not written.
    EXPECT_EQ(Setting("BASIC", "HttpSvr"), agency.EndpointUrl());
    EXPECT_EQ(UpdateIni("Area"), "棠陵地区");
    // Setting returned the new address, but the file on disk lacks it, so it was held for this run
    // only.
    EXPECT_EQ(home.Read("Sys/Setting.ini").find(agency.EndpointUrl()), std::string::npos);
    EXPECT_EQ(home.Read("sys/update.ini").find("Area="), std::string::npos);
    // Nothing half-written stays behind.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();

    // With room again the login writes them.
    EXPECT_EQ(Run(), DownFileResult::Success);
    // With held values dropped, the reads below come from disk and show the second run wrote them.
    IniFile::ForgetHeldValues();
    EXPECT_EQ(Setting("BASIC", "HttpSvr"), agency.EndpointUrl());
    EXPECT_EQ(UpdateIni("Area"), "棠陵地区");
}

// HasNewVersion gives 1 when any manifest section's Date is later than the history.ini date of its
// Name, with dots made _. A missing history entry counts as 2000-01-01, a blank Name reads as
// null, and no manifest gives 0. [A] and [a] name one section, so both reads give Name=a and
// Date=1999, older than 2000-01-01, giving 0.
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
        // A repeated section name reads the first section of that name.
        {"[A]\r\nName=a\r\nDate=1999\r\n[a]\r\nName=b\r\nDate=2030\r\n", "", 0},
    };
    for (const auto& c : cases) {
        // Removed first so a case without a manifest really has none.
        std::filesystem::remove(home.File("tmp.ini"));
        if (c.manifest) home.Write("tmp.ini", c.manifest);
        home.Write("history.ini", c.history);
        EXPECT_EQ(HasNewVersion(), c.expected) << (c.manifest ? c.manifest : "(no manifest)");
    }
}
