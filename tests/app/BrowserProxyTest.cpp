// The browser tabs go through the request layer's proxy: the application
// proxy (which QtWebEngine follows) is the Internet settings' proxy from
// start-up on, and follows the region login's proxy box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QNetworkProxy>

#include "FakeAgency.h"
#include "IniFile.h"
#include "ProxyState.h"
#include "Registry.h"
#include "StartUp.h"
#include "TempProgramFolder.h"
#include "UnitHttpClient.h"
#include "Unit_PWMTLogin.h"

using namespace pwmt;

namespace {

struct Seen {
    QNetworkProxy::ProxyType type = QNetworkProxy::DefaultProxy;
    std::string host, user;
    int port = -1;
};

Seen ApplicationProxy() {
    const QNetworkProxy p = QNetworkProxy::applicationProxy();
    return {p.type(), p.hostName().toStdString(), p.user().toStdString(), p.port()};
}

}  // namespace

TEST(BrowserProxy, MapsTheRequestLayersProxy) {
    ProxySettings none;
    EXPECT_EQ(BrowserProxyFor(none).type(), QNetworkProxy::NoProxy);

    ProxySettings plain;
    plain.Host = "10.0.0.5";
    plain.Port = 3128;
    const QNetworkProxy p = BrowserProxyFor(plain);
    EXPECT_EQ(p.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(p.hostName(), "10.0.0.5");
    EXPECT_EQ(p.port(), 3128);
    EXPECT_TRUE(p.user().isEmpty());

    ProxySettings withUser = plain;
    withUser.BasicAuthentication = true;
    withUser.UserName = "clerk";
    withUser.Password = "secret";
    const QNetworkProxy q = BrowserProxyFor(withUser);
    EXPECT_EQ(q.user(), "clerk");
    EXPECT_EQ(q.password(), "secret");
}

TEST(BrowserProxy, TheApplicationProxyFollowsTheInternetSettings) {
    test::TempProgramFolder home;
    test::FakeAgency agency;
    home.Write("sys/update.ini", "[Download]\r\nURL=" + agency.BaseUrl() + "\r\n");
    home.WriteSettings("");
    IniFile(home.File("Sys/Setting.ini")).WriteString("KEY", "Pkcs11Module", "/usr/lib/x86_64-linux-gnu/p11-kit-proxy.so");
    {
        Registry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", true));
        reg.WriteInteger("ProxyEnable", 1);
        reg.WriteString("ProxyServer", "10.1.2.3:3128");
        reg.WriteString("ProxyUsrID", "");
    }

    Seen atStart, requestLayerAtStart, boxOff, boxOn;
    StartUpHooks hooks;
    hooks.LoginShown = [&] {
        atStart = ApplicationProxy();
        const ProxySettings r = DMHttp().Proxy();
        requestLayerAtStart = {QNetworkProxy::HttpProxy, r.Host, r.UserName, r.Port};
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

    EXPECT_EQ(atStart.type, QNetworkProxy::HttpProxy);
    EXPECT_EQ(atStart.host, "10.1.2.3");
    EXPECT_EQ(atStart.port, 3128);
    EXPECT_EQ(atStart.host, requestLayerAtStart.host);
    EXPECT_EQ(atStart.port, requestLayerAtStart.port);

    EXPECT_EQ(boxOff.type, QNetworkProxy::NoProxy);

    EXPECT_EQ(boxOn.type, QNetworkProxy::HttpProxy);
    EXPECT_EQ(boxOn.host, "10.9.8.7");
    EXPECT_EQ(boxOn.port, 8080);
    EXPECT_EQ(boxOn.user, "clerk");
}
