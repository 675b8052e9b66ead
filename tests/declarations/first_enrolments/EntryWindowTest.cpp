// The first-enrolment entry window against the local agency: the saved
// record's bytes and signature, the boxes in both modes, the save checks in
// one table, the ID check, the farmer-worker rules and what a save does
// after the agency has taken it.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "agency/Ac6aStore.h"
#include "declarations/common/DeclarationChanges.h"
#include "declarations/first_enrolments/EntryDictionary.h"
#include "declarations/first_enrolments/FirstEnrolmentEntryOpen.h"
#include "declarations/first_enrolments/Unit_AddEmployeePsnlInfo.h"
#include "foundation/IniFile.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitHttpClient.h"
#include "foundation/UnitLog.h"
#include "foundation/UnitUtilBasicData.h"
#include "shell/SoftHsmToken.h"
#include "support/LostAnswer.h"
#include "support/RequestBodies.h"
#include "support/qt/LoggedInWindowTest.h"
#include "support/qt/ModalHelpers.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// An 18-character ID with its check character.
std::string WithCheckDigit(const std::string& first17) {
    // Each of the 17 leading digits is multiplied by the weight at its own position. first17 must
    // hold at least 17 characters, all digits, since each is read as its offset from '0'.
    static const int weights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    // Indexed by the weighted sum modulo 11, so a remainder of 0 gives '1', 2 gives 'X' and 8
    // gives '4'.
    static const char checks[] = "10X98765432";
    int sum = 0;
    for (int i = 0; i < 17; ++i) sum += (first17[i] - '0') * weights[i];
    // Worked case: for 11010519850612003 the products add up to 195, and 195 % 11 = 8 picks '4',
    // so kId ends in 4. For 11010519850612019 the sum is 211, and 211 % 11 = 2 gives the 'X' that
    // the x-ending case below asserts.
    return first17 + checks[sum % 11];
}

// Computed once from WithCheckDigit, so every test that types, sends or expects this ID uses the
// same 18-character value with a matching check character.
const std::string kId = WithCheckDigit("11010519850612003");  // a man born 1985-06-12

// The fields of a body in order, decoded (the action line left out).
std::vector<std::pair<std::string, std::string>> BodyFields(const std::string& body) {
    // Each '&'-separated pair is split at its first '='. The name is form-decoded, and the value
    // is form-decoded and then converted from GBK to UTF-8, so it compares directly with the UTF-8
    // literals in the tests. Order and repeated names are kept as sent.
    std::vector<std::pair<std::string, std::string>> out;
    std::stringstream in(body);
    for (std::string pair; std::getline(in, pair, '&');) {
        // A pair with no '=' becomes a name with an empty value, because substr(0, npos) takes the
        // whole pair as the name.
        const size_t eq = pair.find('=');
        const std::string name = FormDecode(pair.substr(0, eq));
        // The action pair is dropped wherever it stands, so callers see only the declaration's own
        // fields.
        if (name == "action") continue;
        out.emplace_back(name,
                         eq == std::string::npos ? "" : GbkToUtf8(FormDecode(pair.substr(eq + 1))));
    }
    return out;
}

// Returns the value of the first field with that name. '<missing>' marks an absent field, so a
// test expecting "" (a blank serial) still fails if the field was not sent at all.
std::string FieldOf(const std::vector<std::pair<std::string, std::string>>& fields,
                    const std::string& name) {
    for (const auto& [n, v] : fields)
        if (n == name) return v;
    return "<missing>";
}

// Fixture that owns at most one entry window at a time through the QPointer window, since each
// Open helper deletes the previous one first. RequestsOf is re-exported as public so the table
// lambdas below, which only get a PersonEntry&, can read the agency's requests.
class PersonEntry : public LoggedInWindowTest {
public:
    using LoggedInWindowTest::RequestsOf;
    void SetUp() override {
        // The base set-up runs first, and the dictionary texts are loaded after it but before any
        // test opens a window, so the texts that Pick and Row use are known when the window fills
        // its lists.
        LoggedInWindowTest::SetUp();
        LoadEntryDictionary();
        // Region 1 is the default. Tests that need another region set RegionCode themselves before
        // opening a window.
        Login().RegionCode = "1";
    }
    void TearDown() override {
        // QPointer reads null once the window is gone, so this deletes nothing if the window was
        // already freed. It runs before the base tear-down so the window goes first.
        delete window.data();
        LoggedInWindowTest::TearDown();
    }
    // A scripted key signs anything; the agency then takes the upload unchecked.
    void AcceptUnsignedUploads() {
        // Both save paths are scripted: RECEIVE_UPDATE_EMPLOYEE_INFO_NEW for new declarations and
        // UPDATE_NEW_ADD_EMPLOYEE_INFO for re-edits, as the mode table below shows.
        agency.OnAction("RECEIVE_UPDATE_EMPLOYEE_INFO_NEW", XmlReply({}));
        agency.OnAction("UPDATE_NEW_ADD_EMPLOYEE_INFO", XmlReply({}));
    }
    void OpenNew() {
        // Deleting any earlier window first lets a test open several windows in a row with window
        // always pointing at the newest. show() makes the visibility checks meaningful.
        delete window.data();
        window = new TForm_AddEmployeePsnlInfo();
        window->SetUpNew();
        window->show();
    }
    void OpenModify(const TDataRecord& row, bool asNew = false) {
        delete window.data();
        window = new TForm_AddEmployeePsnlInfo();
        // asNew is passed through. With true, a refused row reopens in the new mode with the new
        // defaults, as NewAfterAReEditCarriesNoSerial checks.
        window->SetUpModify(row, asNew);
        window->show();
    }
    // A list row of an unsubmitted declaration: codes shown as texts.
    static std::unique_ptr<TDataRecord> Row(const std::string& injury,
                                            const std::string& maternity) {
        // The texts must be dictionary texts, which map to codes: 参保缴费 gives 001 and 未参保 gives
        // 000. AAB034 and BAEAI6 are raw values, while BAEBA6, BAEAJ6 and BAEAX9 are the serial
        // and hidden values a re-edit must send back.
        auto r = std::make_unique<TDataRecord>();
        const std::pair<const char*, std::string> cells[] = {
            {"AAB001", kUnit},         {"AAC002", kId},
            {"AAC003", "王二"},        {"AAC004", "男"},
            {"AAC005", "汉族"},        {"AAC006", "1985-06-12"},
            {"AAC007", "2026-01-01"},  {"BAEAF7", "普通职工"},
            {"AAC011", "大学本科"},    {"AAC012", "工人"},
            {"AAC017", "未婚"},        {"AAC009", "城镇（非农业户口）"},
            {"AAC010", "北京"},        {"AAE007", "100010"},
            {"AAE005", "13800000000"}, {"AAE006", "北京市东城区一号"},
            {"BAEA78", "2026-02-01"},  {"AAB034", "857100"},
            {"BIAA05", "棠陵市本级"},  {"AAC008", "在职"},
            {"AAB033", "税务征收"},    {"AAC013", "城镇合同制职工"},
            {"AAC020", "无"},          {"BAEAF2", "2026-02-01"},
            {"BAEAF1", "参保缴费"},    {"BAEAP3", injury},
            {"BAEAP5", maternity},     {"BAEAI6", "202602"},
            {"BAEAJ4", "3000"},        {"BAEAJ5", "3000"},
            {"BAEA87", "000"},         {"BAEAJ6", "1234"},
            {"BAEAX9", "7"},           {"BAEBA6", "6026000007"},
            {"BAEA88", "未提交"},
        };
        for (const auto& [f, v] : cells) r->SetValue(f, v);
        return r;
    }
    // Widgets are found by object name, so renaming one in the window breaks these helpers and
    // every test that uses them.
    QLineEdit* Edit(const char* name) { return Child<QLineEdit>(window, name); }
    QComboBox* List(const char* name) { return Child<QComboBox>(window, name); }
    QDateEdit* Date(const char* name) { return Child<QDateEdit>(window, name); }
    void Pick(const char* list, const char* text) {
        QComboBox* box = List(list);
        const int i = box->findText(QString::fromUtf8(text));
        // A fatal assertion in a void helper only returns from Pick, not from the test. The
        // failure is recorded, but the calling test goes on with the list unchanged.
        ASSERT_GE(i, 0) << text;
        box->setCurrentIndex(i);
    }
    // Every required field that opening leaves blank.
    void FillPerson(const std::string& id = kId) {
        // Lists it does not touch (nation, region, status and others) keep their opening defaults,
        // which the byte-for-byte test expects, for example AAC005=01 and BIAA05=857100. Both
        // bases are 3000, inside the 1800 to 9000 range the label shows.
        Edit("edtAAC002")->setText(QString::fromStdString(id));
        Edit("edtAAC003")->setText("王二");
        Pick("cbbAAC004", "男");
        Date("dtpAAC006")->setDate(QDate(1985, 6, 12));
        Pick("cbbBAEAF7", "普通职工");
        Pick("cbbAAC011", "大学本科");
        Pick("cbbAAC012", "工人");
        Pick("cbbAAC017", "未婚");
        Edit("edtAAC010")->setText("北京");
        Edit("edtAAE007")->setText("100010");
        Edit("edtAAE005")->setText("13800000000");
        Edit("edtAAE006")->setText("北京市东城区一号");
        Edit("edtGsjs")->setText("3000");
        Edit("edtSyjs")->setText("3000");
    }
    // Saves and returns the exact messages shown by it.
    std::vector<std::string> Save() {
        // Only prompts added by this click are returned. Taking the count first keeps messages
        // from earlier steps, such as leaving the ID, out of the result.
        const size_t before = user.Prompts().size();
        // Calls the save handler directly, so any exception it throws reaches the test. The
        // refusal and lost-answer tests call it the same way to catch those exceptions.
        window->BitBtn1Click();
        std::vector<std::string> shown;
        const auto prompts = user.Prompts();
        for (size_t i = before; i < prompts.size(); ++i) shown.push_back(prompts[i].Text);
        return shown;
    }
    // Null until a test opens a window, and null again after that window is deleted.
    QPointer<TForm_AddEmployeePsnlInfo> window;
};

