// The leaver entry window against the local agency: the lookup's and the
// save's exact bytes with a real signature, the lookup's answers in one
// table, the box in both modes, the save checks, modify and what a save
// does after the agency has taken it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <fstream>
#include <functional>
#include <sstream>

#include "agency/Ac6dStore.h"
#include "business/SignedUpload.h"
#include "business/WindowSigning.h"
#include "declarations/common/DeclarationChanges.h"
#include "declarations/leavers/LeaverEntryOpen.h"
#include "declarations/leavers/Unit_ReduceEmployeeInfo.h"
#include "foundation/IniFile.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitHttpClient.h"
#include "foundation/UnitLog.h"
#include "foundation/UnitUtilBasicData.h"
#include "shell/SoftHsmToken.h"
#include "shell/Unit_QueryEmployeeInfo.h"
#include "support/LostAnswer.h"
#include "support/RequestBodies.h"
#include "support/qt/LoggedInWindowTest.h"
#include "support/qt/ModalHelpers.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

const char kStaffId[] = "11010119900307651X";  // 张伟, personal number unit + "0001"
const char kTwiceId[] = "110101197202283010";  // 赵军, two employment records
const char kLookup[] = "QUERY_AC1A_BY_AAB001_AND_AAC002_NEW";
const char kSaveNew[] = "RECEIVE_REDUCE_EMPLOYEE_INFO_NEW";
const char kSaveModify[] = "UPDATE_DELETE_EMPLOYEE_INFO";

class LeaverEntry : public LoggedInWindowTest {
public:
    void SetUp() override {
        LoggedInWindowTest::SetUp();
        LoadDictionaryTexts({{"AAE161", "1", "调出"},
                             {"AAE161", "2", "死亡"},
                             {"AAE161", "3", "解除劳动关系(含调动)"},
                             {"BAEAF1", "1", "参保缴费"}});
    }
    void TearDown() override {
        delete window.data();
        delete Form_QueryEmployeeInfo.data();
        LoggedInWindowTest::TearDown();
    }
    // A scripted key signs anything; the agency then takes the upload unchecked.
    void AcceptUnsignedUploads() {
        agency.OnAction(kSaveNew, XmlReply({}));
        agency.OnAction(kSaveModify, XmlReply({}));
    }
    void OpenNew() {
        delete window.data();
        window = new TForm_ReduceEmployeeInfo();
        window->SetUpNew(kUnit);
        window->show();
    }
    // A list row as the list hands it over.
    static std::unique_ptr<TDataRecord> Row(const std::string& box, const std::string& date) {
        auto r = std::make_unique<TDataRecord>();
        const std::pair<const char*, std::string> cells[] = {
            {"AAB001", kUnit},
            {"AAC001", std::string(kUnit) + "0002"},
            {"AAC002", "110101198511204026"},
            {"AAC003", "李娜"},
            {"AAB034", "857100"},
            {"BAEA26", date},
            {"AAE161", "死亡"},
            {"BAEA88", "未提交"},
            {"BAEA87", box},
            {"BAEBA8", " 6027000009 "},
        };
        for (const auto& [f, v] : cells) r->SetValue(f, v);
        return r;
    }
    void OpenModify(const TDataRecord& row) {
        delete window.data();
        window = new TForm_ReduceEmployeeInfo();
        window->SetUpModify(row);
        window->show();
    }
    QLineEdit* Edit(const char* name) { return Child<QLineEdit>(window, name); }
    QComboBox* Reasons() { return Child<QComboBox>(window, "cbbReduce"); }
    QCheckBox* Box() { return Child<QCheckBox>(window, "cbGssy"); }
    // The clerk types the ID and tabs away from it.
    void EnterId(const std::string& typed) {
        Edit("edtIdd")->setText(QString::fromStdString(typed));
        Leave(Edit("edtIdd"));
    }
    static void Leave(QWidget* w) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(w, &out);
    }
    std::vector<std::string> Shown(size_t before) const {
        std::vector<std::string> out;
        const auto prompts = user.Prompts();
        for (size_t i = before; i < prompts.size(); ++i) out.push_back(prompts[i].Text);
        return out;
    }
    std::vector<std::string> Save() {
        const size_t before = user.Prompts().size();
        window->Button1Click();
        return Shown(before);
    }
    std::vector<std::string> Person() {
        return {Edit("edtIdd")->text().toStdString(), Edit("edtPsnlNo")->text().toStdString(),
                Edit("edtName")->text().toStdString()};
    }
    QPointer<TForm_ReduceEmployeeInfo> window;
};

