// The posting breakdown: its opening (year, area list, "GET_EDC_DQ"), the
// yearly confirmation's guards in their order, the status gate, the key's
// failures, the whole confirmation signed by a SoftHSM2 key and checked by
// the local agency, the typing filters and the person search.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "agency/QueryData.h"
#include "foundation/IniFile.h"
#include "foundation/ui/GridHelpers.h"
#include "queries/BreakdownRules.h"
#include "queries/QueryFixture.h"
#include "queries/Unit_JFFJ_JSX.h"
#include "queries/Unit_SearchJFFJ.h"
#include "shell/SoftHsmToken.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

TEST(BreakdownAreaCode, SplitsAsACommaText) {
    struct Case {
        const char* text;
        std::vector<std::string> entries;
    } cases[] = {
        {"100,857", {"100", "857"}},
        {" 100  857 ", {"100", "857"}},
        {"\"10 0\",857", {"10 0", "857"}},
        {"\"a,b\" c", {"a,b", "c"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"100,,857", {"100", "", "857"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitCommaText(c.text), c.entries) << c.text;
    const struct {
        const char* unit;
        const char* area;
        bool in;
    } units[] = {{"100200300", "100,857", true},  {"857000001", "100 857", true},
                 {"100200300", "1000,85", false}, {"abc123", "ABC", false},
                 {"abc123", "\"abc\"", true},     {"10", "10", true},
                 {"100200300", "", false}};
    for (const auto& u : units)
        EXPECT_EQ(UnitInArea(u.unit, u.area), u.in) << u.unit << " " << u.area;
}

// Each key goes through both filters, and a null QChar after the call means the key was refused.
// The name filter gets a null widget and takes Chinese characters and backspace (8). The phone
// filter takes digits and backspace, and takes a dash after "0731" but not after "0731-". Space
// and Enter (13) are refused by both.
TEST(BreakdownTyping, NameTakesChineseAndPhoneDigitsAndOneDash) {
    QLineEdit phone;
    const struct {
        char16_t key;
        const char* phoneText;
        bool name, phoneTakes;
    } keys[] = {{u'张', "", true, false},      {u'a', "", false, false},
                {u'7', "", false, true},       {u' ', "", false, false},
                {8, "12", true, true},         {u'-', "0731", false, true},
                {u'-', "0731-", false, false}, {13, "", false, false}};
    for (const auto& k : keys) {
        // There are two copies because each filter may null its own argument in place, and the
        // name result must not decide the phone result.
        QChar n(k.key), p(k.key);
        ContactNameKeyPress(nullptr, n);
        // The phone text is set before each key because the dash case depends on what is already
        // typed.
        phone.setText(QString::fromUtf8(k.phoneText));
        ContactPhoneKeyPress(&phone, p);
        EXPECT_EQ(!n.isNull(), k.name) << int(k.key);
        EXPECT_EQ(!p.isNull(), k.phoneTakes) << int(k.key) << " after " << k.phoneText;
    }
}

// Opens the breakdown window with the server date fixed in March of the year after the first
// contribution year. The remembered breakdown year is cleared, so only a 查询 inside the test sets
// it.
class Breakdown : public QueryWindowTest {
protected:
    void SetUp() override {
        QueryWindowTest::SetUp();
        // y0 is the first year the local agency holds records for. The server date below is set to
        // y0 + 1, so the window's default year is y0.
        y0 = agency::ContributionYears()[0];
        // The breakdown year is the server date's previous year.
        Login().ServerDateTime = QDateTime(QDate(y0 + 1, 3, 5), QTime(10, 0));
        // The "other year" guard compares this remembered year with the year being confirmed, so a
        // test must start with it empty.
        Login().BreakdownYear.clear();
    }
    // Navigation creates the window through the main menu and leaves the instance in
    // Form_JFFJ_JSX. If navigation failed, w is null.
    TForm_JFFJ_JSX* Open() {
        EXPECT_TRUE(Navigate("个人账户记账分解"));
        w = Form_JFFJ_JSX;
        return w;
    }
    // An ASSERT in a void helper ends only the helper, so the calling test goes on after a failed
    // query.
    void Query() {
        w->BitBtn_Query()->click();
        ASSERT_TRUE(HasDataRow(w->AdvStringGrid_Main()));
    }
    // The name and phone guards read these two edits. The guard steps show that a single space
    // counts as empty.
    void Contact(const char* name, const char* phone) {
        Child<QLineEdit>(w, "edtName")->setText(QString::fromUtf8(name));
        Child<QLineEdit>(w, "edtPhone")->setText(QString::fromUtf8(phone));
    }
    std::string Y() const { return std::to_string(y0); }

    TForm_JFFJ_JSX* w = nullptr;
    int y0 = 0;
};

TEST_F(Breakdown, OpensOnLastYearAndRemembersTheQueriedYear) {
    Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "个人账户记账分解");
    auto* combo = Child<QComboBox>(w, "ComboBox1");
    // The combo holds exactly one year, the year before the server date.
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->currentText().toStdString(), Y());
    EXPECT_FALSE(Child<QDateEdit>(w, "DateTimePicker1")->isVisible());
    EXPECT_EQ(Child<QPushButton>(w, "btnOut")->text(), "导出个账信息");
    EXPECT_EQ(Child<QPushButton>(w, "BitBtn1")->toolTip(),
              "确认缴费信息无误后点此按钮，发送确认。");
    // rfind from position 0 returning 0 means the note text starts with this prefix.
    EXPECT_EQ(Child<QLabel>(w, "Label_Note")->text().toStdString().rfind("（记账分解）注意：", 0),
              0u);
    // The fixture's update.ini has no AreaCode: the letters are the server's wording.
    EXPECT_FALSE(w->UnitInAreaCode());
    // The window sends GET_EDC_DQ once on opening. YEAR stays empty while the unit is outside the
    // area code list, and the second opening below fills it.
    auto dq = RequestsOf("GET_EDC_DQ");
    ASSERT_EQ(dq.size(), 1u);
    EXPECT_EQ(dq[0].Body, FormBody({"action=GET_EDC_DQ", "UNIT_NO=100200300", "YEAR="}));

    // The query remembers the combo's year and asks for its January to December as yyyyMM,
    // starting at page 1.
    Query();
    EXPECT_EQ(Login().BreakdownYear, Y());
    EXPECT_EQ(RequestsOf("QUERY_JFFJ_INFO").back().Body,
              FormBody({"action=QUERY_JFFJ_INFO", "UNIT_NO=100200300", "CURRENT_PAGE=1",
                        "BEGINDATE=" + Y() + "01", "ENDDATE=" + Y() + "12"}));
    // Its own page counter, not the statistics window's.
    Child<QPushButton>(w, "BtnNext")->click();
    // PageNoOf keeps a separate counter per window class. The next-page click moved this window to
    // 2, while TForm_JFFJ stays at 1.
    EXPECT_EQ(PageNoOf("TForm_JFFJ_JSX"), 2);
    EXPECT_EQ(PageNoOf("TForm_JFFJ"), 1);

    w->close();
    // Flushing deferred deletes destroys the closed window, so the next Open builds a new one that
    // reads the rewritten update.ini.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The area list mixes a quoted entry with a bare one. Unit 100200300 falls in through the bare
    // "100".
    home.Write("Sys/update.ini",
               "[Download]\r\nExcelURL=" + agency.BaseUrl() + "/sbsb/\r\nAreaCode=\"857\",100\r\n");
    Open();
    EXPECT_TRUE(w->UnitInAreaCode());
    dq = RequestsOf("GET_EDC_DQ");
    ASSERT_EQ(dq.size(), 2u);
    // Once the unit is inside the area, the opening request carries the combo's year.
    EXPECT_EQ(dq[1].Fields().at("YEAR"), Y());
}

TEST_F(Breakdown, AFailedOpeningRequestIsShownAndTheWindowStays) {
    // A failure reply to the opening request must raise exactly one message and leave the window
    // visible.
    agency.OnAction("GET_EDC_DQ", [](const RecordedRequest&) {
        Reply r;
        r.Body = XmlFailure("0002", "连接超时");
        return r;
    });
    user.ExpectMessage();
    Open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
}

// Each guard stops the confirmation with its message, in this order; none
// of them reaches the key or the upload.
TEST_F(Breakdown, TheConfirmationsGuardsInTheirOrder) {
    Open();
    struct Step {
        const char* what;
        std::function<void()> prepare;
        const char* message;  // nullptr: the question answered No
    };
    // The steps build on each other. The query made in "other year" stays for the later steps, and
    // "question no" restores the year so that the question is reached.
    const Step steps[] = {
        {"no rows", [] {}, "没有数据,请点击查询！"},
        {"other year",
         [&] {
             Query();
             Login().BreakdownYear = "1999";
         },
         "统计年份与确认的缴费数据不相符，请重新查询!"},
        {"question no", [&] { Login().BreakdownYear = Y(); }, nullptr},
        {"no name", [&] { Contact(" ", "0731-8800"); }, "经办人姓名不能为空!"},
        {"no phone", [&] { Contact("张三", " "); }, "经办人电话不能为空!"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.prepare();
        // The first two guards fire before the question, so only the later steps expect it. The No
        // step expects the question answered No and then no message.
        const bool asks = std::string(s.what) != "no rows" && std::string(s.what) != "other year";
        // The first argument is the answer the mocked user gives. The second is text the question
        // is expected to hold.
        if (asks) user.ExpectQuestion(s.message != nullptr, "个人账户记账分解流程\n\r");
        if (s.message) user.ExpectMessage(s.message);
        w->BitBtn1Click();
    }
    // The question is the built-in one, LF CR after each line.
    const auto prompts = user.Prompts();
    // This takes the first recorded question, which every asking step produced with the same text.
    const auto question = std::find_if(prompts.begin(), prompts.end(),
                                       [](const PromptRecord& p) { return p.Kind == "question"; });
    ASSERT_NE(question, prompts.end());
    EXPECT_EQ(question->Text, ConfirmationQuestion(Y()));
    // The question's last line names the year being confirmed.
    EXPECT_NE(question->Text.find("不通过时，根据出错原因进行处理。\n\r是否发送" + Y() +
                                  "年养老缴费确认信息？"),
              std::string::npos);
    // No step got past its guard, so there is no status query, no key call and no upload.
    EXPECT_TRUE(RequestsOf("QUERY_YLJF_STATUS").empty());
    for (auto* key : keys) EXPECT_TRUE(key->Calls.empty());
    EXPECT_TRUE(RequestsOf("RECEIVE_JFFJ_INFO_NEW").empty());
}

// "1" and "2" refuse a second confirmation; any other status goes on.
TEST_F(Breakdown, TheStatusGate) {
    Open();
    Query();
    Contact("张三", "0731-8800");
    const struct {
        const char* status;  // nullptr: no table
        const char* message;
    } cases[] = {{"1", "记录已提交,不能再提交!"},
                 {" 2 ", "记录已审核通过,不能再提交!"},
                 {"3", "发送确认信息成功！"},
                 {nullptr, "发送确认信息成功！"}};
    // The upload always succeeds here, so every status that passes the gate ends with the success
    // message.
    agency.OnAction("RECEIVE_JFFJ_INFO_NEW", XmlReply({}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status ? c.status : "none");
        const char* status = c.status;
        // The lambda copies the status pointer, so it does not hold a reference to the loop's
        // case.
        agency.OnAction("QUERY_YLJF_STATUS", [status](const RecordedRequest&) {
            // A null status gives an empty reply, that is, no STATUS table at all.
            return status ? XmlReply({{"STATUS", {{"STATUS", status}}}}) : XmlReply({});
        });
        user.ExpectQuestion(true);
        user.ExpectMessage(c.message);
        w->BitBtn1Click();
    }
    EXPECT_EQ(RequestsOf("QUERY_YLJF_STATUS").back().Body,
              FormBody({"action=QUERY_YLJF_STATUS", "UNIT_NO=100200300", "YEAR=" + Y()}));
    const auto sent = RequestsOf("RECEIVE_JFFJ_INFO_NEW");
    // Only the two passing cases upload. Each upload carries the status that was read: "3", then
    // empty when no table came back.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].Fields().at("STATUS"), "3");
    EXPECT_EQ(sent[1].Fields().at("STATUS"), "");
}

// Each key failure stops with its message; the key is closed, nothing sent.
TEST_F(Breakdown, KeyFailuresStopBeforeTheUpload) {
    Open();
    Query();
    Contact("张三", "0731-8800");
    agency.OnAction("QUERY_YLJF_STATUS", XmlReply({}));
    const struct {
        const char* message;
        std::function<void(ScriptedSigningControl&)> script;
    } cases[] = {
        {"打开证书失败！", [](ScriptedSigningControl& k) { k.OpenResult = false; }},
        {"读取证书失败！", [](ScriptedSigningControl& k) { k.ReadCertResult = false; }},
        {"对数字签名失败！", [](ScriptedSigningControl& k) { k.SignResult = false; }},
    };
    ASSERT_EQ(keys.size(), 1u);  // the window's own control
    ScriptedSigningControl& key = *keys[0];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Assigning a fresh control resets the script and the call list for each case, while the
        // window keeps the same object.
        key = ScriptedSigningControl();
        // Each script fails one step: opening the key, reading the certificate, or signing.
        c.script(key);
        user.ExpectQuestion(true);
        user.ExpectMessage(c.message);
        w->BitBtn1Click();
        ASSERT_FALSE(key.Calls.empty());
        // Whichever step fails, the key's last recorded call is CloseKey.
        EXPECT_EQ(key.Calls.back(), "CloseKey");
    }
    EXPECT_TRUE(RequestsOf("RECEIVE_JFFJ_INFO_NEW").empty());
}

// A failed upload is logged and told in an information box, not raised.
TEST_F(Breakdown, AFailedUploadIsToldNotRaised) {
    Open();
    Query();
    Contact("张三", "0731-8800");
    agency.OnAction("QUERY_YLJF_STATUS", XmlReply({}));
    agency.OnAction("RECEIVE_JFFJ_INFO_NEW", [](const RecordedRequest&) {
        Reply r;
        r.Body = XmlFailure("3009", "服务器忙，请稍后再试");
        return r;
    });
    user.ExpectQuestion(true);
    user.ExpectMessage("服务器忙，请稍后再试");
    // The upload failure must not escape BitBtn1Click. Its text reaches the user as the expected
    // message.
    EXPECT_NO_THROW(w->BitBtn1Click());
}

// The whole road with a SoftHSM2 key: the agency checks the signature over
// the trimmed text and stores the confirmation, so it cannot go twice.
TEST_F(Breakdown, ConfirmsLastYearWithTheKey) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    SoftHsmToken token;
    // The PKCS#11 module path goes under section KEY of Setting.ini.
    IniFile(home.File("Sys/Setting.ini")).WriteString("KEY", "Pkcs11Module", kSoftHsmModule);
    const std::string pin = token.Settings().UserPin;
    // Every signing control the window creates from here on is a PKCS#11 one. Its PIN callback
    // answers with the token's user PIN, so no PIN prompt is shown.
    SetSigningControlFactory([pin] {
        return CreatePkcs11SigningControl(
            [pin](const std::string&) { return std::optional<std::string>(pin); });
    });
    Open();
    Query();
    Contact("张三", "0731-88001234");
    user.ExpectQuestion(true);
    user.ExpectMessage("发送确认信息成功！");
    w->BitBtn1Click();
    const auto sent = RequestsOf("RECEIVE_JFFJ_INFO_NEW");
    ASSERT_EQ(sent.size(), 1u);
    const auto f = sent[0].Fields();
    // The signed text joins its fields with "||". It holds the unit number, the combo year and the
    // contact exactly as typed.
    const std::string text = "单位编号：100200300||个人账户记账分解年份：" + Y() +
                             "||经办人姓名：张三||经办人电话：0731-88001234||"
                             "内容：对上一年度的缴费人数，缴费基数，缴费月数核对无误";
    EXPECT_EQ(f.at("textOriginData"), text);
    EXPECT_EQ(f.at("XXLX"), "12");
    // The sign date is the server date, March 5 of y0 + 1, written with zero-padded month and day.
    EXPECT_EQ(f.at("SignDate"), std::to_string(y0 + 1) + "年03月05日");
    EXPECT_FALSE(f.at("textCert").empty());
    // Only the field names are compared here, in the order the body carries them.
    std::vector<std::string> names;
    for (const QString& pair : QString::fromStdString(sent[0].Body).split('&'))
        names.push_back(pair.section('=', 0, 0).toStdString());
    EXPECT_EQ(names,
              (std::vector<std::string>{"action", "SBCODE", "YEAR", "STATUS", "UNITNAME", "XXLX",
                                        "SignDate", "textOriginData", "textCert", "textSignData"}));

    // Sent: the status gate refuses a second confirmation.
    user.ExpectQuestion(true);
    // The agency stored the first upload, so the next status query refuses a second one.
    user.ExpectMessage("记录已提交,不能再提交!");
    w->BitBtn1Click();
    EXPECT_EQ(RequestsOf("RECEIVE_JFFJ_INFO_NEW").size(), 1u);
}

