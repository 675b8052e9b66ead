// The signing control against SoftHSM2 tokens made by the test.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "IniFile.h"
#include "ScriptedPrompter.h"
#include "SigningControl.h"
#include "SoftHsmToken.h"
#include "TempProgramFolder.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

class SigningControl : public ::testing::Test {
protected:
    void SetUp() override {
        if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
        UseModule(kSoftHsmModule);
    }
    void UseModule(const std::string& path) {
        IniFile(home.File("Sys/Setting.ini")).WriteString("KEY", "Pkcs11Module", path);
    }
    // A control whose PIN answers come from the list (nothing: cancelled).
    std::unique_ptr<TSBQoRNEnAndSign> Control(std::vector<std::optional<std::string>> pins) {
        pinAnswers = std::move(pins);
        askedLabels.clear();
        return CreatePkcs11SigningControl([this](const std::string& label) {
            askedLabels.push_back(label);
            if (askedLabels.size() > pinAnswers.size()) return std::optional<std::string>();
            return pinAnswers[askedLabels.size() - 1];
        });
    }

    TempProgramFolder home;
    ScriptedPrompter user;
    std::vector<std::optional<std::string>> pinAnswers;
    std::vector<std::string> askedLabels;
};

TEST_F(SigningControl, SignsTheGbkBytesAndTheSignatureVerifiesWithOpenSsl) {
    SoftHsmToken token;
    auto control = Control({token.Settings().UserPin, token.Settings().UserPin});
    for (bool forLogin : {true, false}) {
        SCOPED_TRACE(forLogin ? "OpenKeyForLogin" : "OpenCert");
        ASSERT_TRUE(forLogin ? control->OpenKeyForLogin() : control->OpenCert());
        ASSERT_TRUE(control->ReadCert());
        EXPECT_EQ(control->GetCert(), token.CertBase64());
        const std::string text = "单位编号=1001&姓名=张三 <a>";
        ASSERT_TRUE(control->SignData(text));
        const std::string signature = control->GetSignedData();
        EXPECT_TRUE(VerifyGbkSignature(control->GetCert(), text, signature));
        EXPECT_FALSE(VerifyGbkSignature(control->GetCert(), text + " ", signature));
        // A second text in the same session: the signature follows the text.
        ASSERT_TRUE(control->SignData("challenge-2"));
        EXPECT_NE(control->GetSignedData(), signature);
        EXPECT_TRUE(VerifyGbkSignature(control->GetCert(), "challenge-2", control->GetSignedData()));
        EXPECT_TRUE(control->CloseKey());
        EXPECT_TRUE(control->CloseKey());  // twice is harmless
    }
    EXPECT_EQ(askedLabels, (std::vector<std::string>{"PWMT测试证书", "PWMT测试证书"}));
    EXPECT_TRUE(user.Prompts().empty());
}

TEST_F(SigningControl, NothingWorksBeforeAnOpenOrAfterTheClose) {
    auto control = Control({});
    EXPECT_TRUE(control->CloseKey());
    EXPECT_TRUE(control->CloseKey());
    EXPECT_FALSE(control->ReadCert());
    EXPECT_EQ(control->GetCert(), "");
    EXPECT_FALSE(control->SignData("x"));
    EXPECT_EQ(control->GetSignedData(), "");

    SoftHsmToken token;
    auto second = Control({token.Settings().UserPin});
    ASSERT_TRUE(second->OpenCert());
    second->CloseKey();
    EXPECT_FALSE(second->ReadCert());
    EXPECT_FALSE(second->SignData("x"));
}

TEST_F(SigningControl, RefusalsLeaveTheKeyClosed) {
    struct Case {
        const char* name;
        SoftHsmToken::Options token;
        std::optional<std::string> pin;
        std::string message;  // empty: no message
    };
    SoftHsmToken::Options noToken;
    noToken.Initialise = false;
    SoftHsmToken::Options certOnly;
    certOnly.WithKey = false;
    const Case cases[] = {
        {"wrong PIN", {}, "999999", signing_text::kWrongPin},
        {"PIN cancelled", {}, std::nullopt, ""},
        {"no token", noToken, "123456", signing_text::kNoToken},
        {"certificate without its key", certOnly, "123456", signing_text::kNoPrivateKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoftHsmToken token(c.token);
        if (!c.message.empty()) user.ExpectMessage(c.message);
        auto control = Control({c.pin});
        EXPECT_FALSE(control->OpenCert());
        EXPECT_FALSE(control->ReadCert());
        EXPECT_FALSE(control->SignData("x"));
        EXPECT_TRUE(control->CloseKey());
        // The module is free again: a good token after this one opens.
    }
    EXPECT_EQ(user.Prompts().size(), 3u);
    SoftHsmToken good;
    auto control = Control({good.Settings().UserPin});
    EXPECT_TRUE(control->OpenKeyForLogin());
}

TEST_F(SigningControl, MissingModuleRaisesOnlyForTheLogin) {
    for (const std::string& path : {home.File("none.so").string(), std::string("/usr/lib/x86_64-linux-gnu/libc.so.6")}) {
        SCOPED_TRACE(path);
        UseModule(path);
        auto control = Control({});
        EXPECT_THROW(control->OpenKeyForLogin(), ESigningControlMissing);
        EXPECT_FALSE(control->OpenCert());
        EXPECT_TRUE(control->CloseKey());
    }
    EXPECT_TRUE(askedLabels.empty());
}

}  // namespace