// With a SoftHSM2 key: the save checks the ID again, then sends the 72
// fields and the signature record in their order; the local agency checks
// the signature and keeps the declaration, so the same person is refused
// the next time after signing, with nothing sent.
TEST_F(PersonEntry, SaveSendsTheRecordAndTheSignatureByteForByte) {
    // This test needs a real signature that the local agency can verify, so it is skipped without
    // SoftHSM2.
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    SoftHsmToken token;
    // From here the window signs with the token's key. No upload is scripted, so the agency itself
    // checks the signature.
    UseSoftHsmKey(token);
    OpenNew();
    FillPerson();
    // Registered before Save so that the success prompt raised during the click is the expected
    // one.
    user.ExpectMessage("保存数据成功！");
    EXPECT_EQ(Save(), std::vector<std::string>{"保存数据成功！"});

    const auto requests = agency.Requests();
    std::vector<std::string> actions;
    // Only the ID check and the upload are kept, in the order sent. Other requests made during the
    // save cannot upset the order check, which requires the check to come first.
    for (const auto& r : requests)
        if (r.Action == "CHECK_NEWADD_EMPLYEE_BY_IDD_NEW" ||
            r.Action == "RECEIVE_UPDATE_EMPLOYEE_INFO_NEW")
            actions.push_back(r.Action);
    EXPECT_EQ(actions, (std::vector<std::string>{"CHECK_NEWADD_EMPLYEE_BY_IDD_NEW",
                                                 "RECEIVE_UPDATE_EMPLOYEE_INFO_NEW"}));
    const auto uploads = RequestsOf("RECEIVE_UPDATE_EMPLOYEE_INFO_NEW");
    ASSERT_EQ(uploads.size(), 1u);
    const auto f = uploads[0].Fields();
    // The signed text holds the signing date taken from the server date, the unit, an empty
    // personal number for a new person, the ID, and the status part given by the ticked boxes.
    const std::string text =
        "签名日期：2026年03月05日||单位编号：100200300||个人编号：||身份证号码：" + kId +
        "||工伤生育首次增员状态：是||";
    EXPECT_EQ(f.at("textOriginData"), text);
    // The signature must verify against the token's certificate over the same text that went out
    // as textOriginData.
    EXPECT_TRUE(VerifyGbkSignature(token.CertBase64(), text, f.at("textSignData")));

    // Blank fields go out with their defaults; the data record first, then
    // the signature record.
    std::vector<std::string> lines = {"BAEA86=1",
                                      "BAEA88=2",
                                      "AAB001=100200300",
                                      "AAC002=" + kId,
                                      "AAC003=王二",
                                      "AAC004=1",
                                      "AAC012=001",
                                      "AAC005=01",
                                      "AAC011=21",
                                      "AAC017=10",
                                      "BAEA97=0",
                                      "BAEAF7=001",
                                      "AAC013=11",
                                      "AAC014=999",
                                      "AAC015=999",
                                      "AAC020=999",
                                      "AAC009=001",
                                      "AAC010=北京",
                                      "AAE007=100010",
                                      "AAE005=13800000000",
                                      "AAE006=北京市东城区一号",
                                      "BAEA74=",
                                      "AAC006=1985-06-12",
                                      "AAC007=2026-03-05",
                                      "BAEA78=2026-03-05",
                                      "AAB034=857100",
                                      "BAEAF2=2026-03-05",
                                      "BICA01=0",
                                      "BIAA05=857100",
                                      "BAEAF1=001",
                                      "BAEAP1=",
                                      "BAEAP3=001",
                                      "BAEAP5=001",
                                      "BAEAP7=",
                                      "AAC008=001",
                                      "AAB033=003",
                                      "BAEAE2=0",
                                      "BAEAI3=",
                                      "BAEAI4=0",
                                      "BAEAI5=",
                                      "BAEAI6=202603"};
    // The expected lines are in sent order with values before encoding. Dictionary fields carry
    // codes (男 becomes 1, 汉族 01), dates left alone take the server date 2026-03-05, and BAEAI6 is
    // its year and month. The pre-account lines go between BAEAI6 and BAEA87.
    for (std::string& l : PreAccountLines({{"BAEAJ4", "3000"}, {"BAEAJ5", "3000"}}))
        lines.push_back(std::move(l));
    lines.insert(lines.end(), {"BAEA87=000", "BAEA85=", "BAEA92=00", "BAEA94=00",
                               "BAEAP9=", "BAEAQ6=0", "BAEBA6=", "XGBZ=1", "XXLX=03",
                               "textCert=" + f.at("textCert"), "textOriginData=" + text,
                               "textSignData=" + f.at("textSignData"), "SignDate=2026年03月05日"});
    // 41 listed lines plus 13 appended make 54, so this count holds only if PreAccountLines gives
    // 23 lines for these two bases.
    ASSERT_EQ(lines.size(), 77u);
    std::string expected;
    // Each line becomes '&' plus its encoded form, and the whole block must appear in the body
    // unbroken.
    for (const std::string& line : lines) expected += "&" + EncodeFormLine(line);
    // Found by search, then both ends are pinned. Nothing may follow the block, and only the
    // encoded action line may precede it, so the body is exactly the action line plus these 77
    // lines.
    const size_t at = uploads[0].Body.find(expected);
    ASSERT_NE(at, std::string::npos) << uploads[0].Body;
    EXPECT_EQ(uploads[0].Body.substr(at + expected.size()), "");
    EXPECT_EQ(uploads[0].Body.substr(0, at),
              EncodeFormLine("action=RECEIVE_UPDATE_EMPLOYEE_INFO_NEW"));

    // Reset for the next person: the person gone, unit and boxes kept.
    EXPECT_TRUE(Edit("edtAAC002")->text().isEmpty());
    EXPECT_TRUE(Edit("edtAAC003")->text().isEmpty());
    EXPECT_EQ(List("cbbAAC004")->currentText().trimmed(), "");
    EXPECT_EQ(List("cbbAAC005")->currentText(), "汉族");
    EXPECT_EQ(Edit("edtAAB001")->text(), "100200300");
    // The base typed for the last person stays, along with the nation default and the ticked
    // injury box.
    EXPECT_EQ(Edit("edtGsjs")->text(), "3000");
    EXPECT_TRUE(Child<QCheckBox>(window, "cbGs")->isChecked());

    // The same person again: the agency knows the declaration now.
    FillPerson();
    // The ID check made at save time now answers that the declaration exists. The save stops
    // before any upload and keeps the typed ID.
    user.ExpectMessage("该人员已申报首次参保");
    Save();
    EXPECT_EQ(RequestsOf("RECEIVE_UPDATE_EMPLOYEE_INFO_NEW").size(), 1u);
    EXPECT_EQ(Edit("edtAAC002")->text().toStdString(), kId);
}