// 信息查找 finds the person's page and row; the breakdown moves there.
TEST_F(Breakdown, TheSearchJumpsToThePersonsPageAndRow) {
    Open();
    Query();
    const auto people = agency::UnitContributors(kUnit);
    const std::string name = people[31].Name;  // page 2, row 7
    bool searched = false;
    // The callback drives the search window while it is modal. It closes m in every case so the
    // modal loop ends even if the cast fails.
    onNextModal([&](QWidget* m) {
        auto* s = qobject_cast<TForm_SearchJFFJ*>(m);
        searched = s != nullptr;
        if (s) {
            EXPECT_EQ(s->windowTitle(), "个人缴费信息查找");
            // With both conditions empty, the search refuses with a message.
            user.ExpectMessage("查询条件不能为空，至少输入一个条件！");
            s->Button1Click();
            // A name the agency does not know, padded with spaces, gives the not-found message.
            Child<QLineEdit>(s, "edtAac003")->setText(" 无此人 ");
            user.ExpectMessage("未查询到满足条件的数据！");
            s->Button1Click();
            // This third search succeeds, so no message is expected for it.
            Child<QLineEdit>(s, "edtAac003")->setText(QString::fromStdString(name));
            s->Button1Click();
        }
        m->close();
    });
    Child<QPushButton>(w, "Button1")->click();
    ASSERT_TRUE(searched);
    // The row-number request uses the queried year's month range, an empty ID and the name as
    // typed.
    EXPECT_EQ(
        RequestsOf("QUERY_JFFJ_INFO_ROWNUM").back().Body,
        FormBody({"action=QUERY_JFFJ_INFO_ROWNUM", "UNIT_NO=100200300", "BEGINDATE=" + Y() + "01",
                  "ENDDATE=" + Y() + "12", "AAC002=", "AAC003=" + name}));
    // The breakdown moves to the found page and reloads it with CURRENT_PAGE 2.
    EXPECT_EQ(w->Paged()->PageNo(), 2);
    EXPECT_EQ(RequestsOf("QUERY_JFFJ_INFO").back().Fields().at("CURRENT_PAGE"), "2");
    AdvStringGrid* grid = w->AdvStringGrid_Main();
    // The found row is selected with the current cell in column 3.
    EXPECT_EQ(grid->Row(), 7);
    EXPECT_EQ(grid->currentIndex().column(), 3);
    // On page 2 the forward buttons stay enabled, so the data runs past this page.
    EXPECT_TRUE(Child<QPushButton>(w, "btnLast")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(w, "BtnNext")->isEnabled());
}

}  // namespace
