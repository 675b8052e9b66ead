/*
 * Gives each login test a main window wired to the fake agency. SetUp points the settings at the
 * agency's endpoint and writes a region configuration plus an Area line into sys/update.ini, then
 * calls Reset. A test may call Reset again to start a case afresh: it frees the old window and the
 * data dictionary, forgets recorded requests and registers the login replies again. LoginReply
 * builds the XML answer of a login, and Actions lists the recorded action names in order, for
 * comparison with kFollowUps.
 */
#pragma once
// A main window after the region login (region "1"), not yet shown, with a
// scripted signing control and the local agency's login actions.
#include <QPushButton>
#include <QToolButton>

#include "agency/LoginActions.h"
#include "foundation/UnitUtilBasicData.h"
#include "shell/ShellDoubles.h"
#include "shell/ShellFixture.h"

namespace pwmt::test {

class LoginFixture : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        home.WriteSettings(agency.EndpointUrl());
        home.Write("sys/update.ini",
                   agency::RegionConfiguration("tangling", options) + "Area=棠陵地区\r\n");
        Reset();
    }
    // A fresh main window and agency answers (for tables of cases).
    void Reset() {
        // Frees the window of an earlier Reset so no case sees another's state.
        delete Form_MainPWMT.data();
        TUtilBasicData::FreeDataDictionary();
        agency.ClearRequests();
        agency::InstallLoginActions(agency, options);
        agency.OnAction("LOGIN_BY_CA_KEY", LoginReply("SUCCESS", "100200300", "棠陵测试单位"));
        main = new TForm_MainPWMT();
        Form_MainPWMT = main;
        // The window owns the control; key keeps only a pointer to it, valid until the next Reset
        // frees the window.
        auto control = std::make_unique<ScriptedSigningControl>();
        key = control.get();
        main->SBQoRNEnAndSign1 = std::move(control);
        main->Login().RegionCode = "1";
        CurrentBusiness.clear();
    }
    void TearDown() override {
        TUtilBasicData::FreeDataDictionary();
        CurrentBusiness.clear();
        ShellFixture::TearDown();
    }
    static Reply LoginReply(const std::string& result, const std::string& unitNo,
                            const std::string& unitName, const std::string& msgCode = "",
                            const std::string& msgText = "") {
        return XmlReply({{"RESULT_INFO", {{"RESULT_INFO", result}}},
                         {"UNIT_NO", {{"UNIT_NO", unitNo}}},
                         {"UNIT_NAME", {{"UNIT_NAME", unitName}}},
                         {"MSG_CODE", {{"MSG_CODE", msgCode}}},
                         {"MSG_TEXT", {{"MSG_TEXT", msgText}}}});
    }
    std::vector<std::string> Actions() const {
        std::vector<std::string> out;
        // Requests without an action name are left out; order and repeats are kept.
        for (const auto& r : agency.Requests())
            if (!r.Action.empty()) out.push_back(r.Action);
        return out;
    }
    bool Visible(const char* caption) const { return !main->NavigationItem(caption)->isHidden(); }

    TForm_MainPWMT* main = nullptr;
    ScriptedSigningControl* key = nullptr;
};

// Eight action names in order, GET_PROPERTIES_VALUE three times; compared against Actions(), which
// keeps repeats and order.
inline const std::vector<std::string> kFollowUps = {
    "GET_SYSTEN_DATE",      "QUERY_AB5B_FOR_GSSY", "QUERY_ONLY_FOR_GSSY",  "QUERY_JFJS_FOR_GSSY",
    "GET_PROPERTIES_VALUE", "GET_EDC_DQ",          "GET_PROPERTIES_VALUE", "GET_PROPERTIES_VALUE"};

}  // namespace pwmt::test
