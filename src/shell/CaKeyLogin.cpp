// The certificate login of the main window: the server's challenge signed
// with the user's key, then the login state and the data dictionary.
#include <QDateTime>
#include <QToolButton>
#include <charconv>

#include "foundation/TextUtil.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitLog.h"
#include "foundation/UnitUtilBasicData.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilSystem.h"
#include "platform/signing/SigningControl.h"
#include "shell/AppControl.h"
#include "shell/MainUnitPWMT.h"

namespace pwmt {

namespace {

// The class name under which request failures of this file are logged.
const char kClass[] = "TForm_MainPWMT";

// Records a failed server action under kClass with its action name, before the error is rethrown
// or shown.
void LogFailure(const EASCException& e, const char* action) {
    LogRequestFailure(kClass, action, e);
}

// The first record's value of a table, empty when the table has none.
std::string FirstValue(const TDataTable* table, const std::string& field) {
    // A null table (FindTable found nothing) and an empty table both give an empty string, so
    // callers can pass FindTable's result straight in.
    if (!table || table->Count() == 0) return {};
    return table->GetRecord(0)->GetValue(field);
}

// A real number of the server; empty reads as 0, anything else not a number raises.
double ToReal(const std::string& text) {
    const std::string t = Trim(text);
    if (t.empty()) return 0;
    double value = 0;
    // from_chars ignores the locale, so "1234.5" reads the same on every desktop; the whole
    // trimmed text must be used, so " 80.5 " gives 80.5 while "12abc" raises instead of giving 12.
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec != std::errc() || end != t.data() + t.size())
        throw EASCException("'" + t + "' is not a valid floating point value");
    return value;
}

// Closes the key however the login ends.
struct KeyCloser {
    // A reference, so the key must outlive the closer; errors from CloseKey are swallowed, as a
    // destructor that runs during unwinding must not throw.
    TSBQoRNEnAndSign& key;
    ~KeyCloser() {
        try {
            key.CloseKey();
        } catch (...) {
        }
    }
};

}  // namespace

