/*
 * Gives each window test a fresh program folder whose update.ini points its download address at
 * the fake agency and whose settings name a PKCS#11 module, plus a region server installed on that
 * agency and the shared HTTP module. TearDown undoes this, deleting the login and main windows
 * before the HTTP module goes.
 */
#pragma once
// A program folder, a fake region server and agency, the scripted user and a
// terminate request that is recorded instead of ending the test.
#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <filesystem>

#include "agency/RegionServer.h"
#include "foundation/IniFile.h"
#include "foundation/UnitHttpClient.h"
#include "shell/AppControl.h"
#include "shell/MainUnitPWMT.h"
#include "shell/ProxyState.h"
#include "shell/Unit_PWMTLogin.h"
#include "support/FakeAgency.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"
#include "support/qt/ModalHelpers.h"

namespace pwmt::test {

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // A terminate request only raises the terminated count, so code that would end the program
        // can be checked while the run goes on.
        SetTerminateHandlerForTesting([this] { ++terminated; });
        options.AgencyBase = agency.BaseUrl();
        agency::InstallRegionServer(agency, options);
        home.Write("sys/update.ini", "[Download]\r\nURL=" + agency.BaseUrl() + "\r\nURL1=\r\n");
        home.WriteSettings("");
        // The p11-kit proxy stands for the certificate client.
        IniFile(home.File("Sys/Setting.ini"))
            .WriteString("KEY", "Pkcs11Module", "/usr/lib/x86_64-linux-gnu/p11-kit-proxy.so");
        SetProxyState({});
        CreateDMHttp();
    }
    void TearDown() override {
        delete Form_PWMTLogin.data();
        delete Form_MainPWMT.data();
        DestroyDMHttp();
        SetTerminateHandlerForTesting({});
        // Values IniFile holds from this test must not carry over into the next test's fresh
        // folder.
        IniFile::ForgetHeldValues();
        QApplication::processEvents();
    }
    std::string UpdateIni(const std::string& key) {
        return IniFile(home.File("sys/update.ini")).ReadString("Download", key, "<none>");
    }
    std::string Setting(const std::string& section, const std::string& key) {
        return IniFile(home.File("Sys/Setting.ini")).ReadString(section, key, "<none>");
    }

    TempProgramFolder home;
    FakeAgency agency;
    agency::RegionServerOptions options;
    ScriptedPrompter user;
    std::atomic<int> terminated{0};
};

}  // namespace pwmt::test