// With a SoftHSM2 key: the lookup sends the unit, the ID and the reason
// code; the save sends the 17 fields with the signature inside the record;
// the local agency checks the signature and keeps the leaver unsubmitted.
TEST_F(LeaverEntry, LookupAndSaveSendTheirBytesAndTheAgencyKeepsTheLeaver) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    SoftHsmToken token;
    UseSoftHsmKey(token);
    OpenNew();
    EXPECT_EQ(window->windowTitle(), "减员信息");
    EXPECT_EQ(Reasons()->currentText(), "解除劳动关系(含调动)");
    EXPECT_EQ(Reasons()->itemText(0), " ");
    EXPECT_EQ(Edit("edtSbjgCode")->text(), "857100");
    EnterId(kStaffId);
    const auto lookups = RequestsOf(kLookup);
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0].Body, FormBody({std::string("action=") + kLookup, "AAB001=100200300",
                                         std::string("AAC002=") + kStaffId, "AAE161=3"}));
    EXPECT_EQ(Person(), (std::vector<std::string>{kStaffId, "1002003000001", "张伟"}));

    user.ExpectMessage("录入数据成功！");
    EXPECT_EQ(Save(), std::vector<std::string>{"录入数据成功！"});
    const auto uploads = RequestsOf(kSaveNew);
    ASSERT_EQ(uploads.size(), 1u);
    const auto f = uploads[0].Fields();
    const std::string text = std::string("签名日期：2026年03月05日||单位编号：100200300||") +
                             "个人编号：1002003000001||身份证号码：" + kStaffId +
                             "||工伤生育减员状态：是||";
    EXPECT_EQ(f.at("textOriginData"), text);
    EXPECT_TRUE(VerifyGbkSignature(token.CertBase64(), text, f.at("textSignData")));
    EXPECT_EQ(
        uploads[0].Body,
        FormBody({std::string("action=") + kSaveNew, "AAB001=100200300", "AAC001=1002003000001",
                  std::string("AAC002=") + kStaffId, "AAC003=张伟", "AAB034=857100",
                  "BAEA26=2026-03-05", "AAE161=3", "BAEA88=2", "BAEAQ6=0", "BAEBA8=", "XGBZ=1",
                  "BAEA87=1", "XXLX=02", "textCert=" + f.at("textCert"), "textOriginData=" + text,
                  "textSignData=" + f.at("textSignData"), "SignDate=2026年03月05日"}));

    const auto kept = agency::Ac6dStoreOf(agency)->Select();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].Status, "2");
    EXPECT_EQ(kept[0].Field("AAC002"), kStaffId);
    EXPECT_FALSE(kept[0].Serial.empty());

    // Ready for the next person: the person gone, reason and box kept.
    EXPECT_EQ(Person(), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(Reasons()->currentText(), "解除劳动关系(含调动)");
    EXPECT_TRUE(Box()->isChecked());
    EXPECT_TRUE(window->isVisible());

    // The same person again: the agency names the pending leaver.
    user.ExpectMessage("该人员已申报减员");
    EnterId(kStaffId);
    EXPECT_EQ(Person(), (std::vector<std::string>{kStaffId, "", ""}));
}

