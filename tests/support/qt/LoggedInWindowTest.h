#pragma once
// The fixture of every business-window test: its own program folder
// pointing at the fake agency (with the local agency's actions, replaceable
// per test), the dictionary, a logged-in main window (not shown) for unit
// 100200300 on 2026-03-05 with both insurances and bounds 1800..9000, the
// scripted user and a scripted key per signing control (a test may put a
// SoftHSM2 token in instead, see SoftHsmToken).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "agency/AgencyRegistry.h"
#include "business/WindowSigning.h"
#include "foundation/IniFile.h"
#include "foundation/UnitHttpClient.h"
#include "foundation/UnitUtilBasicData.h"
#include "foundation/UnitUtilHttp.h"
#include "shell/LoginState.h"
#include "shell/MainUnitPWMT.h"
#include "shell/ProxyState.h"
#include "shell/ShellDoubles.h"
#include "shell/SoftHsmToken.h"
#include "shell/Unit_Progress.h"
#include "shell/WaitWindow.h"
#include "support/DictionaryTexts.h"
#include "support/FakeAgency.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"
#include "support/qt/MainWindowTestAccess.h"
#include "support/qt/ModalHelpers.h"

namespace pwmt::test {

// The user, scripted, who also notes every message box in the key's call
// list, so the order of messages and key calls can be checked.
class NotingPrompter : public ScriptedPrompter {
public:
    std::vector<std::string>* Notes = nullptr;
    void Message(PromptIcon icon, const std::string& caption, const std::string& text) override {
        if (Notes) Notes->push_back("message:" + text);
        ScriptedPrompter::Message(icon, caption, text);
    }
};

inline constexpr char kUnit[] = "100200300";

class LoggedInWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        home.WriteSettings(agency.EndpointUrl());
        // One Sys folder, whatever the letter case its users ask for.
        home.Write("Sys/update.ini", "[Download]\r\nExcelURL=" + agency.BaseUrl() +
                                         "/sbsb/\r\nInfoURL=" + agency.BaseUrl() + "/info/\r\n");
        SetProxyState({});
        CreateDMHttp();
        options.AgencyBase = agency.BaseUrl();
        agency::InstallAll(agency, options);
        LoadDictionary();
        main = new TForm_MainPWMT();
        Form_MainPWMT = main;
        TLoginState& login = main->Login();
        login.UnitNo = kUnit;
        login.UnitName = "棠陵测试单位";
        login.ServerDateTime = QDateTime(QDate(2026, 3, 5), QTime(10, 0));
        login.HasInjuryInsurance = true;
        login.HasMaternityInsurance = true;
        login.InjuryBaseMin = login.MaternityBaseMin = 1800;
        login.InjuryBaseMax = login.MaternityBaseMax = 9000;
        login.HaveSelected = true;
        if (!Form_Progress) Form_Progress = new TForm_Progress();
        // Requests wait in a worker, as in the program.
        InstallWaitWindow();
        SetSigningControlFactory([this] {
            auto control = std::make_unique<ScriptedSigningControl>();
            keys.push_back(control.get());
            if (scriptKey) scriptKey(*control);
            return control;
        });
        user.Notes = &keyCalls;
    }
    void TearDown() override {
        RemoveWaitWindow();
        SetSigningControlFactory({});
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != Form_Progress.data() && w != main) w->deleteLater();
        delete Form_MainPWMT.data();
        TUtilBasicData::FreeDataDictionary();
        DestroyDMHttp();
        QApplication::processEvents();
    }
    // Child windows show only inside a shown frame.
    void ShowMainWindow() {
        MainWindowTestAccess::SkipFirstShow(*main);
        main->show();
    }
    TLoginState& Login() { return main->Login(); }
    // Closes the windows of these (those still open) and lets them go.
    static void CloseWindows(std::initializer_list<QWidget*> windows) {
        for (QWidget* w : windows)
            if (w) w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The signing controls made from here on sign with the SoftHSM2 token
    // (its PIN answered) instead of the scripted key.
    void UseSoftHsmKey(const SoftHsmToken& token) {
        IniFile(home.File("Sys/Setting.ini")).WriteString("KEY", "Pkcs11Module", kSoftHsmModule);
        const std::string pin = token.Settings().UserPin;
        SetSigningControlFactory([pin] {
            return CreatePkcs11SigningControl(
                [pin](const std::string&) { return std::optional<std::string>(pin); });
        });
    }
    // The local agency's own dictionary instead of the stand-in below, for
    // tests that meet the agency's codes.
    void UseAgencyDictionary() {
        const auto reply = SendLogged("LoggedInWindowTest", "GET_SYSTEM_STATUS", {}, rtNested);
        TUtilBasicData::FreeDataDictionary();
        TUtilBasicData::LoadDataDictionary(*reply);
    }
    // BAEAF1 holds the flag texts the entry windows show.
    static void LoadDictionary() {
        LoadDictionaryTexts(
            {{"BAEAF1", "1", "参保缴费"}, {"BAEAF1", "2", "暂停缴费"}, {"BAEAF1", "0", "未参保"}},
            {"AAC004", "AAC005", "AAC011", "AAC012", "BAEAF7", "AAC013", "AAC014",
             "AAC015", "AAC020", "AAC009", "AAC017", "AAC008", "AAB033", "BIAA05",
             "BAEAI3", "AAE161", "AIC161", "BAEAN0", "AAE116", "AAE143"});
    }
    std::vector<RecordedRequest> RequestsOf(const std::string& action) const {
        std::vector<RecordedRequest> out;
        for (const auto& r : agency.Requests())
            if (r.Action == action) out.push_back(r);
        return out;
    }

    TempProgramFolder home;
    FakeAgency agency;
    agency::RegionServerOptions options;
    NotingPrompter user;
    TForm_MainPWMT* main = nullptr;
    std::vector<ScriptedSigningControl*> keys;
    std::vector<std::string> keyCalls;  // messages only; key calls are in each control
    std::function<void(ScriptedSigningControl&)> scriptKey;
};

// The number of records in a request body: the times a field occurs.
inline int Occurrences(const std::string& body, const std::string& what) {
    int n = 0;
    for (size_t at = body.find(what); at != std::string::npos; at = body.find(what, at + 1)) ++n;
    return n;
}

// A widget of a window by its object name; fails the test when there is none.
template <class W>
W* Child(const QObject* window, const char* name) {
    W* w = window->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << "no " << name;
    return w;
}

}  // namespace pwmt::test