// The agency's refusal comes after the key has signed: nothing is sent and
// the key is closed before the message.
TEST_F(PersonEntry, TheAgencysRefusalAfterSigningSendsNothing) {
    // The ID check at save time is answered with a message, which the window shows as the refusal.
    agency.OnAction("CHECK_NEWADD_EMPLYEE_BY_IDD_NEW",
                    XmlReply({{"MSG", {{"MSG", "该人员已参保！"}}}}));
    OpenNew();
    FillPerson();
    user.ExpectMessage("该人员已参保！");
    EXPECT_EQ(Save(), std::vector<std::string>{"该人员已参保！"});
    EXPECT_TRUE(RequestsOf("RECEIVE_UPDATE_EMPLOYEE_INFO_NEW").empty());
    // keys records each key the window opened; the last one belongs to this save.
    ASSERT_FALSE(keys.empty());
    const auto& calls = keys.back()->Calls;
    ASSERT_FALSE(calls.empty());
    // The key had already signed when the refusal came, and its last call closes it.
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                            [](const std::string& c) { return c.rfind("SignData:", 0) == 0; }));
    EXPECT_EQ(calls.back(), "CloseKey");
    EXPECT_EQ(Edit("edtAAC003")->text(), "王二");  // nothing reset
}

// XGBZ, the two flags and the end of the signed text by mode and boxes.
TEST_F(PersonEntry, ModeAndBoxesDecideTheMarkTheFlagsAndTheSignedText) {
    AcceptUnsignedUploads();
    // One row per save. A new save with both boxes ticked sends XGBZ 1, and with both unticked it
    // sends XGBZ 0 and 000 flags. A unit without maternity insurance sends maternity 000. A
    // re-edit always sends XGBZ 1 and a second status part reading 是, even when the row's flags
    // were 000.
    struct Case {
        bool modify;
        bool hasMaternity;  // the unit's maternity insurance
        bool injury, maternity;
        const char* xgbz;
        const char* p3;
        const char* p5;
        const char* tail;
    } cases[] = {
        {false, true, true, true, "1", "001", "001", "工伤生育首次增员状态：是||"},
        {false, true, false, false, "0", "000", "000", "工伤生育首次增员状态：否||"},
        {false, false, true, false, "1", "001", "000", "工伤生育首次增员状态：是||"},
        {true, true, true, true, "1", "001", "001",
         "工伤生育首次增员状态：是||工伤生育首次增员状态：是||"},
        {true, true, false, false, "1", "000", "000",
         "工伤生育首次增员状态：否||工伤生育首次增员状态：是||"},
    };
    for (const auto& c : cases) {
        // Labels each failure with the case's four flags.
        SCOPED_TRACE(testing::Message() << c.modify << c.hasMaternity << c.injury << c.maternity);
        // Cleared so that each case finds exactly one upload of its own.
        agency.ClearRequests();
        // Set before the window opens so that it applies to this case's window.
        Login().HasMaternityInsurance = c.hasMaternity;
        const auto row = Row(c.injury ? "参保缴费" : "未参保", c.maternity ? "参保缴费" : "未参保");
        if (c.modify) {
            OpenModify(*row);
            // A re-edit ticks the boxes from the row's flags.
            EXPECT_EQ(Child<QCheckBox>(window, "cbGs")->isChecked(), c.injury);
            EXPECT_EQ(Child<QCheckBox>(window, "cbSy")->isChecked(), c.maternity);
        } else {
            OpenNew();
            FillPerson();
            Child<QCheckBox>(window, "cbGs")->setChecked(c.injury);
            Child<QCheckBox>(window, "cbSy")->setChecked(c.maternity);
            if (c.injury) Edit("edtGsjs")->setText("3000");
            if (c.maternity) Edit("edtSyjs")->setText("3000");
        }
        user.ExpectMessage("保存数据成功！");
        EXPECT_EQ(Save(), std::vector<std::string>{"保存数据成功！"});
        const auto uploads = RequestsOf(c.modify ? "UPDATE_NEW_ADD_EMPLOYEE_INFO"
                                                 : "RECEIVE_UPDATE_EMPLOYEE_INFO_NEW");
        ASSERT_EQ(uploads.size(), 1u);
        const auto fields = BodyFields(uploads[0].Body);
        EXPECT_EQ(FieldOf(fields, "XGBZ"), c.xgbz);
        EXPECT_EQ(FieldOf(fields, "BAEAP3"), c.p3);
        EXPECT_EQ(FieldOf(fields, "BAEAP5"), c.p5);
        const std::string text = FieldOf(fields, "textOriginData");
        const std::string tail = c.tail;
        // Keeps the substr below from running on a text shorter than the tail.
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
        // The personal-number part must start exactly where the unit part ends, so the signed text
        // keeps unit, then personal number, with nothing between.
        EXPECT_EQ(text.find("个人编号：||"), text.find("||单位编号：100200300||") +
                                                 std::string("||单位编号：100200300||").size());
        // The key is closed after each save, in both modes.
        EXPECT_EQ(keys.back()->Calls.back(), "CloseKey");
        if (c.modify) {
            // The re-edit carries its serial and the row's hidden history, and closes.
            EXPECT_EQ(FieldOf(fields, "BAEBA6"), "6026000007");
            EXPECT_EQ(FieldOf(fields, "BAEAJ6"), "1234");
            EXPECT_EQ(FieldOf(fields, "BAEAX9"), "7");
            // The work date comes from the row (2026-01-01), not from the server date a new save
            // would use.
            EXPECT_EQ(FieldOf(fields, "AAC007"), "2026-01-01");
            // A re-edit save closes the window as accepted, unlike a new save, which clears it for
            // the next person.
            EXPECT_EQ(window->result(), QDialog::Accepted);
            EXPECT_FALSE(window->isVisible());
        }
    }
}