// The modify road with a real key: the agency finds the leaver by its
// serial and takes the new values; an unknown serial is refused.
TEST_F(LeaverEntry, ModifyReachesTheStoredLeaver) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    SoftHsmToken token;
    UseSoftHsmKey(token);
    auto store = agency::Ac6dStoreOf(agency);
    const std::string serial = store->Add({{"AAB001", kUnit},
                                           {"AAC001", std::string(kUnit) + "0002"},
                                           {"AAC002", "110101198511204026"},
                                           {"AAC003", "李娜"},
                                           {"AAE161", "1"},
                                           {"XGBZ", "1"}});
    auto row = Row("0", "2026-03-02");
    row->SetValue("BAEBA8", serial);
    OpenModify(*row);
    user.ExpectMessage("修改数据成功！");
    EXPECT_EQ(Save(), std::vector<std::string>{"修改数据成功！"});
    const auto kept = store->Find(serial);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Field("AAE161"), "2");
    EXPECT_EQ(kept->Field("XGBZ"), "0");
    EXPECT_EQ(kept->Field("BAEA26"), "2026-03-02");
    EXPECT_EQ(kept->Status, "2");

    row->SetValue("BAEBA8", "6027999999");
    OpenModify(*row);
    EXPECT_THROW(window->Button1Click(), EASCException);
    EXPECT_TRUE(window->isVisible());  // nothing lost: the clerk can retry
}

// The batch shape: the signature table first, then the records; the agency
// checks the signature over the person parts and takes only the unit's staff.
TEST_F(LeaverEntry, AgencyTakesSignedBatchesOfStaffOnly) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    SoftHsmToken token;
    UseSoftHsmKey(token);
    auto record = [](const std::string& no, const std::string& id) {
        TDataRecord r;
        const std::pair<const char*, std::string> cells[] = {
            {"AAB001", kUnit},        {"AAC001", no},  {"AAC002", id},       {"AAC003", "某人"},
            {"BAEA26", "2026-03-05"}, {"AAE161", "3"}, {"AAB034", "857100"}, {"BAEA88", "2"},
            {"BAEAQ6", "0"},          {"XGBZ", "0"}};
        for (const auto& [f, v] : cells) r.SetValue(f, v);
        return r;
    };
    auto upload = [&](const std::vector<std::pair<std::string, std::string>>& people) {
        auto control = NewSigningControl();
        KeySession key(*control);
        ASSERT_TRUE(key.Open());
        SignedBatchUpload batch(key, kSaveNew, xxlx::kLeaver, QDate(2026, 3, 5), "Test");
        for (size_t i = 0; i < people.size(); ++i)
            batch.Take(
                record(people[i].first, people[i].second),
                SignedText::PersonPart(xxlx::kLeaver, people[i].first, people[i].second, false),
                i + 1 == people.size());
    };
    upload({{"1002003000002", "110101198511204026"}, {"1002003000003", "11010119780615309X"}});
    EXPECT_EQ(agency::Ac6dStoreOf(agency)->Select().size(), 2u);
    // A stranger, or a staff ID with another person's number, is refused.
    for (const auto& who :
         {std::pair<std::string, std::string>{"1002003000009", "110101200001010011"},
          std::pair<std::string, std::string>{"1002003000001", "110101197202283010"}})
        EXPECT_THROW(upload({who}), EASCException);
    EXPECT_EQ(agency::Ac6dStoreOf(agency)->Select().size(), 2u);
}

