/*
 * Drives the region login window against the fake agency. Each test gets a fresh main window and a
 * login window parented to it, both put in the shell's globals. Login presses the login button and
 * waits up to ten seconds for the window to stop running its work. Tests then check the dialog
 * result, the main window's login state and status panels, settings files, the registry's proxy
 * keys and the prompts the user was shown. Prompts are announced in advance with
 * user.ExpectMessage and read back through user.Prompts.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <filesystem>
#include <functional>

#include "foundation/ProgramFolder.h"
#include "foundation/Registry.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilIni.h"
#include "shell/AppControl.h"
#include "shell/HelpFile.h"
#include "shell/LayoutChecks.h"
#include "shell/ShellDoubles.h"
#include "shell/ShellFixture.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {
class LoginWindow : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        Form_MainPWMT = new TForm_MainPWMT();
        window = new TForm_PWMTLogin(Form_MainPWMT);
        Form_PWMTLogin = window;
    }
    void Login() {
        window->btnLogin()->click();
        // Tests that need the dialog's result wait for it again after this.
        ASSERT_TRUE(waitUntil([&] { return !window->Running(); }, 10000));
    }
    TForm_PWMTLogin* window = nullptr;
};
}  // namespace

TEST_F(LoginWindow, ListsNineRegionsAndPreselectsTheLastArea) {
    ASSERT_EQ(window->cbbLoginArea()->count(), 9);
    EXPECT_EQ(window->cbbLoginArea()->itemText(0), "岚江省");
    EXPECT_EQ(window->cbbLoginArea()->itemText(8), "沙白地区");
    // Set before show, because the area to preselect is taken from the main window's AreaName when
    // the window is shown.
    Form_MainPWMT->Login().AreaName = "汀湾地区";
    window->show();
    EXPECT_EQ(window->cbbLoginArea()->currentText(), "汀湾地区");
    EXPECT_FALSE(window->GroupBox1()->isVisible());
    EXPECT_EQ(window->BitBtn2()->text(), "代理设置↓");
    window->BitBtn2Click();
    EXPECT_TRUE(window->GroupBox1()->isVisible());
    EXPECT_EQ(window->BitBtn2()->text(), "代理设置↑");
    // Taller with the proxy group open; with it hidden the window is 270 high.
    EXPECT_EQ(window->height(), 388);
}

TEST_F(LoginWindow, NoRegionIsRefused) {
    window->show();
    // Index -1 leaves no area chosen, the case the login must refuse.
    window->cbbLoginArea()->setCurrentIndex(-1);
    user.ExpectMessage("所在地区不能为空");
    Login();
    EXPECT_NE(window->result(), mrYes);
    EXPECT_TRUE(window->btnLogin()->isEnabled());
    // The refusal comes before any request reaches the agency.
    EXPECT_TRUE(agency.Requests().empty());
}

TEST_F(LoginWindow, SuccessClosesWithYesAndFillsTheMainWindow) {
    window->show();
    // Stale unit values, which a successful region login is expected to clear.
    Form_MainPWMT->Login().UnitNo = "1000001";
    Form_MainPWMT->Login().UnitName = "old";
    window->cbbLoginArea()->setCurrentText("棠陵地区");
    Login();
    ASSERT_TRUE(waitUntil([&] { return window->result() == mrYes; }));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(Form_MainPWMT->Login().RegionCode, "1");
    EXPECT_EQ(Form_MainPWMT->Login().UnitNo, "");
    EXPECT_EQ(Form_MainPWMT->Login().UnitName, "");
    // Panel 9 shows the chosen area, and panel 3 is blanked to a single space.
    EXPECT_EQ(Form_MainPWMT->StatusPanel(9)->text(), "棠陵地区");
    EXPECT_EQ(Form_MainPWMT->StatusPanel(3)->text(), " ");
    EXPECT_EQ(GetProxyState().ProxyOn, "0");
    EXPECT_EQ(Setting("BASIC", "HttpSvr"), agency.EndpointUrl());
}

// A program folder where nothing can be written: each file is told once,
// the login ends with Yes, and the rest of the run uses what the region
// server gave. A folder stands where each file's replacement is written
// (read-only modes do not stop root); the folders are read-only as well.
TEST_F(LoginWindow, AReadOnlyProgramFolderLogsInWithTheFetchedAddresses) {
    // Kept to show later that the settings file was not rewritten.
    const std::string settingBefore = home.Read("Sys/Setting.ini");
    const char* const files[] = {"sys/update.ini", "tmp.ini", "Sys/Setting.ini"};
    for (const char* f : files) {
        std::filesystem::path beside = ProgramPath(f);
        // For example, tmp.ini gets a folder named tmp.ini.tmp beside it.
        beside += ".tmp";
        std::filesystem::create_directories(beside / "in-the-way");
    }
    namespace fs = std::filesystem;
    // Both spellings are listed because the files use sys and Sys, which are different folders on
    // a case-sensitive file system.
    const std::vector<fs::path> folders = {home.Path(), ProgramPath("Sys"), ProgramPath("sys")};
    for (const fs::path& folder : folders)
        fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write,
                        fs::perm_options::remove);
    window->show();
    window->cbbLoginArea()->setCurrentText("棠陵地区");
    // Expected in the order of files (area, update list, server address); the loop below pairs
    // prompt i with files[i].
    user.ExpectMessage("无法保存所选地区");
    user.ExpectMessage("无法保存更新清单");
    user.ExpectMessage("无法保存服务器地址");
    Login();
    // Write access is given back before any assertion, so a failed ASSERT cannot leave the folders
    // locked for teardown.
    for (const fs::path& folder : folders)
        fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    ASSERT_TRUE(waitUntil([&] { return window->result() == mrYes; }));
    const auto prompts = user.Prompts();
    ASSERT_EQ(prompts.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(files[i]);
        EXPECT_EQ(prompts[i].Icon, PromptIcon::Warning);
        EXPECT_NE(prompts[i].Text.find(ProgramPath(files[i]).string()), std::string::npos)
            << prompts[i].Text;
        EXPECT_NE(prompts[i].Text.find("登录将继续进行"), std::string::npos) << prompts[i].Text;
    }
    EXPECT_EQ(Form_MainPWMT->Login().RegionCode, "1");
    EXPECT_EQ(home.Read("Sys/Setting.ini"), settingBefore);
    // Nothing was written: Setting.ini is as before and no netupdate.ini was created.
    EXPECT_FALSE(fs::exists(home.File("netupdate.ini")));

    // The fetched addresses serve the rest of the run: requests go to the
    // new server, the portal pages to the new addresses.
    EXPECT_EQ(TInfoSystem::Instance().GetServerUrl(0), agency.EndpointUrl());
    // A new action sent through TUtilHttp lands at the agency, the server the login fetched.
    agency.OnAction("READ_ONLY_PING", XmlReply({{"RESULT_INFO", {{"RESULT_INFO", "SUCCESS"}}}}));
    TUtilHttp::SendAndParse("READ_ONLY_PING", {}, rtPlain);
    EXPECT_EQ(agency.Requests().back().Action, "READ_ONLY_PING");
    EXPECT_EQ(UpdateIni("HttpShouye"), agency.BaseUrl() + "/portal/tangling/index.html");
    EXPECT_EQ(UpdateIni("Area"), "棠陵地区");
    // The file on disk has no HttpShouye, so the value read above is held in memory.
    EXPECT_EQ(home.Read("sys/update.ini").find("HttpShouye"), std::string::npos);
}

TEST_F(LoginWindow, ProxyFieldsComeFromTheInternetSettings) {
    struct Case {
        const char* server;
        const char* ip;
        const char* port;
    } cases[] = {{"proxy.lan:8080", "proxy.lan", "8080"}, {"nocolon", "", "nocolon"}};
    for (const auto& c : cases) {
        window->hide();  // hiding saves the fields, so it comes before the new values
        Registry reg;
        ASSERT_TRUE(
            reg.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", true));
        // An enabled proxy with credentials, written before each show, which reads them.
        reg.WriteInteger("ProxyEnable", 1);
        reg.WriteString("ProxyServer", c.server);
        reg.WriteString("ProxyUsrID", "clerk");
        reg.WriteString("ProxyUsrPwd", "pw");
        window->show();
        EXPECT_EQ(window->edtIp()->text(), c.ip);
        EXPECT_EQ(window->edtPort()->text(), c.port);
        EXPECT_EQ(window->edtUser()->text(), "clerk");
        EXPECT_EQ(window->edtPassword()->text(), "pw");
        EXPECT_TRUE(window->CheckBox1()->isChecked());
        EXPECT_TRUE(window->edtIp()->isEnabled());
    }
}

TEST_F(LoginWindow, MissingProxyEnableLeavesTheBoxUnticked) {
    Registry reg;
    ASSERT_TRUE(
        reg.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", true));
    reg.WriteString("ProxyServer", "proxy.lan:8080");
    window->show();
    // Without ProxyEnable the box stays unticked, and the address is neither filled from
    // ProxyServer nor editable.
    EXPECT_FALSE(window->CheckBox1()->isChecked());
    EXPECT_EQ(window->edtIp()->text(), "");
    EXPECT_FALSE(window->edtIp()->isEnabled());
}

TEST_F(LoginWindow, TickedProxyIsUsedByTheDownloadsAndSaved) {
    FakeAgency proxy;  // plays the proxy: receives the absolute addresses
    // Captured by value in each handler, so the replies outlive this loop.
    agency::RegionServerOptions o;
    o.AgencyBase = agency.BaseUrl();
    for (const char* suffix : {"/netupdate.html", "/Update.ini"}) {
        const std::string path = agency.BaseUrl() + "/pwmt/tangling" + suffix;
        // The proxy receives the absolute agency URLs: Update.ini answers with the update
        // manifest, netupdate.html with the region configuration.
        proxy.OnPath(path, [o, suffix](const RecordedRequest&) {
            Reply r;
            r.Body = std::string(suffix) == "/Update.ini"
                         ? agency::UpdateManifest(o)
                         : agency::RegionConfiguration("tangling", o);
            return r;
        });
    }
    window->show();
    window->cbbLoginArea()->setCurrentText("棠陵地区");
    window->CheckBox1()->setChecked(true);
    // Run by hand after ticking, as a user's click would run it, so the proxy fields become
    // editable.
    window->CheckBox1Click();
    // Surrounding spaces; the saved host name below has none.
    window->edtIp()->setText(" 127.0.0.1 ");
    window->edtPort()->setText(QString::number(proxy.Port()));
    window->edtUser()->setText("clerk");
    window->edtPassword()->setText("secret");
    Login();
    ASSERT_TRUE(waitUntil([&] { return window->result() == mrYes; }));
    // Both downloads went through the proxy, and none went straight to the agency.
    EXPECT_TRUE(agency.Requests().empty());
    ASSERT_EQ(proxy.Requests().size(), 2u);
    EXPECT_EQ(proxy.Requests()[0].Header("proxy-authorization"), "Basic Y2xlcms6c2VjcmV0");
    ProxyState state = GetProxyState();
    EXPECT_EQ(state.ProxyOn, "1");
    EXPECT_EQ(state.ProxyHostName, "127.0.0.1");
    // The HTTP module uses the same host and port.
    EXPECT_EQ(DMHttp().Proxy().Host, "127.0.0.1");
    EXPECT_EQ(DMHttp().Proxy().Port, proxy.Port());

    window->hide();  // saves the proxy
    Registry reg;
    ASSERT_TRUE(
        reg.OpenKeyReadOnly("\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"));
    EXPECT_EQ(reg.ReadInteger("ProxyEnable"), 1);
    EXPECT_EQ(reg.ReadString("ProxyServer"), "127.0.0.1:" + std::to_string(proxy.Port()));
    // The password reads back through Registry, yet it does not appear as plain text in the
    // registry's store file.
    EXPECT_EQ(reg.ReadString("ProxyUsrPwd"), "secret");
    EXPECT_EQ(ReadFileBytes(Registry::StoreFile()).find("secret"), std::string::npos);
}

TEST_F(LoginWindow, TheLinkAndTelephoneAreShownWhole) {
    window->show();
    ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
    auto* link = window->findChild<QLabel*>("Label11");
    auto* phone = window->findChild<QLabel*>("Label12");
    ASSERT_NE(link, nullptr);
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(link->text().toStdString(), KeyIssuerWebAddress());
    EXPECT_EQ(phone->text().toStdString(), KeyIssuerTelephone());
    // Size with the proxy group hidden.
    EXPECT_EQ(window->width(), 400);
    EXPECT_EQ(window->height(), 270);
    {
        SCOPED_TRACE("proxy group hidden");
        ExpectNothingClipped(window);
    }
    window->BitBtn2Click();
    {
        SCOPED_TRACE("proxy group shown");
        ExpectNothingClipped(window);
    }
    // A second click hides the group again, back to the starting state.
    window->BitBtn2Click();
}

// 用户帮助 of the region login and 帮助 / 帮助 of the main window open the
// help file of the program folder, or say that it is not installed.
TEST_F(LoginWindow, BothHelpEntriesOpenTheHelpFileOrSayItIsMissing) {
    // Records the files the desktop is asked to open; Starts decides whether opening succeeds.
    DesktopCatcher desktop;
    auto* userHelp = window->findChild<QLabel*>("Label10");
    auto* menuHelp = Form_MainPWMT->findChild<QAction*>("N_Help");
    ASSERT_NE(userHelp, nullptr);
    ASSERT_NE(menuHelp, nullptr);
    EXPECT_EQ(userHelp->text(), "用户帮助");
    const std::vector<std::pair<const char*, std::function<void()>>> entries = {
        {"用户帮助",
         [&] {
             // A release inside the label is what opens help; no press is sent.
             QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2),
                                 Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
             QApplication::sendEvent(userHelp, &release);
         }},
        {"帮助 / 帮助", [&] { menuHelp->trigger(); }},
    };
    for (const auto& [name, press] : entries) {
        SCOPED_TRACE(name);
        // Each entry starts without the help file, so the missing message comes first.
        std::filesystem::remove(home.File("help.chm"));
        user.ExpectMessage(kHelpFileMissing);
        press();
        EXPECT_TRUE(desktop.Files.empty());
        ASSERT_FALSE(user.Prompts().empty());
        EXPECT_EQ(user.Prompts().back().Text, kHelpFileMissing);
        const size_t shown = user.Prompts().size();

        home.Write("help.chm", "ITSF");
        press();
        // With the file present, no prompt is added and the desktop gets the file's full path.
        EXPECT_EQ(user.Prompts().size(), shown);
        ASSERT_EQ(desktop.Files.size(), 1u);
        EXPECT_EQ(desktop.Files[0], home.File("help.chm").string());
        desktop.Files.clear();

        // Nothing on the desktop opens it: the clerk learns where it is.
        desktop.Starts = false;
        // The expected text is kNoFileApplication followed by the file's full path.
        user.ExpectMessage(std::string(kNoFileApplication) + home.File("help.chm").string());
        press();
        EXPECT_EQ(user.Prompts().size(), shown + 1);
        // Restored so the next entry starts with a desktop that opens files.
        desktop.Starts = true;
        desktop.Files.clear();
    }
}