// A new declaration after a re-edit has no serial, and a refused row
// reopened as new takes the new defaults.
TEST_F(PersonEntry, NewAfterAReEditCarriesNoSerial) {
    AcceptUnsignedUploads();
    const auto row = Row("参保缴费", "参保缴费");
    // This save closes the window and goes out as UPDATE_NEW_ADD_EMPLOYEE_INFO, so it adds nothing
    // to the uploads counted below.
    OpenModify(*row);
    user.ExpectMessage("保存数据成功！");
    Save();
    OpenNew();
    FillPerson();
    user.ExpectMessage("保存数据成功！");
    Save();
    const auto uploads = RequestsOf("RECEIVE_UPDATE_EMPLOYEE_INFO_NEW");
    ASSERT_EQ(uploads.size(), 1u);
    // The result is empty rather than '<missing>': the serial field is sent, but the re-edit's
    // serial does not carry into the next window.
    EXPECT_EQ(FieldOf(BodyFields(uploads[0].Body), "BAEBA6"), "");

    // The row has a region code outside the dictionary, no status and an old pension date. Opened
    // with asNew=true, all three must be replaced by the new defaults.
    auto refused = Row("参保缴费", "参保缴费");
    refused->SetValue("AAB034", "857999");
    refused->SetValue("AAC008", "");
    refused->SetValue("BAEAF2", "2025-01-01");
    OpenModify(*refused, true);
    EXPECT_EQ(window->Mode(), "新增");
    EXPECT_EQ(Edit("edtAAB034")->text(), "857100");
    EXPECT_EQ(List("cbbAAC008")->currentText(), "在职");
    EXPECT_EQ(List("cbbBIAA05")->currentText(), "棠陵市本级");
    EXPECT_EQ(Date("dtpBAEAF2")->date(), QDate(2026, 3, 5));
    EXPECT_EQ(Edit("edtBAEAI6")->text(), "202603");
    EXPECT_EQ(Edit("edtAAC003")->text(), "王二");
    // The bases of a new declaration are typed again.
    EXPECT_TRUE(Edit("edtGsjs")->text().isEmpty());
    Edit("edtGsjs")->setText("3000");
    Edit("edtSyjs")->setText("3000");
    user.ExpectMessage("保存数据成功！");
    Save();
    const auto again = RequestsOf("RECEIVE_UPDATE_EMPLOYEE_INFO_NEW");
    // This upload is the second; the earlier new save was the first.
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(FieldOf(BodyFields(again[1].Body), "BAEBA6"), "");
    // Sent as new: no serial, and XGBZ 1 as for a new save with both boxes ticked.
    EXPECT_EQ(FieldOf(BodyFields(again[1].Body), "XGBZ"), "1");
}