// One table of lookups: what was typed, what the agency answers (the local
// agency when no reply is given), what is shown and what the fields hold.
TEST_F(LeaverEntry, LookupAnswers) {
    struct Case {
        const char* Name;
        std::string Typed;
        std::optional<std::string> Reply;  // raw XML body
        std::vector<std::string> Messages;
        int Requests;
        std::string SentId;
        std::vector<std::string> Person;
    };
    const std::string xmlHead =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><status>SUCCESS</status>";
    const std::vector<Case> cases = {
        {"16 characters",
         "1101011990030765",
         std::nullopt,
         {"身份证号码必须是15位或者18位！"},
         0,
         "",
         {"1101011990030765", "", ""}},
        {"17 and a blank",
         "11010119900307651 ",
         std::nullopt,
         {"该员工不在本单位在职信息里！"},
         1,
         "11010119900307651",
         {"11010119900307651 ", "", ""}},
        {"only MSG",
         kStaffId,
         xmlHead + "<MSG><MSG>服务器的话</MSG></MSG></root>",
         {"该员工不在本单位在职信息里！"},
         1,
         kStaffId,
         {kStaffId, "", ""}},
        {"MSG text",
         kStaffId,
         xmlHead + "<AC5A_LIST><AAC002>" + kStaffId +
             "</AAC002><AAC001>1</AAC001><AAC003>甲</AAC003></AC5A_LIST><MSG><MSG>已有减员</MSG></"
             "MSG></root>",
         {"已有减员"},
         1,
         kStaffId,
         {kStaffId, "", ""}},
        {"blank MSG, one record",
         "11010119780615309x",
         std::nullopt,
         {},
         1,
         "11010119780615309x",
         {"11010119780615309X", "1002003000003", "王强"}},
        {"empty list",
         kStaffId,
         xmlHead + "<AC5A_LIST></AC5A_LIST></root>",
         {"该员工不在本单位在职信息里！"},
         1,
         kStaffId,
         {kStaffId, "", ""}},
        {"empty list and MSG: an empty list is no table, so no one was found",
         kStaffId,
         xmlHead + "<AC5A_LIST></AC5A_LIST><MSG><MSG>该人员已申报减员</MSG></MSG></root>",
         {"该员工不在本单位在职信息里！"},
         1,
         kStaffId,
         {kStaffId, "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        agency.ClearRequests();
        if (c.Reply)
            agency.OnAction(kLookup, [body = *c.Reply](const RecordedRequest&) {
                Reply r;
                r.Body = body;
                return r;
            });
        else
            agency::InstallAll(agency, options);
        OpenNew();
        Edit("edtPsnlNo")->setText("旧编号");
        Edit("edtName")->setText("旧名");
        for (const auto& m : c.Messages) user.ExpectMessage(m);
        const size_t before = user.Prompts().size();
        EnterId(c.Typed);
        EXPECT_EQ(Shown(before), c.Messages);
        const auto sent = RequestsOf(kLookup);
        ASSERT_EQ(static_cast<int>(sent.size()), c.Requests);
        if (c.Requests) {
            EXPECT_EQ(sent[0].Fields().at("AAC002"), c.SentId);
        }
        EXPECT_EQ(Person(), c.Person);
    }
}

// Several records open the picker searched for the ID: OK takes its row,
// cancel leaves the person empty; the picker is kept for the next lookup.
TEST_F(LeaverEntry, SeveralRecordsOpenThePickerSearched) {
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "cancel");
        OpenNew();
        onNextModal([&](QWidget* w) {
            auto* picker = qobject_cast<TForm_QueryEmployeeInfo*>(w);
            ASSERT_NE(picker, nullptr);
            EXPECT_EQ(picker->EdtIdd()->text(), kTwiceId);
            AdvStringGrid* grid = picker->Adv_Employee();
            ASSERT_EQ(grid->RowCount(), 3);  // searched at once
            grid->SetRow(2);
            if (ok)
                picker->Button2Click();
            else
                picker->Button3Click();
        });
        EnterId(kTwiceId);
        if (ok)
            EXPECT_EQ(Person(), (std::vector<std::string>{kTwiceId, "1002003000005", "赵军"}));
        else
            EXPECT_EQ(Person(), (std::vector<std::string>{kTwiceId, "", ""}));
    }
}

