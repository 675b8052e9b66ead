// The first-enrolment list, entry and submit windows against the local
// agency's store, with a SoftHSM2 key: navigation, list, a new person
// entered and signed, deletion, submission, the agency's decision, a refused
// row reopened as new, and a sealed export whose signature the agency checks.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "agency/Ac6aStore.h"
#include "business/SealedExport.h"
#include "declarations/first_enrolments/EntryDictionary.h"
#include "declarations/first_enrolments/FirstEnrolmentNavigation.h"
#include "declarations/first_enrolments/FirstEnrolmentsFixture.h"
#include "declarations/first_enrolments/OpenedWindows.h"
#include "declarations/first_enrolments/Unit_AddEmployeePsnlDetial.h"
#include "declarations/first_enrolments/Unit_AddEmployeePsnlInfo.h"
#include "declarations/first_enrolments/Unit_SendAddEmployeePsnlInfo.h"
#include "foundation/IniFile.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/ui/GridHelpers.h"
#include "platform/report/PdfText.h"
#include "shell/SoftHsmToken.h"
#include "support/qt/ModalHelpers.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

class AgencyRoad : public FirstEnrolmentWindowsFixture {
protected:
    void TearDown() override {
        FirstEnrolmentWindowsFixture::TearDown();
        SetSealedReaderProbe(nullptr);
    }
    TForm_AddEmployeePsnlDetial* OpenListByNavigation() {
        RegisterFirstEnrolmentNavigation(*main);
        main->NavigationItem("首次参保增员")->click();
        if (!waitUntil([] {
                return Form_AddEmployeePsnlDetial && Form_AddEmployeePsnlDetial->isVisible();
            }))
            return nullptr;
        return Form_AddEmployeePsnlDetial;
    }
    static agency::OrderedFields Person(const std::string& id, const std::string& name) {
        return {{"BAEA86", "1"}, {"AAB001", kUnit},      {"AAC002", id},  {"AAC003", name},
                {"AAC004", "1"}, {"BAEAF2", "2026-3-1"}, {"BAEA88", "2"}, {"BAEBA6", ""}};
    }
    std::vector<std::string> Column(const char* title) {
        AdvStringGrid* grid = Form_AddEmployeePsnlDetial->Grid();
        std::vector<std::string> out;
        for (int row = 1; row < grid->RowCount() && HasDataRow(grid); ++row)
            out.push_back(CellByTitle(grid, title, row));
        return out;
    }
};

