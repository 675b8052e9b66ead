// The signing control against SoftHSM2 tokens made by the test.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <p11-kit/pkcs11.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/IniFile.h"
#include "foundation/UnitLog.h"
#include "platform/signing/SigningControl.h"
#include "shell/SoftHsmToken.h"
#include "support/ScriptedPrompter.h"
#include "support/TempProgramFolder.h"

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

    // One signing as a window does it; the signature checked with OpenSSL.
    static void SignOnce(TSBQoRNEnAndSign& control, const SoftHsmToken& token,
                         const std::string& text) {
        ASSERT_TRUE(control.OpenCert());
        ASSERT_TRUE(control.ReadCert());
        EXPECT_EQ(control.GetCert(), token.CertBase64());
        ASSERT_TRUE(control.SignData(text));
        EXPECT_TRUE(VerifyGbkSignature(control.GetCert(), text, control.GetSignedData()));
        EXPECT_TRUE(control.CloseKey());
    }

    // The SoftHSM2 instance the control uses (the same library in this
    // process), set up for the scope when no control holds it.
    struct SoftHsm {
        CK_FUNCTION_LIST_PTR f = nullptr;
        bool own = false;
        SoftHsm() {
            void* lib = ::dlopen(kSoftHsmModule, RTLD_NOW | RTLD_NOLOAD);
            if (!lib) return;
            auto getList =
                reinterpret_cast<CK_C_GetFunctionList>(::dlsym(lib, "C_GetFunctionList"));
            if (getList) getList(&f);
            ::dlclose(lib);
            if (f) own = f->C_Initialize(nullptr) == CKR_OK;
        }
        ~SoftHsm() {
            if (own) f->C_Finalize(nullptr);
        }
        CK_FUNCTION_LIST_PTR operator->() const { return f; }
    };
    static CK_SLOT_ID TokenSlot(const SoftHsm& f) {
        CK_SLOT_ID slots[8];
        CK_ULONG count = 8;
        EXPECT_EQ(f->C_GetSlotList(CK_TRUE, slots, &count), CKR_OK);
        for (CK_ULONG i = 0; i < count; ++i) {
            CK_TOKEN_INFO info{};
            if (f->C_GetTokenInfo(slots[i], &info) == CKR_OK &&
                (info.flags & CKF_TOKEN_INITIALIZED))
                return slots[i];
        }
        ADD_FAILURE() << "no token";
        return 0;
    }
    // Pulling the key out: the module ends every session of the token, and
    // with them its login.
    static void RemoveToken() {
        SoftHsm f;
        ASSERT_NE(f.f, nullptr);
        ASSERT_EQ(f->C_CloseAllSessions(TokenSlot(f)), CKR_OK);
    }
    // Lets the key sign or not (a key the token refuses to sign with), logging
    // in for it when the token is not logged in.
    static void AllowSigning(bool allow, const std::string& pin) {
        SoftHsm f;
        ASSERT_NE(f.f, nullptr);
        CK_SESSION_HANDLE s;
        ASSERT_EQ(f->C_OpenSession(TokenSlot(f), CKF_SERIAL_SESSION | CKF_RW_SESSION, nullptr,
                                   nullptr, &s),
                  CKR_OK);
        CK_SESSION_INFO info{};
        f->C_GetSessionInfo(s, &info);
        const bool ownLogin = info.state == CKS_RW_PUBLIC_SESSION;
        if (ownLogin) {
            std::string p = pin;
            ASSERT_EQ(
                f->C_Login(s, CKU_USER, reinterpret_cast<CK_UTF8CHAR_PTR>(p.data()), p.size()),
                CKR_OK);
        }
        CK_OBJECT_CLASS cls = CKO_PRIVATE_KEY;
        CK_ATTRIBUTE t[] = {{CKA_CLASS, &cls, sizeof cls}};
        CK_OBJECT_HANDLE key = 0;
        CK_ULONG n = 0;
        f->C_FindObjectsInit(s, t, 1);
        f->C_FindObjects(s, &key, 1, &n);
        f->C_FindObjectsFinal(s);
        EXPECT_EQ(n, 1u);
        CK_BBOOL value = allow ? CK_TRUE : CK_FALSE;
        CK_ATTRIBUTE sign[] = {{CKA_SIGN, &value, sizeof value}};
        EXPECT_EQ(f->C_SetAttributeValue(s, key, sign, 1), CKR_OK);
        if (ownLogin) f->C_Logout(s);
        f->C_CloseSession(s);
    }
    static bool TokenLoggedIn() {
        SoftHsm f;
        CK_SESSION_HANDLE s;
        if (!f.f ||
            f->C_OpenSession(TokenSlot(f), CKF_SERIAL_SESSION, nullptr, nullptr, &s) != CKR_OK)
            return false;
        CK_SESSION_INFO info{};
        f->C_GetSessionInfo(s, &info);
        f->C_CloseSession(s);
        return info.state == CKS_RO_USER_FUNCTIONS;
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
        EXPECT_TRUE(
            VerifyGbkSignature(control->GetCert(), "challenge-2", control->GetSignedData()));
        EXPECT_TRUE(control->CloseKey());
        EXPECT_TRUE(control->CloseKey());  // twice is harmless
    }
    // The second open finds the token still logged in: one PIN for the run.
    EXPECT_EQ(askedLabels, (std::vector<std::string>{"PWMT测试证书"}));
    EXPECT_TRUE(user.Prompts().empty());
}