// "？": the picker opens empty without a search, fills on OK and is
// forgotten afterwards.
TEST_F(LeaverEntry, QuestionButtonOpensAnEmptyPickerAndForgetsIt) {
    OpenNew();
    Edit("edtIdd")->setText("123");
    onNextModal([&](QWidget* w) {
        auto* picker = qobject_cast<TForm_QueryEmployeeInfo*>(w);
        ASSERT_NE(picker, nullptr);
        EXPECT_TRUE(picker->EdtIdd()->text().isEmpty());
        EXPECT_EQ(picker->Adv_Employee()->RowCount(), 2);  // the reset grid
        EXPECT_TRUE(RequestsOf("QUERY_AC1A_BY_AAB001_AND_AAC002").empty());
        picker->EdtIdd()->setText("110101198511204026");
        picker->Button1Click();
        picker->Adv_Employee()->SetRow(1);
        picker->Button2Click();
    });
    Child<QToolButton>(window, "btnAdd")->click();
    EXPECT_EQ(Person(), (std::vector<std::string>{"110101198511204026", "1002003000002", "李娜"}));
    EXPECT_TRUE(Form_QueryEmployeeInfo.isNull());
}

// A dictionary without the leave-of-employment reason selects nothing: the
// lookup sends an empty reason and the save stops at the reason.
TEST_F(LeaverEntry, NoReasonSelectedSendsAnEmptyReason) {
    LoadDictionaryTexts({{"AAE161", "1", "调出"}});
    OpenNew();
    EXPECT_EQ(Reasons()->currentIndex(), -1);
    EnterId(kStaffId);
    ASSERT_EQ(RequestsOf(kLookup).size(), 1u);
    EXPECT_EQ(RequestsOf(kLookup)[0].Fields().at("AAE161"), "");
    user.ExpectMessage("减员原因不能为空！");
    EXPECT_EQ(Save(), std::vector<std::string>{"减员原因不能为空！"});
    EXPECT_TRUE(RequestsOf(kSaveNew).empty());
}

// Typing in the ID after a lookup takes the person away at once.
TEST_F(LeaverEntry, TypingAfterALookupClearsThePerson) {
    OpenNew();
    EnterId(kStaffId);
    ASSERT_EQ(Person()[2], "张伟");
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(Edit("edtIdd"), &key);
    EXPECT_EQ(Person(), (std::vector<std::string>{"11010119900307651", "", ""}));
    // Enter moves to the reasons, and the lookup runs again with the reason.
    Edit("edtIdd")->setText(kStaffId);
    Reasons()->setCurrentIndex(Reasons()->findText("调出"));
    Leave(Reasons());
    EXPECT_EQ(RequestsOf(kLookup).back().Fields().at("AAE161"), "1");
    EXPECT_EQ(Person()[1], "1002003000001");
}

// Enter in a filled ID moves to the reasons, which runs the lookup; focus
// taken by another window or a popup runs none.
TEST_F(LeaverEntry, EnterMovesOnAndOnlyControlsOfTheWindowTriggerTheLookup) {
    OpenNew();
    window->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }));
    for (auto reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        Edit("edtIdd")->setText(kStaffId);
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(Edit("edtIdd"), &out);
    }
    EXPECT_TRUE(RequestsOf(kLookup).empty());
    Edit("edtIdd")->setFocus();
    ASSERT_TRUE(waitUntil([&] { return Edit("edtIdd")->hasFocus(); }));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(Edit("edtIdd"), &enter);
    EXPECT_TRUE(waitUntil([&] { return Reasons()->hasFocus(); }));
    EXPECT_EQ(RequestsOf(kLookup).size(), 1u);
    EXPECT_EQ(Person()[2], "张伟");
}

// The box as the window opens, in both modes, from the flags and the row.
TEST_F(LeaverEntry, BoxStartStates) {
    struct Case {
        bool Modify, MustDeclare, Preselect;
        const char* RowValue;
        bool Ticked;
    };
    const Case cases[] = {
        {false, false, false, "", false}, {false, true, false, "", true},
        {false, false, true, "", true},   {false, true, true, "", true},
        {true, false, false, "1", true},  {true, true, true, "0", false},
        {true, true, false, "", false},   {true, false, true, "1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Modify) + std::to_string(c.MustDeclare) +
                     std::to_string(c.Preselect) + c.RowValue);
        Login().HaveToSgssy = c.MustDeclare;
        Login().HaveSelected = c.Preselect;
        if (c.Modify)
            OpenModify(*Row(c.RowValue, "2026-03-01"));
        else
            OpenNew();
        EXPECT_EQ(Box()->isChecked(), c.Ticked);
        EXPECT_EQ(Edit("edtIdd")->isEnabled(), !c.Modify);
        EXPECT_EQ(Child<QToolButton>(window, "btnAdd")->isVisible(), !c.Modify);
    }
}

