// The browser tabs go through the request layer's proxy: the browsers' proxy
// (the application proxy once the engine is loaded, see the browser smoke
// test) is the Internet settings' proxy from start-up on, and follows the
// region login's proxy box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>

#include "app/StartUp.h"
#include "app/StartUpFolder.h"
#include "foundation/IniFile.h"
#include "foundation/Registry.h"
#include "foundation/UnitHttpClient.h"
#include "shell/ProxyState.h"
#include "shell/Unit_PWMTLogin.h"
#include "support/FakeAgency.h"
#include "support/TempProgramFolder.h"

using namespace pwmt;

namespace {

BrowserProxy ApplicationProxy() { return CurrentBrowserProxy(); }

}  // namespace

TEST(BrowserProxy, MapsTheRequestLayersProxy) {
    ProxySettings none;
    none.Port = 8080;  // a port without a host is no proxy
    EXPECT_EQ(BrowserProxyFor(none), BrowserProxy{});

    ProxySettings plain;
    plain.Host = "10.0.0.5";
    plain.Port = 3128;
    plain.UserName = "left";  // not used without basic authentication
    EXPECT_EQ(BrowserProxyFor(plain), (BrowserProxy{"10.0.0.5", 3128, "", ""}));

    ProxySettings withUser = plain;
    withUser.BasicAuthentication = true;
    withUser.UserName = "clerk";
    withUser.Password = "secret";
    EXPECT_EQ(BrowserProxyFor(withUser), (BrowserProxy{"10.0.0.5", 3128, "clerk", "secret"}));
}

TEST(BrowserProxy, TheApplicationProxyFollowsTheInternetSettings) {
    test::TempProgramFolder home;
    test::FakeAgency agency;
    test::PrepareStartUpFolder(home, agency);
    {
        Registry reg;
        ASSERT_TRUE(
            reg.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", true));
        reg.WriteInteger("ProxyEnable", 1);
        reg.WriteString("ProxyServer", "10.1.2.3:3128");
        reg.WriteString("ProxyUsrID", "");
    }

    BrowserProxy atStart, boxOff, boxOn;
    ProxySettings requestLayerAtStart;
    StartUpHooks hooks;
    hooks.LoginShown = [&] {
        atStart = ApplicationProxy();
        requestLayerAtStart = DMHttp().Proxy();
        TForm_PWMTLogin* login = Form_PWMTLogin;
        // The user unticks the proxy box, types another proxy and ticks it again.
        EXPECT_TRUE(login->CheckBox1()->isChecked());
        login->CheckBox1()->click();
        boxOff = ApplicationProxy();
        login->edtIp()->setText("10.9.8.7");
        login->edtPort()->setText("8080");
        login->edtUser()->setText("clerk");
        login->CheckBox1()->click();
        boxOn = ApplicationProxy();
        login->reject();
    };
    char arg0[] = "pwmt";
    char* argv[] = {arg0, nullptr};
    int argc = 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    EXPECT_EQ(RunProgram(argc, argv, hooks), 0);

    EXPECT_EQ(atStart, (BrowserProxy{"10.1.2.3", 3128, "", ""}));
    EXPECT_EQ(atStart.Host, requestLayerAtStart.Host);
    EXPECT_EQ(atStart.Port, requestLayerAtStart.Port);
    EXPECT_EQ(boxOff, BrowserProxy{});
    EXPECT_EQ(boxOn.Host, "10.9.8.7");
    EXPECT_EQ(boxOn.Port, 8080);
    EXPECT_EQ(boxOn.UserName, "clerk");
}
