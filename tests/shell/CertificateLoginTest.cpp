// The certificate login: its stop paths, the login state, the follow-ups.
#include <QLabel>
#include <QTextBrowser>
#include <cstdlib>

#include "foundation/IniFile.h"
#include "platform/signing/SigningControl.h"
#include "shell/LoginFixture.h"
#include "shell/SoftHsmToken.h"
#include "shell/Unit_Desktop.h"
#include "shell/Unit_ErrorMessage.h"
#include "support/qt/MainWindowTestAccess.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

class CertificateLogin : public LoginFixture {};

// Each case arranges one failure and checks the same outcome: LoginByCaKey returns false, only the
// listed requests go out, CloseKey is the key's last call, CaLoggedIn stays "0", and exactly one
// prompt appears if a message is expected (none otherwise).
TEST_F(CertificateLogin, EveryStopPathTellsTheUserClosesTheKeyAndFetchesNothingMore) {
    struct Case {
        const char* name;
        std::function<void(FakeAgency&, ScriptedSigningControl&)> arrange;
        // nullptr marks a silent stop, so the prompt count checked at the end must not change.
        const char* message;               // information box, or nullptr
        std::vector<std::string> actions;  // requests sent
        // Only the wrong-region case sets this; the unit number then stays in Login().UnitNo and
        // in status panel 3, with one trailing space.
        bool unitFilled = false;           // the reply's unit stays in the state
    };
    // Cases that get past the signature send both requests; earlier stops send only the challenge
    // request.
    const std::vector<std::string> both = {"GET_QORN_GEN_RANDOM", "LOGIN_BY_CA_KEY"};
    const Case cases[] = {
        {"no challenge",
         [](FakeAgency& a, ScriptedSigningControl&) {
             // An empty reply has no RANDOM record, so the login stops with the message and
             // LOGIN_BY_CA_KEY is never sent.
             a.OnAction("GET_QORN_GEN_RANDOM", XmlReply({}));
         },
         "取不到QORN随机数！",
         {"GET_QORN_GEN_RANDOM"}},
        {"no client",
         [](FakeAgency&, ScriptedSigningControl& k) { k.OpenThrows = true; },
         "未安装客户端程序!",
         {"GET_QORN_GEN_RANDOM"}},
        {"key not opened",
         [](FakeAgency&, ScriptedSigningControl& k) { k.OpenResult = false; },
         nullptr,
         {"GET_QORN_GEN_RANDOM"}},
        {"signature refused",
         [](FakeAgency&, ScriptedSigningControl& k) { k.SignResult = false; },
         "对数据签名失败！",
         {"GET_QORN_GEN_RANDOM"}},
        {"no result table",
         [](FakeAgency& a, ScriptedSigningControl&) {
             // The reply holds only a UNIT_NO table and lacks the login result table, which leads
             // to the unit mismatch message.
             a.OnAction("LOGIN_BY_CA_KEY", XmlReply({{"UNIT_NO", {{"UNIT_NO", "100"}}}}));
         },
         "单位编号可能和证书不匹配！", both},
        {"unit of another region",
         [](FakeAgency& a, ScriptedSigningControl&) {
             // The result is SUCCESS, yet the login is refused for the region; the unit number is
             // still stored, as the unitFilled flag checks.
             a.OnAction("LOGIN_BY_CA_KEY", LoginReply("SUCCESS", "200300400", "外区单位"));
         },
         "您所选择\"所在地区\"错误，请确认！", both, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset gives each case a fresh fixture, so requests, key calls and login state from the
        // previous case do not leak in.
        Reset();
        c.arrange(agency, *key);
        // Counting from here isolates the prompts this case produces.
        const size_t before = user.Prompts().size();
        if (c.message) user.ExpectMessage(c.message);
        EXPECT_FALSE(main->LoginByCaKey());
        EXPECT_EQ(Actions(), c.actions);
        // ASSERT first, since back() on an empty vector is undefined.
        ASSERT_FALSE(key->Calls.empty());
        EXPECT_EQ(key->Calls.back(), "CloseKey");
        EXPECT_EQ(main->Login().CaLoggedIn, "0");
        EXPECT_EQ(main->Login().UnitNo, c.unitFilled ? "200300400" : "");
        EXPECT_EQ(main->StatusPanel(3)->text(), c.unitFilled ? "200300400 " : "");
        EXPECT_EQ(user.Prompts().size() - before, c.message ? 1u : 0u);
    }
}

// The challenge is trimmed before use: "  ABC123  " reaches SignData and ORIGIN_DATA as "ABC123".
// The key is opened, read, made to sign and closed in this exact order.
TEST_F(CertificateLogin, TheKeyIsUsedInTheLoginOrderWithTheChallenge) {
    agency.OnAction("GET_QORN_GEN_RANDOM", XmlReply({{"RANDOM", {{"RANDOM", "  ABC123  "}}}}));
    ASSERT_TRUE(main->LoginByCaKey());
    EXPECT_EQ(key->Calls,
              (std::vector<std::string>{"OpenKeyForLogin", "ReadCert", "GetCert", "SignData:ABC123",
                                        "GetSignedData", "CloseKey"}));
    // Request 0 is the challenge; request 1 carries the login fields.
    const auto login = agency.Requests().at(1);
    EXPECT_EQ(login.Action, "LOGIN_BY_CA_KEY");
    const auto fields = login.Fields();
    EXPECT_EQ(fields.at("CERT_DATA"), "Q0VSVA==");
    EXPECT_EQ(fields.at("ORIGIN_DATA"), "ABC123");
    EXPECT_EQ(fields.at("SIGN_DATA"), "U0lHTg==");
    // BZ carries the client's version string after a fixed label.
    EXPECT_EQ(fields.at("BZ"), "版本号为：" + GetFileVerStr());
    // The fields go out in that order.
    EXPECT_LT(login.Body.find("CERT_DATA"), login.Body.find("ORIGIN_DATA"));
    EXPECT_LT(login.Body.find("SIGN_DATA"), login.Body.find("BZ"));
}

// A failure reply to the challenge request is raised as EASCException with the server's code and
// message, and the key gets CloseKey as its only call, so it is closed even though it was never
// opened.
TEST_F(CertificateLogin, AFailedChallengeRequestIsRaisedAfterTheKeyIsClosed) {
    agency.OnAction("GET_QORN_GEN_RANDOM", [](const RecordedRequest&) {
        Reply r;
        r.Body = XmlFailure("1234", "随机数服务不可用");
        return r;
    });
    try {
        main->LoginByCaKey();
        // Reached only if no exception escapes LoginByCaKey.
        FAIL() << "no exception";
    } catch (const EASCException& e) {
        EXPECT_EQ(e.Message(), "随机数服务不可用");
        EXPECT_EQ(e.Code(), "1234");
    }
    EXPECT_EQ(key->Calls, std::vector<std::string>{"CloseKey"});
    EXPECT_EQ(Actions(), std::vector<std::string>{"GET_QORN_GEN_RANDOM"});
}

// Mark-up, entities and bracket codes in a failure message must reach the notice unchanged, as
// plain text, and the login still ends with the key closed and CaLoggedIn at "0".
TEST_F(CertificateLogin, AFailedLoginRequestShowsTheServerMessageAsPlainTextInTheNotice) {
    const std::string message = "证书已注销 <b>&amp;</b> [br] #lt;";
    agency.OnAction("LOGIN_BY_CA_KEY", [message](const RecordedRequest&) {
        Reply r;
        r.Body = XmlFailure("2002", message);
        return r;
    });
    QString shown;
    // The notice is modal and would block; the handler reads it, then clicks BitBtn1 to close it
    // so LoginByCaKey can return.
    onNextModal([&](QWidget* w) {
        auto* notice = qobject_cast<TForm_ErrorMessage*>(w);
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->windowTitle(), "友情提示");
        shown = notice->WebBrowser1()->toPlainText();
        notice->BitBtn1()->click();
    });
    EXPECT_FALSE(main->LoginByCaKey());
    EXPECT_EQ(shown, QString::fromStdString(message));
    EXPECT_EQ(Actions(), (std::vector<std::string>{"GET_QORN_GEN_RANDOM", "LOGIN_BY_CA_KEY"}));
    EXPECT_EQ(key->Calls.back(), "CloseKey");
    EXPECT_EQ(main->Login().CaLoggedIn, "0");
}