// An untick is undone with the message when the unit must declare both;
// otherwise it stays, and the window's own setting is never questioned.
TEST_F(LeaverEntry, UntickIsUndoneWhenInjuryAndMaternityMustLeaveToo) {
    Login().HaveToSgssy = true;
    OpenNew();
    ASSERT_TRUE(Box()->isChecked());
    user.ExpectMessage("养老减员，工伤生育也要减员。需要单独减员请到社保窗口申报！");
    Box()->click();
    EXPECT_TRUE(Box()->isChecked());
    OpenModify(*Row("0", "2026-03-01"));
    EXPECT_FALSE(Box()->isChecked());  // the row decides, no message

    Login().HaveToSgssy = false;
    OpenNew();
    const size_t before = user.Prompts().size();
    Box()->click();
    EXPECT_FALSE(Box()->isChecked());
    EXPECT_TRUE(Shown(before).empty());
}

// Save checks in their order; nothing is signed or sent.
TEST_F(LeaverEntry, SaveChecks) {
    struct Case {
        const char* Id;
        const char* No;
        const char* Name;
        const char* Reason;
        const char* Message;
    };
    const Case cases[] = {
        {"  ", "1", "甲", "调出", "身份证号码不能为空！"},
        {kStaffId, " ", "甲", "调出", "个人编号不能为空！"},
        {kStaffId, "1", "", "调出", "姓名不能为空！"},
        {kStaffId, "1", "甲", " ", "减员原因不能为空！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        OpenNew();
        Edit("edtIdd")->setText(c.Id);
        Edit("edtPsnlNo")->setText(c.No);
        Edit("edtName")->setText(c.Name);
        Reasons()->setCurrentIndex(Reasons()->findText(c.Reason));
        user.ExpectMessage(c.Message);
        EXPECT_EQ(Save(), std::vector<std::string>{c.Message});
        EXPECT_TRUE(keys.back()->Calls.empty());
    }
    EXPECT_TRUE(RequestsOf(kSaveNew).empty());
}

// Modify: the row's values and serial go out on the modify action, the
// window closes; a later new leaver carries no serial; the unticked box
// sends "0" in both fields and "否" in the text.
TEST_F(LeaverEntry, ModifyThenANewLeaver) {
    AcceptUnsignedUploads();
    OpenModify(*Row("0", "2026-03-01"));
    EXPECT_EQ(Reasons()->currentText(), "死亡");
    EXPECT_EQ(Child<QDateEdit>(window, "dtpReduce")->date(), QDate(2026, 3, 1));
    user.ExpectMessage("修改数据成功！");
    EXPECT_EQ(Save(), std::vector<std::string>{"修改数据成功！"});
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Accepted);
    ASSERT_EQ(RequestsOf(kSaveModify).size(), 1u);
    auto f = RequestsOf(kSaveModify)[0].Fields();
    EXPECT_EQ(f.at("BAEBA8"), "6027000009");
    EXPECT_EQ(f.at("BAEA26"), "2026-03-01");
    EXPECT_EQ(f.at("AAE161"), "2");
    EXPECT_EQ(f.at("XGBZ"), "0");
    EXPECT_EQ(f.at("BAEA87"), "0");
    EXPECT_EQ(f.at("textOriginData"),
              "签名日期：2026年03月05日||单位编号：100200300||个人编号：1002003000002||"
              "身份证号码：110101198511204026||工伤生育减员状态：否||");

    OpenNew();
    EnterId(kStaffId);
    user.ExpectMessage("录入数据成功！");
    Save();
    ASSERT_EQ(RequestsOf(kSaveNew).size(), 1u);
    f = RequestsOf(kSaveNew)[0].Fields();
    EXPECT_EQ(f.at("BAEBA8"), "");
    EXPECT_EQ(f.at("XGBZ"), "1");
}