TEST_F(AgencyRoad, ListDeleteSubmitDecideAndSeal) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    SoftHsmToken token;
    UseSoftHsmKey(token);
    auto store = agency::Ac6aStoreOf(agency);
    store->Add(Person("110101200001010011", "甲"));
    store->Add(Person("110101200001010022", "乙退回"));
    store->Add(Person("110101200001010033", "丙"));
    // Another unit's and another kind's declarations are never listed.
    auto other = Person("110101200001010044", "丁");
    other[1].second = "100200399";
    store->Add(other);
    auto change = Person("110101200001010055", "戊");
    change[0].second = "2";
    store->Add(change);

    TForm_AddEmployeePsnlDetial* list = OpenListByNavigation();
    ASSERT_NE(list, nullptr);
    // The agency dates its declarations by the real day: look without dates.
    Child<QCheckBox>(list, "CheckBox1")->setChecked(false);
    list->BitBtn_QueryClick();
    EXPECT_EQ(Column("姓名"), (std::vector<std::string>{"甲", "乙退回", "丙"}));
    EXPECT_EQ(Column("社保处理状态"), (std::vector<std::string>{"未提交", "未提交", "未提交"}));
    EXPECT_EQ(Column("性别"), (std::vector<std::string>{"男", "男", "男"}));

    list->Grid()->SetRow(3);
    user.ExpectQuestion(true, "是否要删除选择的记录！");
    user.ExpectMessage("删除数据成功！");
    list->btnDeleteClick();
    EXPECT_EQ(Column("姓名"), (std::vector<std::string>{"甲", "乙退回"}));

    Child<QPushButton>(list, "btnSubmit")->click();
    QApplication::processEvents();
    ASSERT_FALSE(Form_SendAddEmployeePsnlInfo.isNull());
    TForm_SendAddEmployeePsnlInfo* send = Form_SendAddEmployeePsnlInfo;
    EXPECT_EQ(DataRowCount(send->Grid()), 2);
    user.ExpectQuestion(true, "请认真核对");
    user.ExpectMessage("提交数据成功！");
    send->btnSubmitClick();
    // Nothing left to submit; the list shows them submitted.
    EXPECT_FALSE(HasDataRow(send->Grid()));
    EXPECT_EQ(Column("社保处理状态"), (std::vector<std::string>{"已提交未审核", "已提交未审核"}));
    send->close();

    // The agency decides: the name with 退回 is refused, with its reason.
    store->SetDecisionDelay(std::chrono::milliseconds(0));
    list->BitBtn_QueryClick();
    EXPECT_EQ(Column("社保处理状态"), (std::vector<std::string>{"审核通过", "审核不通过"}));
    EXPECT_FALSE(Column("未通过原因")[1].empty());
    list->Grid()->SetRow(2);
    const OpenedEntry reopened = CatchEntry([&] { list->btnModifyClick(); });
    ASSERT_TRUE(reopened.Opened);
    EXPECT_EQ(reopened.Mode, "新增");
    EXPECT_EQ(reopened["edtAAC003"], "乙退回");

    // Sealed: the approved one only, signed with the key, checked by the agency.
    SetSealedReaderProbe([](const std::string&) { return true; });
    const std::string target = (home.Path() / "sealed.edc").string();
    // The local agency words the statement itself.
    user.ExpectQuestion(true, "本单位承诺");
    user.ExpectSave(target);
    user.ExpectMessage("下载成功！");
    user.ExpectQuestion(false, "是否打开该文件？");
    list->btnSealClick();
    const auto sealed = RequestsOf("CREATE_SCCBZY_FILE");
    ASSERT_EQ(sealed.size(), 1u);
    EXPECT_EQ(sealed[0].Fields().at("CERT_CODE"), token.CertBase64());
    const std::string file = PdfText(target);
    EXPECT_NE(file.find("首次参保增员信息表（电子签章）"), std::string::npos) << file;
    EXPECT_NE(file.find("110101200001010011"), std::string::npos) << file;
    EXPECT_EQ(file.find("110101200001010022"), std::string::npos) << file;
    EXPECT_NE(file.find("[签章]08/01"), std::string::npos) << file;
}