// The save checks: dates, regions, bases, lengths and IDs.
TEST_F(PersonEntry, SaveChecksInOneTable) {
    AcceptUnsignedUploads();
    // Source of the long address cases. The assert below ensures it has at least 26 characters, so
    // left(26) really gives 26.
    const std::string chinese25 = "北京市东城区东华门街道王府井大街一号院二号楼三单元四零一室";
    ASSERT_GE(CharCount(chinese25), 26);
    // Each case gives a region, a server date, a change on top of FillPerson, the only message the
    // save may show, and an optional check afterwards. Postcodes: region 1 takes 3 or 6 digits but
    // not 4, and region 7 wants 6. Region 7 addresses need at least 6 characters.
    struct Case {
        const char* name;
        const char* region;
        QDate server;
        std::function<void(PersonEntry&)> change;
        const char* message;  // the one message shown
        std::function<void(PersonEntry&)> after;
    } cases[] = {
        {"15-digit ID", "1", QDate(2026, 3, 5),
         [](PersonEntry& t) { t.Edit("edtAAC002")->setText("110105850612003"); },
         "身份证号码必须是18位！", nullptr},
        {"wrong check character", "1", QDate(2026, 3, 5),
         [](PersonEntry& t) {
             std::string id = kId;
             // Swaps the last character between '1' and '2', so the check character is always
             // wrong; kId ends in '4', which becomes '1'.
             id.back() = id.back() == '1' ? '2' : '1';
             t.Edit("edtAAC002")->setText(QString::fromStdString(id));
         },
         "身份证号码规则出错，您输入的是无效身份证号码！", nullptr},
        {"blank name", "1", QDate(2026, 3, 5),
         [](PersonEntry& t) { t.Edit("edtAAC003")->setText("  "); }, "姓名不能为空！", nullptr},
        {"three-digit postcode", "1", QDate(2026, 3, 5),
         [](PersonEntry& t) { t.Edit("edtAAE007")->setText("100"); }, "保存数据成功！", nullptr},
        {"three-digit postcode in region 7", "7", QDate(2026, 3, 5),
         [](PersonEntry& t) { t.Edit("edtAAE007")->setText("100"); }, "邮政编码长度应为6位！",
         nullptr},
        {"four-digit postcode", "1", QDate(2026, 3, 5),
         [](PersonEntry& t) { t.Edit("edtAAE007")->setText("1000"); }, "邮政编码长度不正确！",
         nullptr},
        {"five-character address in region 7", "7", QDate(2026, 3, 5),
         [](PersonEntry& t) { t.Edit("edtAAE006")->setText("北京东城区"); },
         "通讯地址不能少于6个汉字！", nullptr},
        {"six-character address in region 7", "7", QDate(2026, 3, 5),
         [](PersonEntry& t) { t.Edit("edtAAE006")->setText("北京东城区一"); }, "保存数据成功！",
         nullptr},
        {"25 wide characters: 50 bytes", "1", QDate(2026, 3, 5),
         [&](PersonEntry& t) {
             // 25 characters fill the 25-character native-place edit, and the save still passes.
             t.Edit("edtAAC010")->setText(QString::fromStdString(chinese25).left(25));
         },
         "保存数据成功！", nullptr},
        {"26 wide characters: the edit keeps 25", "1", QDate(2026, 3, 5),
         [&](PersonEntry& t) {
             // QLineEdit cuts setText to its maxLength, so only 25 of the 26 characters reach the
             // edit and the save succeeds.
             t.Edit("edtAAE006")->setText(QString::fromStdString(chinese25).left(26));
         },
         "保存数据成功！",
         [](PersonEntry& t) {
             const auto f =
                 BodyFields(t.RequestsOf("RECEIVE_UPDATE_EMPLOYEE_INFO_NEW").back().Body);
             EXPECT_EQ(CharCount(FieldOf(f, "AAE006")), 25);
         }},
        {"injury base 0.0005 above", "1", QDate(2026, 3, 5),
         [](PersonEntry& t) {
             // The upper bound is 9000. Being 0.0005 over passes, while 0.002 over (next case) is
             // refused, and so is a maternity base 0.002 under 1800. Both bases are raised here so
             // neither check can fail.
             t.Edit("edtGsjs")->setText("9000.0005");
             t.Edit("edtSyjs")->setText("9000.0005");
         },
         "保存数据成功！", nullptr},
        {"injury base 0.002 above", "1", QDate(2026, 3, 5),
         [](PersonEntry& t) { t.Edit("edtGsjs")->setText("9000.002"); },
         "工伤缴费基数不在规定范围！", nullptr},
        {"maternity base 0.002 below", "1", QDate(2026, 3, 5),
         [](PersonEntry& t) { t.Edit("edtSyjs")->setText("1799.998"); },
         "生育缴费基数不在规定范围！", nullptr},
        {"pension before work", "0", QDate(2026, 3, 5),
         [](PersonEntry& t) { t.Date("dtpBAEAF2")->setDate(QDate(2026, 3, 4)); },
         "养老保险日期应该大等于参加工作日期!", nullptr},
        {"region 0, October: June is too early", "0", QDate(2026, 10, 15),
         [](PersonEntry& t) {
             // Region 0 with an October server date: pension dates may go back three months, so
             // 2026-06-30 is refused and 2026-07-01 passes. The work date is moved back first so
             // the pension-before-work check does not fire.
             t.Date("dtpAAC007")->setDate(QDate(2026, 1, 1));
             t.Date("dtpBAEAF2")->setDate(QDate(2026, 6, 30));
         },
         "养老参保日期只允许向后推三个月！",
         [](PersonEntry& t) {
             // After the refusal the pension date is set back to the server date, and the account
             // month follows it.
             EXPECT_EQ(t.Date("dtpBAEAF2")->date(), QDate(2026, 10, 15));
             EXPECT_EQ(t.Edit("edtBAEAI6")->text(), "202610");
         }},
        {"region 0, October: July passes", "0", QDate(2026, 10, 15),
         [](PersonEntry& t) {
             t.Date("dtpAAC007")->setDate(QDate(2026, 1, 1));
             t.Date("dtpBAEAF2")->setDate(QDate(2026, 7, 1));
         },
         "保存数据成功！",
         [](PersonEntry& t) {
             const auto f =
                 BodyFields(t.RequestsOf("RECEIVE_UPDATE_EMPLOYEE_INFO_NEW").back().Body);
             // The accepted date is sent as typed, and the account month takes its year and month.
             EXPECT_EQ(FieldOf(f, "BAEAF2"), "2026-07-01");
             EXPECT_EQ(FieldOf(f, "BAEAI6"), "202607");
         }},
        {"region 0, October: December before is another year", "0", QDate(2026, 10, 15),
         [](PersonEntry& t) {
             // December of the year before is within three months but in another year, and it is
             // refused with the same-year message.
             t.Date("dtpAAC007")->setDate(QDate(2025, 1, 1));
             t.Date("dtpBAEAF2")->setDate(QDate(2025, 12, 1));
         },
         "养老参保日期必须为当年且不能超过当前月份！", nullptr},
        {"region 0: a later month", "0", QDate(2026, 10, 15),
         [](PersonEntry& t) { t.Date("dtpBAEAF2")->setDate(QDate(2026, 11, 1)); },
         "养老参保日期必须为当年且不能超过当前月份！", nullptr},
        {"region 6: last year's pension date is not checked", "6", QDate(2026, 3, 5),
         [](PersonEntry& t) {
             // Region 6 skips the year check, so last year's pension date passes and the account
             // month follows it. setDate works even though region 6 leaves these edits disabled.
             t.Date("dtpAAC007")->setDate(QDate(2025, 1, 1));
             t.Date("dtpBAEAF2")->setDate(QDate(2025, 12, 1));
         },
         "保存数据成功！",
         [](PersonEntry& t) {
             const auto f =
                 BodyFields(t.RequestsOf("RECEIVE_UPDATE_EMPLOYEE_INFO_NEW").back().Body);
             EXPECT_EQ(FieldOf(f, "BAEAI6"), "202512");
         }},
        {"region 6: the account month range still holds", "6", QDate(2026, 3, 5),
         [](PersonEntry& t) {
             // Work in 1990 and pension in 1992-12 give account month 199212, below the lower end
             // 199301. The upper end is the server's year and month, 202603.
             t.Date("dtpAAC007")->setDate(QDate(1990, 1, 1));
             t.Date("dtpBAEAF2")->setDate(QDate(1992, 12, 1));
         },
         "建立个人帐户年月只能在199301-202603的范围之内", nullptr},
        {"account month before work", "1", QDate(2026, 3, 5),
         [](PersonEntry& t) {
             // Account month 202602 falls before the March 2026 work date, so it is refused.
             t.Date("dtpAAC007")->setDate(QDate(2026, 3, 1));
             t.Edit("edtBAEAI6")->setText("202602");
         },
         "建立个人帐户年月应该大等于参加工作日期!", nullptr},
        {"account month of another year: reset to the pension month", "1", QDate(2026, 3, 5),
         [](PersonEntry& t) {
             // The account month is the field typed here, yet the message speaks of the pension
             // date, and the month is reset to the server's year and month.
             t.Date("dtpAAC007")->setDate(QDate(2025, 1, 1));
             t.Edit("edtBAEAI6")->setText("202512");
         },
         "养老参保日期必须为当年且不能超过当前月份！",
         [](PersonEntry& t) { EXPECT_EQ(t.Edit("edtBAEAI6")->text(), "202603"); }},
        {"blank account month", "1", QDate(2026, 3, 5),
         [](PersonEntry& t) { t.Edit("edtBAEAI6")->clear(); }, "建立个人帐户年月不能为空", nullptr},
        {"blank region", "1", QDate(2026, 3, 5),
         [](PersonEntry& t) { t.List("cbbBIAA05")->setCurrentIndex(0); }, "地区编号不能为空",
         nullptr},
        {"ID ending in x", "1", QDate(2026, 3, 5),
         [](PersonEntry& t) {
             // Confirms the trace above: remainder 2 gives 'X', and the edit then gets it in lower
             // case.
             const std::string id = WithCheckDigit("11010519850612019");
             ASSERT_EQ(id.back(), 'X');
             t.Edit("edtAAC002")->setText(QString::fromStdString(id.substr(0, 17) + "x"));
         },
         "保存数据成功！",
         [](PersonEntry& t) {
             const auto f =
                 BodyFields(t.RequestsOf("RECEIVE_UPDATE_EMPLOYEE_INFO_NEW").back().Body);
             // The ID goes out with an upper-case X.
             EXPECT_EQ(FieldOf(f, "AAC002"), WithCheckDigit("11010519850612019"));
         }},
    };
    // Each case sets region and server time, then opens a fresh window, so no state carries from
    // one case to the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Login().RegionCode = c.region;
        Login().ServerDateTime = QDateTime(c.server, QTime(10, 0));
        OpenNew();
        FillPerson();
        c.change(*this);
        user.ExpectMessage(c.message);
        // Exactly one prompt per save, so a case that shows a second message fails here.
        EXPECT_EQ(Save(), std::vector<std::string>{c.message});
        if (c.after) c.after(*this);
    }
}