// A character outside GBK is signed in its GB18030 form, the bytes that go
// on the wire, never as "?"; text without bytes (not well-formed) is not
// signed at all.
TEST_F(SigningControl, SignsRareCharactersAsSentAndRefusesBrokenText) {
    SoftHsmToken token;
    auto control = Control({token.Settings().UserPin});
    ASSERT_TRUE(control->OpenCert());
    ASSERT_TRUE(control->ReadCert());
    ASSERT_TRUE(control->SignData("姓名：刘䶮𠀀||"));
    const std::string signature = control->GetSignedData();
    EXPECT_TRUE(VerifyGbkSignature(control->GetCert(), "姓名：刘䶮𠀀||", signature));
    EXPECT_FALSE(VerifyGbkSignature(control->GetCert(), "姓名：刘??||", signature));
    EXPECT_FALSE(control->SignData("姓名：刘\xFF||"));
    EXPECT_EQ(control->GetSignedData(), "");
    EXPECT_TRUE(control->CloseKey());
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
    for (const std::string& path :
         {home.File("none.so").string(), std::string("/usr/lib/x86_64-linux-gnu/libc.so.6")}) {
        SCOPED_TRACE(path);
        UseModule(path);
        auto control = Control({});
        EXPECT_THROW(control->OpenKeyForLogin(), ESigningControlMissing);
        EXPECT_FALSE(control->OpenCert());
        EXPECT_TRUE(control->CloseKey());
    }
    EXPECT_TRUE(askedLabels.empty());
}

// Saves in several windows, each with its own control, ask for the PIN once:
// the token stays logged in after the first good PIN.
TEST_F(SigningControl, OnePinForTheRunAcrossControls) {
    SoftHsmToken token;
    auto entry = Control({token.Settings().UserPin});
    SignOnce(*entry, token, "签名日期：2024年01月05日||单位编号：1001||");
    auto list = CreatePkcs11SigningControl([this](const std::string& label) {
        askedLabels.push_back(label);
        return std::optional<std::string>();  // would cancel
    });
    SignOnce(*list, token, "second save");
    SignOnce(*entry, token, "third save");
    // The certificate login road too.
    ASSERT_TRUE(list->OpenKeyForLogin());
    ASSERT_TRUE(list->ReadCert());
    ASSERT_TRUE(list->SignData("challenge"));
    list->CloseKey();
    list->CloseKey();
    EXPECT_EQ(askedLabels.size(), 1u);
    EXPECT_TRUE(user.Prompts().empty());
}

// The login lasts while the token does: removed between two saves, the
// second asks again; a wrong PIN then refuses and the next save asks again.
TEST_F(SigningControl, ARemovedTokenAsksAgain) {
    SoftHsmToken token;
    const std::string pin = token.Settings().UserPin;
    auto control = Control({pin, pin, "000000"});
    SignOnce(*control, token, "first");
    EXPECT_EQ(askedLabels.size(), 1u);

    RemoveToken();
    SignOnce(*control, token, "second");
    EXPECT_EQ(askedLabels.size(), 2u);

    RemoveToken();
    user.ExpectMessage(signing_text::kWrongPin);
    EXPECT_FALSE(control->OpenCert());
    control->CloseKey();
    EXPECT_EQ(askedLabels.size(), 3u);
    EXPECT_EQ(user.Prompts().size(), 1u);
    // No PIN answer is left: were the wrong one kept, this would not ask.
    pinAnswers.push_back(pin);
    SignOnce(*control, token, "fourth");
    EXPECT_EQ(askedLabels.size(), 4u);
}

// A signing that fails ends the login: the next operation asks for the PIN.
TEST_F(SigningControl, AFailedSigningAsksAgain) {
    SoftHsmToken token;
    const std::string pin = token.Settings().UserPin;
    auto control = Control({pin, pin});
    SignOnce(*control, token, "first");
    EXPECT_TRUE(TokenLoggedIn()) << "the login outlives CloseKey";
    AllowSigning(false, pin);
    ASSERT_TRUE(control->OpenCert());
    ASSERT_TRUE(control->ReadCert());
    EXPECT_FALSE(control->SignData("refused"));
    EXPECT_EQ(control->GetSignedData(), "");
    control->CloseKey();
    control->CloseKey();
    EXPECT_EQ(askedLabels.size(), 1u);
    EXPECT_FALSE(TokenLoggedIn());

    AllowSigning(true, pin);
    SignOnce(*control, token, "after the failure");
    EXPECT_EQ(askedLabels.size(), 2u);
    EXPECT_TRUE(user.Prompts().empty());
}