// Four steps in order: fetch a random challenge, open the key and read its certificate, sign the
// challenge, and send certificate, challenge and signature to LOGIN_BY_CA_KEY. Success needs the
// RESULT_INFO text SUCCESS and a loaded system status. Each failure tells the user and returns
// false, except a failed challenge request, which is rethrown.
bool TForm_MainPWMT::LoginByCaKey() {
    TSBQoRNEnAndSign& key = *SBQoRNEnAndSign1;
    // Declared before any return, so every exit, exceptions included, closes the key.
    KeyCloser closer{key};
    // Local time until LoginFollowUps replaces it with the server's date.
    login_.ServerDateTime = QDateTime::currentDateTime();

    std::string challenge;
    {
        std::unique_ptr<TDataTableList> reply;
        try {
            reply = TASCUtilHttp::SendAndParseAction("GET_QORN_GEN_RANDOM", rtPlain);
        } catch (const EASCException& e) {
            LogFailure(e, "GET_QORN_GEN_RANDOM");
            // Rethrown as a new EASCException with the same message and code, so the caller sees
            // the failure instead of a false return.
            throw EASCException(e.Message(), e.Code());
        }
        // A reply without a RANDOM table ends the login; a RANDOM table without a record gives an
        // empty challenge, which is still signed.
        const TDataTable* random = reply->FindTable("RANDOM");
        if (!random) {
            TUtilSystem::ShowInfo("取不到QORN随机数！");
            return false;
        }
        challenge = Trim(FirstValue(random, "RANDOM"));
    }

    bool opened = false;
    try {
        // Any std::exception while opening is reported as the client program missing; a false
        // return ends the login without a message.
        opened = key.OpenKeyForLogin();
    } catch (const std::exception&) {
        TUtilSystem::ShowInfo("未安装客户端程序!");
        return false;
    }
    std::string cert;
    // When ReadCert fails the certificate stays empty and is sent empty.
    if (opened && key.ReadCert()) cert = key.GetCert();
    if (!opened) return false;
    // The signature covers the trimmed challenge, and the same trimmed text is sent back as
    // ORIGIN_DATA.
    if (!key.SignData(challenge)) {
        key.CloseKey();
        TUtilSystem::ShowInfo("对数据签名失败！");
        return false;
    }

    std::string resultText;
    try {
        const std::string signature = key.GetSignedData();
        const std::string version = "版本号为：" + GetFileVerStr();
        auto reply = TASCUtilHttp::SendAndParse(
            "LOGIN_BY_CA_KEY",
            {"CERT_DATA", cert, "ORIGIN_DATA", challenge, "SIGN_DATA", signature, "BZ", version},
            rtLogin);
        // A reply without RESULT_INFO is reported as a mismatch between unit and certificate.
        const TDataTable* result = reply->FindTable("RESULT_INFO");
        if (!result) {
            TUtilSystem::ShowInfo("单位编号可能和证书不匹配！");
            return false;
        }
        resultText = FirstValue(result, "RESULT_INFO");
        // Unit details are optional in the reply; when UNIT_NO is present, the login state and
        // status panels 1, 3, 5 and 7 are filled before the region check, so a rejected region
        // still leaves them set.
        if (const TDataTable* unit = reply->FindTable("UNIT_NO")) {
            const std::string unitNo = Trim(FirstValue(unit, "UNIT_NO"));
            const std::string unitName =
                Trim(FirstValue(reply->FindTable("UNIT_NAME"), "UNIT_NAME"));
            login_.LoginMsgCode = FirstValue(reply->FindTable("MSG_CODE"), "MSG_CODE");
            login_.LoginMsgText = FirstValue(reply->FindTable("MSG_TEXT"), "MSG_TEXT");
            login_.UnitNo = unitNo;
            login_.UnitName = unitName;
            SetStatusText(1, "系统现在处于登录状态  ");
            SetStatusText(3, QString::fromStdString(unitNo + " "));
            SetStatusText(5, QString::fromStdString(unitName + " "));
            SetStatusText(7, QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss") + " ");
            // The unit number's first character must equal login_.RegionCode: a unit "3…" passes
            // with region "3" and fails with region "2". An empty unit number skips the check.
            if (!unitNo.empty() && unitNo.substr(0, 1) != login_.RegionCode) {
                TUtilSystem::ShowInfo("您所选择\"所在地区\"错误，请确认！");
                return false;
            }
        }
    } catch (const EASCException& e) {
        // Server errors of the login request are logged and shown, and end the login with false
        // instead of propagating.
        LogFailure(e, "LOGIN_BY_CA_KEY");
        // The server's message is shown as it stands, never as mark-up.
        ShowLoginNotice(e.Message(), false);
        return false;
    }

    bool result = false;
    // Only SUCCESS after trimming and upper-casing counts, so " success " passes; any other text
    // returns false and leaves CaLoggedIn as it was.
    if (UpperAscii(Trim(resultText)) == "SUCCESS") {
        // CaLoggedIn becomes "1" only when the data dictionary also loads; otherwise
        // ToolButton1Click runs the whole key login again on the next press.
        if (TSystemIni::LoadSystemStatus()) {
            login_.CaLoggedIn = "1";
            result = true;
        } else {
            login_.CaLoggedIn = "0";
            TUtilSystem::ShowInfo("初始化数据字典失败！");
        }
    }
    // Runs whether or not the login succeeded, once the login reply has been read.
    LoginFollowUps();
    return result;
}

// Asks the server for the session's details after a key login, each request in its own try, so one
// failure leaves the others to run. A failure is swallowed and keeps the value set just before
// that request; EdcDq keeps whatever it held. Ends by showing or hiding the navigation items for
// the unit.
void TForm_MainPWMT::LoginFollowUps() {
    const std::string unitNo = Trim(login_.UnitNo);
    try {
        // A full date-time answer is parsed first, then a date alone; anything unparsable falls
        // back to local time, and an empty SYSDATE leaves ServerDateTime as it was.
        auto reply = TASCUtilHttp::SendAndParse("GET_SYSTEN_DATE",
                                                {"FORMATTYPE", "yyyy-MM-dd HH:mm:ss"}, rtPlain);
        if (const TDataTable* date = reply->FindTable("SYSDATE")) {
            login_.ServerDateText = Trim(FirstValue(date, "SYSDATE"));
            if (!login_.ServerDateText.empty()) {
                const QString text = QString::fromStdString(login_.ServerDateText);
                QDateTime parsed = QDateTime::fromString(text, "yyyy-MM-dd HH:mm:ss");
                if (!parsed.isValid()) parsed = QDateTime::fromString(text, "yyyy-MM-dd");
                login_.ServerDateTime = parsed.isValid() ? parsed : QDateTime::currentDateTime();
            }
        }
    } catch (...) {
        // Any failure of this request resets the session date to local time.
        login_.ServerDateTime = QDateTime::currentDateTime();
    }

    login_.HasInjuryInsurance = false;
    login_.HasMaternityInsurance = false;
    try {
        auto reply =
            TASCUtilHttp::SendAndParse("QUERY_AB5B_FOR_GSSY", {"UNIT_NO", unitNo}, rtPlain);
        if (const TDataTable* list = reply->FindTable("AB5B_LIST")) {
            for (int i = 0; i < list->Count(); ++i) {
                const TDataRecord& r = *list->GetRecord(i);
                // Both flags start false and are only ever turned on, so one matching record of
                // each kind is enough.
                if (r.GetValue("AAB051") != "001") continue;
                if (r.GetValue("AAE140") == "004") login_.HasInjuryInsurance = true;
                if (r.GetValue("AAE140") == "005") login_.HasMaternityInsurance = true;
            }
        }
    } catch (...) {
    }

    login_.OnlyGssy = false;
    try {
        auto reply =
            TASCUtilHttp::SendAndParse("QUERY_ONLY_FOR_GSSY", {"UNIT_NO", unitNo}, rtPlain);
        // True for any non-blank ONLYGSSY value, whatever it says.
        login_.OnlyGssy = !Trim(FirstValue(reply->FindTable("ONLYGSSY"), "ONLYGSSY")).empty();
    } catch (...) {
    }

    try {
        auto reply =
            TASCUtilHttp::SendAndParse("QUERY_JFJS_FOR_GSSY", {"UNIT_NO", unitNo}, rtPlain);
        if (const TDataTable* list = reply->FindTable("JFJS_LIST")) {
            // Each record overwrites the four bases, so the last record's values remain; a value
            // that is not a number makes ToReal raise and abandons the remaining records, keeping
            // what was already set.
            for (int i = 0; i < list->Count(); ++i) {
                const TDataRecord& r = *list->GetRecord(i);
                login_.InjuryBaseMin = ToReal(r.GetValue("GSMIN"));
                login_.InjuryBaseMax = ToReal(r.GetValue("GSMAX"));
                login_.MaternityBaseMin = ToReal(r.GetValue("SYMIN"));
                login_.MaternityBaseMax = ToReal(r.GetValue("SYMAX"));
            }
        }
    } catch (...) {
    }

    // The first three characters of the unit number pick the region of the property lookups; a
    // shorter number is used whole.
    const std::string region = login_.UnitNo.substr(0, 3);
    // Each property is trimmed and lower-cased, so "TRUE " equals "true"; a failed request raises
    // and each caller's catch keeps its default.
    auto property = [&](const char* name) {
        auto reply = TASCUtilHttp::SendAndParse("GET_PROPERTIES_VALUE",
                                                {"KEY", name, "REGION", region}, rtPlain);
        return LowerAscii(Trim(FirstValue(reply->FindTable("VALUE"), "VALUE")));
    };
    login_.HaveToSgssy = false;
    try {
        login_.HaveToSgssy = property("HAVETOSGSSY") == "true";
    } catch (...) {
    }

    try {
        // Sends BreakdownYear, which stays empty until the breakdown window has queried.
        auto reply = TASCUtilHttp::SendAndParse(
            "GET_EDC_DQ", {"UNIT_NO", login_.UnitNo, "YEAR", login_.BreakdownYear}, rtNested);
        if (const TDataTable* dq = reply->FindTable("EDC_DQ"))
            login_.EdcDq = FirstValue(dq, "EDC_DQ");
    } catch (...) {
    }

    login_.HaveToSgssyJs = false;
    try {
        login_.HaveToSgssyJs = property("HAVETOSGSSYJS") == "true";
    } catch (...) {
    }

    // Unlike the two properties before it, this one defaults to true and only an explicit "false"
    // turns it off; a failed request keeps it true.
    login_.HaveSelected = true;
    try {
        login_.HaveSelected = property("HAVESELECTED") != "false";
    } catch (...) {
    }

    ApplyNavigationByUnit();
}

// Retiree items show only for unit numbers starting with '0' or '6', the contact and
// rights-statement items only for '1'; an empty number hides all four, and items missing from the
// bar are skipped.
void TForm_MainPWMT::ApplyNavigationByUnit() {
    const char first = login_.UnitNo.empty() ? '\0' : login_.UnitNo[0];
    const bool retirees = first == '0' || first == '6';
    const bool contact = first == '1';
    for (const char* caption : {"退休人员修改", "上传退休人员修改信息"})
        if (QToolButton* item = NavigationItem(caption)) item->setVisible(retirees);
    for (const char* caption : {"单位联系方式修改", "个人权益单打印"})
        if (QToolButton* item = NavigationItem(caption)) item->setVisible(contact);
}

}  // namespace pwmt