// A declaration the agency took stays taken when the list cannot refresh:
// the failure is logged and the clerk told it was saved.
TEST_F(PersonEntry, AFailedRefreshAfterAnAcceptedUploadStillSaysSaved) {
    AcceptUnsignedUploads();
    QObject listener;
    // The listener throws only for first-enrolment changes, which makes the list refresh fail
    // after the agency has accepted the upload.
    DeclarationChanges::Listen(&listener, [](const DeclarationChange& change) {
        if (change.Kind == DeclarationKind::FirstEnrolment)
            throw EASCException("网络连接失败", "9001");
    });
    OpenNew();
    FillPerson();
    user.ExpectMessage("保存数据成功！");
    // The failure is not shown; the clerk sees only the success message.
    EXPECT_EQ(Save(), std::vector<std::string>{"保存数据成功！"});
    EXPECT_TRUE(Edit("edtAAC002")->text().isEmpty());  // reset for the next person
    std::ifstream log(TUtilLog::LogFile());
    std::stringstream text;
    text << log.rdbuf();
    // The log must contain QUERY_AC6A, showing the refresh failure was written there.
    EXPECT_NE(text.str().find("QUERY_AC6A"), std::string::npos) << TUtilLog::LogFile();
}

// Leaving the ID: the agency's refusal puts back the shown ID; a good one
// gives the birth date and the sex.
TEST_F(PersonEntry, LeavingTheIdChecksItWithTheAgency) {
    OpenNew();
    // A 15-digit ID is refused on leaving the edit before any request, so it is not among the
    // checks counted below.
    user.ExpectMessage("身分证号码必须为18位！");
    Edit("edtAAC002")->setText("110105850612003");
    window->edtAAC002Exit();

    // On the units' staff roster: already insured.
    user.ExpectMessage("该人员已参保");
    Edit("edtAAC002")->setText("11010119780615309X");
    window->edtAAC002Exit();
    EXPECT_EQ(Edit("edtAAC002")->text(), "11010119780615309X");  // the shown ID was blank

    // By the helper's sum, 124 % 11 = 3, so this ID ends in '9'. The ternary types a lower-case x
    // only when the check character is 'X'.
    const std::string woman = WithCheckDigit("11010519900101002");
    Edit("edtAAC002")
        ->setText(QString::fromStdString(woman.substr(0, 17) +
                                         (woman.back() == 'X' ? "x" : woman.substr(17))));
    window->edtAAC002Exit();
    // The edit shows the ID as sent, and the birth date and sex are taken from it.
    EXPECT_EQ(Edit("edtAAC002")->text().toStdString(), woman);
    EXPECT_EQ(Date("dtpAAC006")->date(), QDate(1990, 1, 1));
    EXPECT_EQ(List("cbbAAC004")->currentText(), "女");
    const auto checks = RequestsOf("CHECK_NEWADD_EMPLYEE_BY_IDD_NEW");
    // Two checks reached the agency: the roster ID and this one.
    ASSERT_EQ(checks.size(), 2u);
    // The check sends only the unit number and the ID, in that order.
    EXPECT_EQ(BodyFields(checks[1].Body), (std::vector<std::pair<std::string, std::string>>{
                                              {"DWBH", "100200300"}, {"IDD", woman}}));

    // Re-editing: the person's own ID is not checked again.
    const auto row = Row("参保缴费", "参保缴费");
    OpenModify(*row);
    // Leaving the ID in a re-edit sends no further check.
    window->edtAAC002Exit();
    EXPECT_EQ(RequestsOf("CHECK_NEWADD_EMPLYEE_BY_IDD_NEW").size(), 2u);
}

TEST_F(PersonEntry, AFarmerWorkerIsAFarmerWithARuralHousehold) {
    OpenNew();
    QComboBox* post = List("cbbBAEAF7");
    // setCurrentIndex does not emit activated, so the test emits it to run the window's handler as
    // a user's pick would.
    post->setCurrentIndex(post->findText("农民工"));
    emit post->activated(post->currentIndex());
    // Picking 农民工 sets identity, household and the farmer-worker mark together.
    EXPECT_EQ(List("cbbAAC012")->currentText(), "农民");
    EXPECT_EQ(List("cbbAAC009")->currentText(), "农村（农业户口）");
    EXPECT_EQ(List("cbbBAEA87")->currentText(), "农民工");
    struct Case {
        const char* list;
        const char* other;
        const char* kept;
        const char* message;
    } cases[] = {
        {"cbbAAC012", "工人", "农民", "职工岗位为农民工，个人身份必须为农民"},
        {"cbbAAC009", "城镇（非农业户口）", "农村（农业户口）",
         "职工岗位为农民工，户口性质必须为农业户口"},
        {"cbbBAEA87", "非农民工", "农民工", "职工岗位为农民工，农民工标识必须为农民工"},
    };
    // Each list is set to a value that conflicts with 农民工 and activated. The window shows the rule
    // and puts the farmer-worker value back.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        QComboBox* box = List(c.list);
        box->setCurrentIndex(box->findText(QString::fromUtf8(c.other)));
        user.ExpectMessage(c.message);
        emit box->activated(box->currentIndex());
        EXPECT_EQ(box->currentText().toStdString(), c.kept);
        // The rule's message is the last prompt shown.
        EXPECT_EQ(user.Prompts().back().Text, c.message);
    }
}