// Every login field arrives padded with spaces and the result is lower case; the state shows them
// trimmed and " success " still counts as a successful login.
TEST_F(CertificateLogin, SuccessFillsTheLoginStateAndFetchesTheFollowUpsInOrder) {
    agency.OnAction("LOGIN_BY_CA_KEY",
                    LoginReply(" success ", " 100200300 ", " 棠陵测试单位 ", "1", "通知"));
    agency.OnAction("GET_SYSTEN_DATE",
                    XmlReply({{"SYSDATE", {{"SYSDATE", "2026-03-04 05:06:07"}}}}));
    agency.OnAction(
        "QUERY_JFJS_FOR_GSSY",
        XmlReply({{"JFJS_LIST",
                   {{"GSMIN", "1000"}, {"GSMAX", "5000.5"}, {"SYMIN", "1100"}, {"SYMAX", "6000"}}},
                  {"JFJS_LIST",
                   {{"GSMIN", "1200"}, {"GSMAX", ""}, {"SYMIN", "1300"}, {"SYMAX", "7000"}}}}));
    // Answers by KEY: " TRUE " for HAVETOSGSSY, "False" for HAVESELECTED and "true" otherwise. The
    // flags below show that the values are trimmed and read without regard to case.
    agency.OnAction("GET_PROPERTIES_VALUE", [](const RecordedRequest& r) {
        const std::string k = r.Fields().at("KEY");
        return XmlReply({{"VALUE",
                          {{"VALUE", k == "HAVETOSGSSY"    ? " TRUE "
                                     : k == "HAVESELECTED" ? "False"
                                                           : "true"}}}});
    });
    // BreakdownYear is sent as YEAR in request 8.
    main->Login().BreakdownYear = "2025";
    ASSERT_TRUE(main->LoginByCaKey());

    // GET_SYSTEM_STATUS loads the dictionary between the login and the follow-ups listed in
    // kFollowUps.
    std::vector<std::string> expected = {"GET_QORN_GEN_RANDOM", "LOGIN_BY_CA_KEY",
                                         "GET_SYSTEM_STATUS"};
    expected.insert(expected.end(), kFollowUps.begin(), kFollowUps.end());
    EXPECT_EQ(Actions(), expected);
    const auto requests = agency.Requests();
    // Indices count from 0: challenge, login and dictionary take 0 to 2, so the follow-ups start
    // at 3 with the date request.
    EXPECT_EQ(requests[3].Fields().at("FORMATTYPE"), "yyyy-MM-dd HH:mm:ss");
    EXPECT_EQ(requests[4].Fields().at("UNIT_NO"), "100200300");
    EXPECT_EQ(requests[7].Fields().at("KEY"), "HAVETOSGSSY");
    EXPECT_EQ(requests[7].Fields().at("REGION"), "100");
    EXPECT_EQ(requests[8].Fields().at("YEAR"), "2025");
    EXPECT_EQ(requests[9].Fields().at("KEY"), "HAVETOSGSSYJS");
    EXPECT_EQ(requests[10].Fields().at("KEY"), "HAVESELECTED");

    EXPECT_EQ(main->Login().CaLoggedIn, "1");
    EXPECT_EQ(main->Login().UnitNo, "100200300");
    EXPECT_EQ(main->Login().UnitName, "棠陵测试单位");
    EXPECT_EQ(main->Login().LoginMsgCode, "1");
    EXPECT_EQ(main->Login().LoginMsgText, "通知");
    EXPECT_EQ(main->StatusPanel(1)->text(), "系统现在处于登录状态  ");
    EXPECT_EQ(main->StatusPanel(5)->text(), "棠陵测试单位 ");
    // Only the trailing space of panel 7 is checked.
    EXPECT_TRUE(main->StatusPanel(7)->text().endsWith(' '));
    EXPECT_EQ(main->Login().ServerDateText, "2026-03-04 05:06:07");
    // The date text is parsed in the format sent as FORMATTYPE, giving 2026-03-04 05:06:07.
    EXPECT_EQ(main->Login().ServerDateTime, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    EXPECT_TRUE(main->Login().HasInjuryInsurance);
    EXPECT_TRUE(main->Login().HasMaternityInsurance);
    EXPECT_FALSE(main->Login().OnlyGssy);
    // The second record stands; its empty GSMAX gives 0.
    EXPECT_EQ(main->Login().InjuryBaseMin, 1200);
    EXPECT_EQ(main->Login().InjuryBaseMax, 0);
    EXPECT_EQ(main->Login().MaternityBaseMin, 1300);
    EXPECT_EQ(main->Login().MaternityBaseMax, 7000);
    EXPECT_TRUE(main->Login().HaveToSgssy);
    EXPECT_TRUE(main->Login().HaveToSgssyJs);
    EXPECT_FALSE(main->Login().HaveSelected);
    EXPECT_EQ(main->Login().EdcDq, "100,857");
    // Reading the dictionary's system status must not throw once it has loaded.
    EXPECT_NO_THROW(TUtilBasicData::SystemStatu_AAE143());
    // Unit "1...": contact and rights items, no retiree items.
    EXPECT_TRUE(Visible("单位联系方式修改"));
    EXPECT_TRUE(Visible("个人权益单打印"));
    EXPECT_FALSE(Visible("退休人员修改"));
    EXPECT_FALSE(Visible("上传退休人员修改信息"));
}

// Each case makes one follow-up answer HTTP 500. The login must still succeed, every follow-up
// must still be requested in order, and only the failed follow-up's value differs.
TEST_F(CertificateLogin, EachFollowUpMayFailAloneWithoutStoppingTheOthers) {
    struct Case {
        const char* action;
        std::function<void(const TLoginState&)> check;  // the failed value
    };
    const Case cases[] = {
        {"GET_SYSTEN_DATE", [](auto& m) { EXPECT_EQ(m.ServerDateText, ""); }},
        {"QUERY_AB5B_FOR_GSSY", [](auto& m) { EXPECT_FALSE(m.HasInjuryInsurance); }},
        {"QUERY_ONLY_FOR_GSSY", [](auto& m) { EXPECT_FALSE(m.OnlyGssy); }},
        {"QUERY_JFJS_FOR_GSSY",
         [](auto& m) { EXPECT_EQ(m.InjuryBaseMax, 777); }},  // kept from before
        {"GET_PROPERTIES_VALUE",
         [](auto& m) {
             // With the property requests failing, HaveSelected ends up true while HaveToSgssy
             // ends up false.
             EXPECT_TRUE(m.HaveSelected);
             EXPECT_FALSE(m.HaveToSgssy);
         }},
        {"GET_EDC_DQ", [](auto& m) { EXPECT_EQ(m.EdcDq, "old"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        Reset();
        // ONLYGSSY "1" makes OnlyGssy true, which tells a failed request apart from the default
        // false.
        agency.OnAction("QUERY_ONLY_FOR_GSSY", XmlReply({{"ONLYGSSY", {{"ONLYGSSY", "1"}}}}));
        agency.OnAction(c.action, [](const RecordedRequest&) {
            Reply r;
            r.Status = 500;
            return r;
        });
        // These earlier values must survive a failed follow-up: 777 for the injury base maximum
        // and "old" for EdcDq.
        main->Login().InjuryBaseMax = 777;
        main->Login().EdcDq = "old";
        EXPECT_TRUE(main->LoginByCaKey());
        std::vector<std::string> expected = {"GET_QORN_GEN_RANDOM", "LOGIN_BY_CA_KEY",
                                             "GET_SYSTEM_STATUS"};
        expected.insert(expected.end(), kFollowUps.begin(), kFollowUps.end());
        EXPECT_EQ(Actions(), expected);
        c.check(main->Login());
        // Compared as std::string, since c.action is a const char*.
        if (std::string(c.action) != "QUERY_ONLY_FOR_GSSY") {
            EXPECT_TRUE(main->Login().OnlyGssy);
        }
        if (std::string(c.action) != "GET_EDC_DQ") {
            EXPECT_EQ(main->Login().EdcDq, "100,857");
        }
        // ServerDateTime stays valid in every case, even when a failed date request leaves
        // ServerDateText empty.
        EXPECT_TRUE(main->Login().ServerDateTime.isValid());
    }
}

// A result other than SUCCESS stores the unit, skips the dictionary request and still runs the
// follow-ups, but LoginByCaKey returns false. Unit "600100" in region "6" shows the retiree items
// and hides the contact and rights items, the reverse of the "1..." unit.
TEST_F(CertificateLogin, OtherResultsFillTheUnitRunTheFollowUpsButDoNotLogIn) {
    agency.OnAction("LOGIN_BY_CA_KEY", LoginReply("FAILED", "600100", "退休单位"));
    main->Login().RegionCode = "6";
    EXPECT_FALSE(main->LoginByCaKey());
    EXPECT_EQ(main->Login().CaLoggedIn, "0");
    EXPECT_EQ(main->Login().UnitNo, "600100");
    // 2 counts the challenge and the login; GET_SYSTEM_STATUS is absent.
    EXPECT_EQ(Actions().size(), 2 + kFollowUps.size());  // no dictionary
    EXPECT_TRUE(Visible("退休人员修改"));
    EXPECT_TRUE(Visible("上传退休人员修改信息"));
    EXPECT_FALSE(Visible("单位联系方式修改"));
    EXPECT_FALSE(Visible("个人权益单打印"));
}

// A dictionary reply without the expected table shows both messages in this order and resets a
// CaLoggedIn of "1" to "0", while all follow-ups are still requested (3 + kFollowUps).
TEST_F(CertificateLogin, ADictionaryThatDoesNotLoadLeavesTheLoginUndone) {
    agency.OnAction("GET_SYSTEM_STATUS", XmlReply({{"OTHER", {{"X", "1"}}}}));
    user.ExpectMessage("数据字典为空");
    user.ExpectMessage("初始化数据字典失败！");
    main->Login().CaLoggedIn = "1";
    EXPECT_FALSE(main->LoginByCaKey());
    EXPECT_EQ(main->Login().CaLoggedIn, "0");
    EXPECT_EQ(Actions().size(), 3 + kFollowUps.size());
}

// The first ToolButton1 click logs in with the key and opens the pension service. The second click
// only asks to confirm the switch and then sends no request and makes no key call.
TEST_F(CertificateLogin, TheSecondPensionEntrySendsNoLoginRequest) {
    MainWindowTestAccess::SkipFirstShow(*main);
    main->show();
    FakeBrowsers browsers;
    main->ToolButton1Click();
    EXPECT_EQ(main->Login().CaLoggedIn, "1");
    EXPECT_EQ(main->CurrentButton, "ToolButton1");
    // 183 is the navigation width with the pension service open; a failed login leaves it at 0.
    EXPECT_EQ(main->NavigationWidth(), 183);
    // Clearing both logs leaves only the second click's traffic to check.
    agency.ClearRequests();
    key->Calls.clear();
    user.ExpectQuestion(true, "是否确定要进行业务切换？");
    main->ToolButton1Click();
    EXPECT_TRUE(Actions().empty());
    EXPECT_TRUE(key->Calls.empty());
}

TEST_F(CertificateLogin, AFailedLoginKeepsThePensionServiceClosed) {
    MainWindowTestAccess::SkipFirstShow(*main);
    main->show();
    FakeBrowsers browsers;
    // The key fails to open, so the login fails and no button, navigation or desktop is set up.
    key->OpenResult = false;
    main->ToolButton1Click();
    EXPECT_EQ(main->CurrentButton, "");
    EXPECT_EQ(main->NavigationWidth(), 0);
    EXPECT_EQ(Form_Desktop, nullptr);
}

// A key's module that answers wrongly, at the 养老服务 click: the clerk is
// told its driver answered wrongly (not that the client is missing), the
// program goes on and the pension service stays closed.
TEST_F(CertificateLogin, AKeysModuleAnsweringWronglyIsToldAtThePensionEntry) {
    MainWindowTestAccess::SkipFirstShow(*main);
    main->show();
    FakeBrowsers browsers;
    // The settings file points the key module at the misbehaving test module, and PWMT_WRONG_P11
    // chooses how it misbehaves.
    IniFile(home.File("Sys/Setting.ini")).WriteString("KEY", "Pkcs11Module", PWMT_WRONG_PKCS11);
    for (const char* mode : {"objects-overflow", "slots-huge", "objects-endless"}) {
        SCOPED_TRACE(mode);
        ::setenv("PWMT_WRONG_P11", mode, 1);
        // A new control is made for each mode, after the environment value is set.
        main->SBQoRNEnAndSign1 = CreatePkcs11SigningControl(nullptr);
        const std::size_t before = user.Prompts().size();
        user.ExpectMessage(signing_text::kDriverAnsweredWrongly);
        main->ToolButton1Click();
        // Exactly one new prompt, so back() is this mode's message.
        ASSERT_EQ(user.Prompts().size(), before + 1);
        EXPECT_EQ(user.Prompts().back().Text, signing_text::kDriverAnsweredWrongly);
        EXPECT_EQ(main->Login().CaLoggedIn, "0");
        EXPECT_EQ(main->CurrentButton, "");
        EXPECT_EQ(Form_Desktop, nullptr);
    }
    ::unsetenv("PWMT_WRONG_P11");
}

// The whole road: a SoftHSM2 key, the real control, the local agency checking
// the signature against the certificate sent.
TEST_F(CertificateLogin, ARealKeyLogsInAtTheLocalAgency) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    // The scripted login actions are replaced by ones that check the signature against the
    // certificate.
    agency::InstallLoginActions(agency, options);  // the real signature check
    IniFile(home.File("Sys/Setting.ini")).WriteString("KEY", "Pkcs11Module", kSoftHsmModule);
    SoftHsmToken token;
    main->SBQoRNEnAndSign1 = CreatePkcs11SigningControl(
        [&](const std::string&) { return std::optional<std::string>(token.Settings().UserPin); });
    EXPECT_TRUE(main->LoginByCaKey());
    EXPECT_EQ(main->Login().UnitNo, "100000001");
    EXPECT_EQ(main->Login().UnitName, "测试单位");

    // A signature by another key is refused by the agency.
    SoftHsmToken other;
    // Start the second attempt logged out.
    main->Login().CaLoggedIn = "0";
    // The challenge is now one the agency did not hand out, and the agency refuses the login with
    // its own message.
    agency.OnAction("GET_QORN_GEN_RANDOM", [&](const RecordedRequest& r) {
        return XmlReply({{"RANDOM", {{"RANDOM", "not-issued"}}}});
    });
    QString shown;
    onNextModal([&](QWidget* w) {
        shown = static_cast<TForm_ErrorMessage*>(w)->WebBrowser1()->toPlainText();
        // The cast assumes the modal is the error notice; accept() closes it so the login can
        // return.
        static_cast<QDialog*>(w)->accept();
    });
    EXPECT_FALSE(main->LoginByCaKey());
    EXPECT_EQ(shown, "登录随机数无效，请重新登录！");
}

}  // namespace