// One person from the list to the agency: 新增参保 opens the real entry
// window, the save is signed with the key and checked and kept by the
// agency, the list asks again for the unit's unsubmitted declarations and
// shows the person, and the submit window submits it.
TEST_F(AgencyRoad, ANewPersonIsEnteredSignedListedAndSubmitted) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    SoftHsmToken token;
    UseSoftHsmKey(token);
    LoadEntryDictionary();
    Login().RegionCode = "1";
    const std::string id = "110105198506120034";  // a man born 1985-06-12
    TForm_AddEmployeePsnlDetial* list = OpenListByNavigation();
    ASSERT_NE(list, nullptr);
    // The agency dates its declarations by the real day: look without dates.
    Child<QCheckBox>(list, "CheckBox1")->setChecked(false);
    agency.ClearRequests();

    bool entered = false;
    onNextModal([&](QWidget* w) {
        auto* entry = qobject_cast<TForm_AddEmployeePsnlInfo*>(w);
        if (!entry) {
            w->close();
            return;
        }
        entered = true;
        EXPECT_EQ(entry->Mode(), "新增");
        auto pick = [entry](const char* name, const char* text) {
            QComboBox* box = Child<QComboBox>(entry, name);
            const int i = box->findText(QString::fromUtf8(text));
            EXPECT_GE(i, 0) << text;
            box->setCurrentIndex(i);
        };
        auto edit = [entry](const char* name, const std::string& text) {
            Child<QLineEdit>(entry, name)->setText(QString::fromStdString(text));
        };
        edit("edtAAC002", id);
        edit("edtAAC003", "王二");
        pick("cbbAAC004", "男");
        Child<QDateEdit>(entry, "dtpAAC006")->setDate(QDate(1985, 6, 12));
        pick("cbbBAEAF7", "普通职工");
        pick("cbbAAC011", "大学本科");
        pick("cbbAAC012", "工人");
        pick("cbbAAC017", "未婚");
        edit("edtAAC010", "北京");
        edit("edtAAE007", "100010");
        edit("edtAAE005", "13800000000");
        edit("edtAAE006", "北京市东城区一号");
        edit("edtGsjs", "3000");
        edit("edtSyjs", "3000");
        user.ExpectMessage("保存数据成功！");
        Child<QPushButton>(entry, "BitBtn1")->click();
        Child<QPushButton>(entry, "BitBtn2")->click();
    });
    Child<QPushButton>(list, "btnAdd")->click();
    ASSERT_TRUE(entered);
    ASSERT_FALSE(user.Prompts().empty());
    EXPECT_EQ(user.Prompts().back().Text, "保存数据成功！");

    // The agency checked the signature and keeps the declaration.
    auto store = agency::Ac6aStoreOf(agency);
    const auto kept = store->Select("1");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].Field("AAC002"), id);
    EXPECT_EQ(kept[0].Status, "2");
    const auto uploads = RequestsOf("RECEIVE_UPDATE_EMPLOYEE_INFO_NEW");
    ASSERT_EQ(uploads.size(), 1u);
    const auto upload = uploads[0].Fields();
    EXPECT_TRUE(VerifyGbkSignature(token.CertBase64(), upload.at("textOriginData"),
                                   upload.at("textSignData")));

    // After the save the list asked for the unit's unsubmitted declarations.
    const auto requests = agency.Requests();
    const auto saved = std::find_if(requests.begin(), requests.end(), [](const RecordedRequest& r) {
        return r.Action == "RECEIVE_UPDATE_EMPLOYEE_INFO_NEW";
    });
    ASSERT_NE(saved, requests.end());
    const auto query = std::find_if(
        saved, requests.end(), [](const RecordedRequest& r) { return r.Action == "QUERY_AC6A"; });
    ASSERT_NE(query, requests.end());
    const auto filters = query->Fields();
    EXPECT_EQ(filters.at("CHECK"), "2");
    EXPECT_EQ(filters.at("UNIT_NO"), kUnit);
    EXPECT_EQ(filters.at("BAEA86"), "1");
    EXPECT_EQ(Column("身份证号码"), std::vector<std::string>{id});
    EXPECT_EQ(Column("姓名"), std::vector<std::string>{"王二"});
    EXPECT_EQ(Column("社保处理状态"), std::vector<std::string>{"未提交"});

    Child<QPushButton>(list, "btnSubmit")->click();
    QApplication::processEvents();
    ASSERT_FALSE(Form_SendAddEmployeePsnlInfo.isNull());
    TForm_SendAddEmployeePsnlInfo* send = Form_SendAddEmployeePsnlInfo;
    EXPECT_EQ(DataRowCount(send->Grid()), 1);
    user.ExpectQuestion(true, "请认真核对");
    user.ExpectMessage("提交数据成功！");
    Child<QPushButton>(send, "btnSubmit")->click();
    EXPECT_FALSE(HasDataRow(send->Grid()));
    EXPECT_EQ(store->Find(kept[0].Serial)->Status, "3");
    EXPECT_EQ(Column("社保处理状态"), std::vector<std::string>{"已提交未审核"});
}

// The agency refuses what is not its to do: a deletion of a submitted
// declaration, a query of another kind.
TEST_F(AgencyRoad, TheAgencyRefusesWhatTheWindowsWouldNotSend) {
    auto store = agency::Ac6aStoreOf(agency);
    const std::string serial = store->Add(Person("110101200001010011", "甲"));
    ASSERT_FALSE(store->Submit(serial).has_value());
    OpenAddEmployeePsnlDetial();
    QApplication::processEvents();
    EXPECT_THROW(SendLogged("test", "DELETE_NEW_ADD_EMPLOYEE_INFO",
                            {"BAEBA6", serial, "AAB001", kUnit, "AAC001", "", "AAC002", "",
                             "AAC003", "", "XGBZ", "1"},
                            rtNested),
                 std::exception);
    EXPECT_THROW(SendLogged("test", "QUERY_AC6A", {"UNIT_NO", kUnit, "BAEA86", "2"}, rtNested),
                 std::exception);
    EXPECT_THROW(SendLogged("test", "SUBMIT_AC6A_LS", {"BAEBA6", serial, "XGBZ", "1"}, rtNested),
                 std::exception);
    EXPECT_TRUE(store->Find(serial).has_value());
}

}  // namespace