// A module that answers wrongly never takes the program down, never loops
// without end and never makes it allocate what the module claims: the clerk
// is told the key's driver answered wrongly, the log says what it answered.
class WrongModule : public ::testing::Test {
protected:
    using Calls = unsigned long (*)(const char*);
    using Reset = void (*)();
    void SetUp() override {
        IniFile(home.File("Sys/Setting.ini")).WriteString("KEY", "Pkcs11Module", PWMT_WRONG_PKCS11);
        module = ::dlopen(PWMT_WRONG_PKCS11, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr);
        calls = reinterpret_cast<Calls>(::dlsym(module, "StubCalls"));
        reset = reinterpret_cast<Reset>(::dlsym(module, "StubResetCalls"));
        ASSERT_TRUE(calls && reset);
    }
    void TearDown() override {
        ::unsetenv("PWMT_WRONG_P11");
        if (module) ::dlclose(module);
    }
    std::string Log() const {
        std::error_code ec;
        return std::filesystem::exists(TUtilLog::LogFile(), ec) ? ReadFileBytes(TUtilLog::LogFile())
                                                                : std::string();
    }
    TempProgramFolder home;
    ScriptedPrompter user;
    void* module = nullptr;
    Calls calls = nullptr;
    Reset reset = nullptr;
};

TEST_F(WrongModule, EveryWrongAnswerEndsInTheDriverMessage) {
    struct Case {
        const char* mode;
        bool opens;           // the wrong answer comes only with the signature
        std::string logged;   // what the log says of it
        const char* counted;  // a call whose number stays small
    };
    const Case cases[] = {
        {"slots-huge", false, "C_GetSlotList reported 1099511627776", "C_GetSlotList"},
        {"slots-overflow", false, "C_GetSlotList reported 261 slots", "C_GetSlotList"},
        {"objects-overflow", false, "C_FindObjects reported 100000 handles", "C_FindObjects"},
        {"objects-endless", false, "C_FindObjects found more than", "C_FindObjects"},
        {"attribute-huge", false, "C_GetAttributeValue length 1099511627776",
         "C_GetAttributeValue"},
        {"attribute-grows", false, "C_GetAttributeValue wrote", "C_GetAttributeValue"},
        {"signature-huge", true, "C_Sign length 1099511627776", "C_Sign"},
        {"signature-grows", true, "C_Sign wrote", "C_Sign"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ::setenv("PWMT_WRONG_P11", c.mode, 1);
        reset();
        const std::size_t prompts = user.Prompts().size();
        user.ExpectMessage(signing_text::kDriverAnsweredWrongly);
        auto control = CreatePkcs11SigningControl(nullptr);
        bool opened = false;
        EXPECT_NO_THROW(opened = control->OpenKeyForLogin());
        EXPECT_EQ(opened, c.opens);
        if (opened) {
            EXPECT_TRUE(control->ReadCert());
            EXPECT_FALSE(control->SignData("challenge"));
            EXPECT_EQ(control->GetSignedData(), "");
        } else {
            EXPECT_FALSE(control->ReadCert());
        }
        EXPECT_TRUE(control->CloseKey());
        ASSERT_EQ(user.Prompts().size(), prompts + 1);
        EXPECT_EQ(user.Prompts().back().Text, signing_text::kDriverAnsweredWrongly);
        EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
        EXPECT_LE(calls(c.counted), 1000u);
    }
    // Sound answers from the same module open and sign: the refusals above
    // came from the wrong answers alone.
    ::unsetenv("PWMT_WRONG_P11");
    auto control = CreatePkcs11SigningControl(nullptr);
    ASSERT_TRUE(control->OpenCert());
    ASSERT_TRUE(control->ReadCert());
    ASSERT_TRUE(control->SignData("challenge"));
    const std::string text = control->GetSignedData();
    std::string decoded(text.size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    ASSERT_GE(n, 256);
    EXPECT_EQ(decoded.substr(0, 256), std::string(256, '\x5A'));
    control->CloseKey();
}

// The PIN travels in one buffer: a plain answer is copied there and wiped.
TEST(PinBuffer, HoldsWhatFitsAndWipes) {
    PinBuffer pin;
    EXPECT_TRUE(pin.Append("1234", 4));
    EXPECT_TRUE(pin.Append("56", 2));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pin.Data()), pin.Size()), "123456");
    const std::string tooLong(PinBuffer::kCapacity, '9');
    EXPECT_FALSE(pin.Append(tooLong.data(), tooLong.size()));
    EXPECT_EQ(pin.Size(), 6u);
    pin.Clear();
    EXPECT_TRUE(pin.Empty());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pin.Data()), 6), std::string(6, '\0'));

    PinRequest ask([](const std::string&) { return std::optional<std::string>("654321"); });
    PinBuffer filled;
    ASSERT_TRUE(ask("label", filled));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(filled.Data()), filled.Size()), "654321");
    PinRequest cancel([](const std::string&) { return std::optional<std::string>(); });
    PinBuffer none;
    EXPECT_FALSE(cancel("label", none));
    EXPECT_TRUE(none.Empty());
}
}  // namespace