// Opening: required colour, the region's note and the bounds in the labels.
TEST_F(PersonEntry, OpeningFollowsTheRegion) {
    // Region 6 locks both work and pension dates, shows the region note, and labels the injury
    // base range 1800 to 9000 that the save checks use.
    Login().RegionCode = "6";
    OpenNew();
    EXPECT_FALSE(Date("dtpAAC007")->isEnabled());
    EXPECT_FALSE(Date("dtpBAEAF2")->isEnabled());
    EXPECT_TRUE(Child<QLabel>(window, "Label_RegionNote")->isVisible());
    EXPECT_EQ(Child<QLabel>(window, "Labelgs")->text(), "工伤基数范围(1800--9000)");
    EXPECT_EQ(List("cbbBAEA87")->currentText(), "非农民工");
    EXPECT_EQ(List("cbbAAC013")->currentText(), "城镇合同制职工");
    EXPECT_EQ(List("cbbBIAA05")->currentText(), "棠陵市本级");
    // Required edits get this background colour.
    EXPECT_EQ(Edit("edtAAC002")->palette().color(QPalette::Base), QColor(237, 241, 180));
    // In region 0 the dates are editable and the region note is hidden.
    Login().RegionCode = "0";
    OpenNew();
    EXPECT_TRUE(Date("dtpAAC007")->isEnabled());
    EXPECT_TRUE(Date("dtpBAEAF2")->isEnabled());
    EXPECT_FALSE(Child<QLabel>(window, "Label_RegionNote")->isVisible());
    EXPECT_EQ(Child<QLabel>(window, "Label_GsSyNote")->text(),
              "如需参加工伤、生育保险，请勾选相应选项。否则请取消勾选！");
    // A unit without injury insurance cannot tick its box.
    Login().HasInjuryInsurance = false;
    Login().HaveSelected = true;
    // With the unit marked as lacking injury insurance, the box opens unticked. Ticking it is
    // undone with a message, and the injury flag stays at 未参保.
    OpenNew();
    EXPECT_FALSE(Child<QCheckBox>(window, "cbGs")->isChecked());
    user.ExpectMessage("本单位未参加工伤保险");
    Child<QCheckBox>(window, "cbGs")->setChecked(true);
    EXPECT_FALSE(Child<QCheckBox>(window, "cbGs")->isChecked());
    EXPECT_EQ(List("cbbBAEAP3")->currentText(), "未参保");
}

// The list's opening call: modal, freed on close; a refused row comes back
// as a new declaration of the same person.
TEST_F(PersonEntry, TheOpeningCallShowsTheWindowModallyAndFreesIt) {
    AcceptUnsignedUploads();
    bool seen = false;
    // Runs when the next modal window appears. Clicking BitBtn2 closes it, so the call below
    // returns Rejected.
    onNextModal([&](QWidget* w) {
        auto* entry = qobject_cast<TForm_AddEmployeePsnlInfo*>(w);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Mode(), "新增");
        EXPECT_EQ(entry->windowTitle(), "新增首次参保个人信息");
        EXPECT_EQ(Child<QLineEdit>(entry, "edtAAB001")->text(), "100200300");
        EXPECT_EQ(Child<QLineEdit>(entry, "edtAAB034")->text(), "857100");
        seen = true;
        Child<QPushButton>(entry, "BitBtn2")->click();
    });
    // A null row and false open a blank new declaration that carries the unit and its region code.
    EXPECT_EQ(OpenFirstEnrolmentEntry(nullptr, false), QDialog::Rejected);
    EXPECT_TRUE(seen);
    // Waits until the global window pointer is null, which shows the window was freed after
    // closing.
    EXPECT_TRUE(waitUntil([] { return Form_AddEmployeePsnlInfo.isNull(); }));

    auto refused = Row("参保缴费", "参保缴费");
    // A row with the refused status, opened with true, comes back as a new declaration of the same
    // person.
    refused->SetValue("BAEA88", "审核不通过");
    seen = false;
    onNextModal([&](QWidget* w) {
        auto* entry = qobject_cast<TForm_AddEmployeePsnlInfo*>(w);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Mode(), "新增");
        EXPECT_EQ(Child<QLineEdit>(entry, "edtAAC003")->text(), "王二");
        Child<QLineEdit>(entry, "edtGsjs")->setText("3000");
        Child<QLineEdit>(entry, "edtSyjs")->setText("3000");
        user.ExpectMessage("保存数据成功！");
        Child<QPushButton>(entry, "BitBtn1")->click();
        // A new save clears the window but keeps it open, so BitBtn2 is still needed to end the
        // modal loop.
        EXPECT_TRUE(entry->isVisible());  // a new declaration keeps the window open
        seen = true;
        Child<QPushButton>(entry, "BitBtn2")->click();
    });
    OpenFirstEnrolmentEntry(refused.get(), true);
    EXPECT_TRUE(seen);
    const auto uploads = RequestsOf("RECEIVE_UPDATE_EMPLOYEE_INFO_NEW");
    ASSERT_EQ(uploads.size(), 1u);
    // Sent as new with no serial, but with the refused row's name.
    EXPECT_EQ(FieldOf(BodyFields(uploads[0].Body), "BAEBA6"), "");
    EXPECT_EQ(FieldOf(BodyFields(uploads[0].Body), "AAC003"), "王二");
}

// The ID is checked when the focus goes to another control of the window,
// not when a popup or another window takes it.
TEST_F(PersonEntry, OnlyMovingToAnotherControlChecksTheId) {
    OpenNew();
    QLineEdit* id = Edit("edtAAC002");
    id->setText(QString::fromStdString(kId));
    // Focus moving to a popup or to another window must not check the ID.
    for (Qt::FocusReason reason : {Qt::PopupFocusReason, Qt::ActiveWindowFocusReason}) {
        QFocusEvent leave(QEvent::FocusOut, reason);
        QApplication::sendEvent(id, &leave);
    }
    EXPECT_TRUE(RequestsOf("CHECK_NEWADD_EMPLYEE_BY_IDD_NEW").empty());
    // A tab focus-out stands for moving to another control. It sends one check, then birth date
    // and sex are filled from kId.
    QFocusEvent tab(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(id, &tab);
    EXPECT_EQ(RequestsOf("CHECK_NEWADD_EMPLYEE_BY_IDD_NEW").size(), 1u);
    EXPECT_EQ(Date("dtpAAC006")->date(), QDate(1985, 6, 12));
    EXPECT_EQ(List("cbbAAC004")->currentText(), "男");
}

// A re-edit with a SoftHSM2 key through the local agency: the declaration
// keeps its serial and takes the new values; the signed text carries the
// second status part.
TEST_F(PersonEntry, AReEditReplacesTheDeclarationAtTheAgency) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    SoftHsmToken token;
    UseSoftHsmKey(token);
    OpenNew();
    FillPerson();
    user.ExpectMessage("保存数据成功！");
    Save();
    // The local agency's store, read directly to see what the first save kept.
    auto store = agency::Ac6aStoreOf(agency);
    auto saved = store->Select("1");
    ASSERT_EQ(saved.size(), 1u);
    const std::string serial = saved[0].Serial;
    // Stored with status 2, the BAEA88 value that the new save sends.
    EXPECT_EQ(saved[0].Status, "2");

    auto row = Row("参保缴费", "参保缴费");
    // The row carries the stored serial, so the re-edit targets that declaration.
    row->SetValue("BAEBA6", serial);
    OpenModify(*row);
    Edit("edtAAC003")->setText("王三");
    user.ExpectMessage("保存数据成功！");
    Save();
    EXPECT_FALSE(window->isVisible());
    const auto updates = RequestsOf("UPDATE_NEW_ADD_EMPLOYEE_INFO");
    ASSERT_EQ(updates.size(), 1u);
    const auto f = BodyFields(updates[0].Body);
    // A re-edit's signed text has the status part twice.
    EXPECT_EQ(FieldOf(f, "textOriginData"),
              "签名日期：2026年03月05日||单位编号：100200300||个人编号：||身份证号码：" + kId +
                  "||工伤生育首次增员状态：是||工伤生育首次增员状态：是||");
    saved = store->Select("1");
    ASSERT_EQ(saved.size(), 1u);
    // Still one declaration under the same serial, now holding the new name.
    EXPECT_EQ(saved[0].Serial, serial);
    EXPECT_EQ(saved[0].Field("AAC003"), "王三");
    EXPECT_EQ(saved[0].Field("BAEBA6"), serial);
}

