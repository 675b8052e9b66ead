#pragma once
// The certificate windows' fixture: the query fixture with the 电子证明 items
// registered, a SoftHSM2 key whose signatures the local agency checks, a
// server without statement wording, and the exact body of a sealed request.
#include <QCoreApplication>
#include <optional>

#include "business/SealedExport.h"
#include "foundation/IniFile.h"
#include "foundation/TextUtil.h"
#include "platform/signing/SigningControl.h"
#include "queries/CertificateNavigation.h"
#include "queries/QueryFixture.h"
#include "shell/SoftHsmToken.h"

namespace pwmt::test {

// The origin text with the server's statement empty: the date line, the
// kind and the conditions; the request layer sends it trimmed.
inline std::string SentOrigin(const std::string& kind, const std::string& conditions) {
    return Trim(std::string("\n\r") + std::string(28, ' ') + "2026年03月05日\n\r[业务类型]\r" +
                kind + "\n\r[查询条件]\r" + conditions);
}

class CertificateTest : public QueryWindowTest {
protected:
    void SetUp() override {
        QueryWindowTest::SetUp();
        RegisterCertificateNavigation(*main);
        agency.OnAction("GET_MESSAGE", XmlReply({}));
    }
    // Real signatures: the local agency refuses a sealed request whose
    // signature does not hold.
    void UseSoftHsm() {
        token.emplace();
        IniFile(home.File("Sys/Setting.ini")).WriteString("KEY", "Pkcs11Module", kSoftHsmModule);
        const std::string pin = token->Settings().UserPin;
        SetSigningControlFactory([pin] {
            return CreatePkcs11SigningControl(
                [pin](const std::string&) { return std::optional<std::string>(pin); });
        });
    }
    // The statement question, the save dialog (the name proposed is
    // recorded) and the download message; no open question follows.
    std::string ExpectSealedSave(const std::string& fileName) {
        const std::string target = (home.Path() / fileName).string();
        user.ExpectQuestion(true, "申明");
        user.ExpectSave(target);
        user.ExpectMessage("下载成功！");
        return target;
    }
    // The name the save dialog proposed last.
    std::string ProposedName() const {
        std::string name;
        for (const auto& p : user.Prompts())
            if (p.Kind == "save") name = p.Text;
        return name;
    }
    // The exact body of a sealed request: the leading lines, then the seal
    // pairs with the signing values the request carried.
    static std::string SealedBody(const RecordedRequest& sent, const std::string& action,
                                  std::vector<std::string> leading, const std::string& origin,
                                  const std::string& dataType, const std::string& signType) {
        const auto f = sent.Fields();
        leading.insert(leading.begin(), "action=" + action);
        leading.insert(leading.end(),
                       {"SIGN_ORIGIN_CHAR=" + origin, "SIGN_DATA=" + f.at("SIGN_DATA"),
                        "CERT_CODE=" + f.at("CERT_CODE"), "DATA_TYPE=" + dataType,
                        "SIGN_TYPE=" + signType, "REMARK=", "FILE_NAME="});
        return FormBody(leading);
    }
    std::optional<SoftHsmToken> token;
};

}  // namespace pwmt::test