// A leave date after the server date asks first; No stops before the key.
TEST_F(LeaverEntry, FutureDateAsksFirst) {
    AcceptUnsignedUploads();
    OpenModify(*Row("1", "2026-03-09"));
    user.ExpectQuestion(false, "当前的减员时间超过今天的日期,是否继续?");
    EXPECT_EQ(Save(), std::vector<std::string>{"当前的减员时间超过今天的日期,是否继续?"});
    EXPECT_TRUE(RequestsOf(kSaveModify).empty());
    user.ExpectQuestion(true);
    user.ExpectMessage("修改数据成功！");
    Save();
    ASSERT_EQ(RequestsOf(kSaveModify).size(), 1u);
    EXPECT_EQ(RequestsOf(kSaveModify)[0].Fields().at("BAEA26"), "2026-03-09");
}

// The list is told after a save; a refresh that fails is logged and the
// save still reports success.
TEST_F(LeaverEntry, FailedRefreshIsLoggedAndTheSaveSucceeds) {
    AcceptUnsignedUploads();
    QObject owner;
    std::vector<DeclarationChange> heard;
    DeclarationChanges::Listen(&owner, [&](const DeclarationChange& c) {
        heard.push_back(c);
        throw std::runtime_error("列表刷新失败");
    });
    OpenNew();
    Edit("edtUnitNo")->setText(" 100200300");
    EnterId(kStaffId);
    user.ExpectMessage("录入数据成功！");
    EXPECT_EQ(Save(), std::vector<std::string>{"录入数据成功！"});
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].Kind, DeclarationKind::Leaver);
    EXPECT_EQ(heard[0].Event, DeclarationEvent::EntrySaved);
    EXPECT_EQ(heard[0].UnitNo, " 100200300");  // as shown
    std::ifstream in(TUtilLog::LogFile());
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("列表刷新失败"), std::string::npos);
    EXPECT_EQ(Person(), (std::vector<std::string>{"", "", ""}));
}

// A save the agency read whole but whose answer was lost may be stored: the
// clerk is told the outcome is unknown (not "连接服务器错误！", which invites
// a second save the agency refuses as a duplicate), nothing says it was
// saved, and the leaver stays in the window for a look at the list.
TEST_F(LeaverEntry, ASaveWhoseAnswerIsLostIsToldAsUnknown) {
    struct Case {
        const char* Mode;
        const char* Action;
        std::function<void()> Open;
    } cases[] = {
        {"new", kSaveNew,
         [&] {
             OpenNew();
             EnterId(kStaffId);
         }},
        {"modify", kSaveModify, [&] { OpenModify(*Row("0", "2026-03-02")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Mode);
        agency.OnAction(c.Action, LostAnswer());
        c.Open();
        const std::vector<std::string> typed = Person();
        ASSERT_FALSE(typed[0].empty());
        const size_t sent = RequestsOf(c.Action).size();
        const size_t shown = user.Prompts().size();
        try {
            window->Button1Click();
            ADD_FAILURE() << "a lost answer taken as saved";
        } catch (const EReplyLostException& e) {
            EXPECT_EQ(e.Message(), kLostSaveText);
        }
        EXPECT_EQ(RequestsOf(c.Action).size(), sent + 1);
        EXPECT_EQ(user.Prompts().size(), shown);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(Person(), typed);
    }
}

// The list's opening call: new mode for the logged-in unit, modal.
TEST_F(LeaverEntry, OpenCallShowsTheNewMode) {
    onNextModal([&](QWidget* w) {
        auto* form = qobject_cast<TForm_ReduceEmployeeInfo*>(w);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Mode(), "减员");
        EXPECT_EQ(Child<QLineEdit>(form, "edtUnitNo")->text(), kUnit);
        form->reject();
    });
    EXPECT_EQ(OpenReduceEmployeeInfo(nullptr), QDialog::Rejected);
}

}  // namespace