// A save the agency refuses is logged and raised; nothing is reset.
TEST_F(PersonEntry, ARefusedUploadIsRaisedAndKeepsTheFields) {
    OpenNew();
    FillPerson();
    // The scripted key's signature does not verify at the local agency.
    try {
        // Without AcceptUnsignedUploads the upload reaches the local agency, and its refusal comes
        // out of BitBtn1Click as an EASCException.
        window->BitBtn1Click();
        ADD_FAILURE() << "no exception";
    } catch (const EASCException& e) {
        EXPECT_EQ(e.Message(), "数字签名验证失败！");
    }
    // The upload was sent once; the refusal came from the agency.
    EXPECT_EQ(RequestsOf("RECEIVE_UPDATE_EMPLOYEE_INFO_NEW").size(), 1u);
    EXPECT_EQ(Edit("edtAAC002")->text().toStdString(), kId);
    EXPECT_EQ(keys.back()->Calls.back(), "CloseKey");
    std::ifstream log(TUtilLog::LogFile());
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("RECEIVE_UPDATE_EMPLOYEE_INFO_NEW"), std::string::npos);
    // The agency stored nothing for this save.
    EXPECT_TRUE(agency::Ac6aStoreOf(agency)->Select("1").empty());
}

// A save the agency read whole but whose answer was lost may be stored: the
// clerk is told the outcome is unknown (not that the server could not be
// reached), nothing says it was saved, and the fields stay for a look at the list.
TEST_F(PersonEntry, ASaveWhoseAnswerIsLostIsToldAsUnknown) {
    // Both save paths, each answered with LostAnswer on its own upload action.
    struct Case {
        const char* Mode;
        const char* Action;
        std::function<void()> Open;
    } cases[] = {
        {"new", "RECEIVE_UPDATE_EMPLOYEE_INFO_NEW",
         [&] {
             OpenNew();
             FillPerson();
         }},
        {"modify", "UPDATE_NEW_ADD_EMPLOYEE_INFO", [&] { OpenModify(*Row("1", "1")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Mode);
        agency.OnAction(c.Action, LostAnswer());
        c.Open();
        // Counts are taken after opening, so only the save's own request and prompts are compared.
        const size_t sent = RequestsOf(c.Action).size();
        const size_t shown = user.Prompts().size();
        try {
            window->BitBtn1Click();
            ADD_FAILURE() << "a lost answer taken as saved";
        } catch (const EReplyLostException& e) {
            // The exception carries kLostSaveText, not a connection failure message.
            EXPECT_EQ(e.Message(), kLostSaveText);
        }
        EXPECT_EQ(RequestsOf(c.Action).size(), sent + 1);
        // No prompt at all during the save, so nothing claims success.
        EXPECT_EQ(user.Prompts().size(), shown);
        // Even a re-edit, which closes on success, stays open here.
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(Edit("edtAAC002")->text().toStdString(), kId);
    }
}

// What the number edits let through.
TEST_F(PersonEntry, NumberEditsTakeOnlyTheirKeys) {
    OpenNew();
    // Sends one KeyPress per character, so the edit's key filter sees each key as typed, then
    // returns the text that results.
    auto type = [](QLineEdit* edit, const QString& keys) {
        for (QChar c : keys) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
        return edit->text();
    };
    // The second '.' and the 'a' are dropped.
    EXPECT_EQ(type(Edit("edtBAEA97"), "1.5.a2"), "1.52");  // one decimal point only
    // The letter and the '-' are dropped, and the digits are kept.
    EXPECT_EQ(type(Edit("edtAAE007"), "10a0-10"), "10010");
    // The ID edit takes 18 characters, native place 25 (the limit the 25-character cases rely on),
    // and the base 11.
    EXPECT_EQ(Edit("edtAAC002")->maxLength(), 18);
    EXPECT_EQ(Edit("edtAAC010")->maxLength(), 25);
    EXPECT_EQ(Edit("edtGsjs")->maxLength(), 11);
}

}  // namespace

namespace {

// A screen reader announces each edit by its own label ("Label_" + the
// edit's name), never by the group box "参保人员个人信息".
TEST_F(PersonEntry, EditsAreAnnouncedByTheirLabels) {
    // Created but never shown; labels and buddies exist once the window is built.
    auto* entry = new TForm_AddEmployeePsnlInfo();
    int checked = 0;
    for (QLabel* label : entry->findChildren<QLabel*>()) {
        const QString name = label->objectName();
        if (!name.startsWith("Label_")) continue;
        // mid(6) drops the six characters of 'Label_', leaving the edit's object name. Labels with
        // no matching widget are skipped.
        QWidget* input = entry->findChild<QWidget*>(name.mid(6));
        if (!input) continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(input);
        ASSERT_NE(a, nullptr);
        QString text = label->text().trimmed();
        // The accessible name must equal the label text without a trailing character of code point
        // 0xFF1A.
        if (text.endsWith(QChar(0xFF1A))) text.chop(1);
        EXPECT_EQ(input->accessibleName(), text) << name.toStdString();
        EXPECT_EQ(label->buddy(), input) << name.toStdString();
        // A combo box's accessible name on Linux is its value.
        if (!qobject_cast<QComboBox*>(input)) {
            EXPECT_EQ(a->text(QAccessible::Name), text) << name.toStdString();
        }
        ++checked;
    }
    // At least 20 label-edit pairs must be found, so broken pairing cannot pass with nothing
    // checked.
    EXPECT_GE(checked, 20);
    // Deleted here because the fixture's window pointer does not hold it.
    delete entry;
}

}  // namespace
