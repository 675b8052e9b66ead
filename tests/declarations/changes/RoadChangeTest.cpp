// The road of a change as a clerk takes it, with a SoftHSM2 key: the
// navigation item, staff mode, 查询, 修改 of a person with a 15-character
// number, its 18-character form, a new marital status and telephone, 确定;
// the exact bytes of the detail query, the duplicate check and the upload,
// "保存数据成功！", and no query of the list afterwards. For both kinds.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "declarations/changes/ChangeListFixture.h"
#include "declarations/changes/ChangeNavigation.h"
#include "declarations/changes/ChangeRecord.h"
#include "declarations/changes/Unit_UpdateZzygXx.h"
#include "shell/SoftHsmToken.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// One row per kind of change, active staff and then retirees. Retirees picks the list window and
// the button that opens the entry. Item is the navigation text that is clicked. Prefix starts the
// signed text. Baea86 and Xxlx are the values the upload must carry. Aac008 is served in the
// detail and expected back in the record. CheckAction and SaveAction are served, and must follow
// the detail query in that order.
struct RoadCase {
    bool Retirees;
    const char* Item;
    const char* Prefix;
    const char* Baea86;
    const char* Xxlx;
    const char* Aac008;
    const char* CheckAction;
    const char* SaveAction;
};
// The test runs both rows in one fixture, so whatever one row registers stays in place unless the
// next row re-registers it.
const RoadCase kRoads[] = {
    {false, "在职人员修改", "在职人员信息修改，", "2", "04", "001", "CHECK_MODIFY_EMPLYEE_BY_IDD",
     "RECEIVE_UPDATE_EMPLOYEE_INFO_NEW"},
    {true, "退休人员修改", "退休人员信息修改，", "3", "05", "002", "CHECK_MODIFY_TX_BY_IDD",
     "RECEIVE_UPDATE_TX_INFO_NEW"},
};

// The same person's number in its 15-character and 18-character forms. The list and the detail
// query carry kId15. The entry is given kId18, and the duplicate check, the signed text and the
// upload must all carry kId18.
const char kId15[] = "110105850612003";
const char kId18[] = "110105198506120034";

class RoadChange : public ChangeListFixture {
protected:
    // The dictionary texts make the entry's combo boxes show names. For example, AAC017 10 is
    // shown as 未婚 and 20 as 已婚, and the test reads and picks those texts. It sends 20 as 婚姻状态 in
    // the signed text.
    void SetUp() override {
        ChangeListFixture::SetUp();
        LoadDictionaryTexts({{"AAC004", "1", "男"},
                             {"AAC005", "01", "汉族"},
                             {"AAC011", "21", "大学本科"},
                             {"AAC012", "11", "工人"},
                             {"BAEAF7", "001", "普通职工"},
                             {"AAC013", "11", "城镇合同制职工"},
                             {"AAC014", "1", "正高级"},
                             {"AAC015", "1", "高级技师"},
                             {"BAEAI3", "1", "井下"},
                             {"AAC020", "999", "无"},
                             {"AAC009", "001", "城镇（非农业户口）"},
                             {"AAC017", "10", "未婚"},
                             {"AAC017", "20", "已婚"},
                             {"AAC008", "001", "在职"},
                             {"AAC008", "002", "退休"},
                             {"AAB033", "003", "税务征收"},
                             {"BIAA05", "857100", "棠陵市本级"},
                             {"BAEAF1", "001", "参保缴费"},
                             {"BAEAF1", "003", "终止参保"}});
        // Registers the change items, so main->NavigationItem can find them by their text.
        RegisterChangeNavigation(*main);
        // Makes the staff query's first row carry kId15, which the test then expects in row 1 of
        // the grid.
        pager.FirstId = kId15;
    }
    // The person's record as the agency details it: codes, its own dates.
    void ServeDetail(const RoadCase& k) {
        // Each code in the detail has a text loaded in SetUp. BAEAF1 and AAC008 differ by kind,
        // and the same values are passed to WangErChangeRecord as the expected upload.
        agency.OnAction("QUERY_AC1A_INFO_BY_DETIAL", [k](const RecordedRequest&) {
            XmlRecord r{{"AAB001", kUnit},
                        {"AAC001", "1000123"},
                        {"AAC002", kId15},
                        {"AAC003", "王二"},
                        {"AAC004", "1"},
                        {"AAC005", "01"},
                        {"AAC006", "1985-6-12"},
                        {"AAC007", "2005-7-1"},
                        {"AAC011", "21"},
                        {"BAEA78", "2006-1-1"},
                        {"AAC012", "11"},
                        {"BAEAF7", "001"},
                        {"AAC013", "11"},
                        {"AAC020", "999"},
                        {"AAC009", "001"},
                        {"AAC010", "北京"},
                        {"AAE006", "北京市东城区一号"},
                        {"AAE007", "100010"},
                        {"AAE005", "13800000000"},
                        {"AAC017", "10"},
                        {"BAEA74", "B123"},
                        {"AAB034", "857100"},
                        {"BIAA05", "857100"},
                        {"BAEAF1", k.Retirees ? "003" : "001"},
                        {"BAEAF2", "2005-7-1"},
                        {"BICA01", "4500"},
                        {"BAEAP1", "001"},
                        {"BAEAP7", "001"},
                        {"AAC008", k.Aac008},
                        {"AAB033", "003"},
                        {"BAEAI6", "200507"},
                        {"BAEAJ0", "12"}};
            // One AC1A_LIST element holding the record.
            return XmlReply({{"AC1A_LIST", r}});
        });
        // The check and the save answer with an empty success reply; the test only checks what was
        // sent to them.
        agency.OnAction(k.CheckAction, XmlReply({}));
        agency.OnAction(k.SaveAction, XmlReply({}));
    }
};

TEST_F(RoadChange, FromTheNavigationItemToTheSavedChange) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    SoftHsmToken token;
    UseSoftHsmKey(token);
    // ServeDetail binds this kind's actions. ClearRequests makes Requests() start with this kind's
    // first request.
    for (const RoadCase& k : kRoads) {
        SCOPED_TRACE(k.Item);
        ServeDetail(k);
        agency.ClearRequests();
        main->NavigationItem(k.Item)->click();
        // A QPointer turns null if the window is deleted, so the waitUntil condition reads false
        // instead of touching a dangling pointer.
        QPointer<TChangeListWindow> list =
            k.Retirees ? static_cast<TChangeListWindow*>(Form_EmployeeTxInfo.data())
                       : Form_EmployeeInfoDetial.data();
        ASSERT_TRUE(waitUntil([&] { return list && list->isVisible(); }));
        // The list asks QUERY_MODIFYED_INFO as it opens. Waiting for that request keeps the
        // opening query from mixing with the staff query that follows.
        ASSERT_TRUE(waitUntil([&] { return !RequestsOf("QUERY_MODIFYED_INFO").empty(); }));

        Child<QRadioButton>(list, "RadioButton2")->click();
        Child<QPushButton>(list, "BitBtn4")->click();
        ASSERT_EQ(RequestsOf("QUERY_AC1A_INFO").size(), 1u);
        AdvStringGrid* grid = Grid(list);
        ASSERT_EQ(CellByTitle(grid, "公民身份号码", 1), kId15);
        grid->SetRow(1);

        // Cleared again, so the list's own queries drop out and only what the entry sends is left,
        // which must be exactly three requests.
        agency.ClearRequests();
        user.ExpectMessage("保存数据成功！");
        bool opened = false;
        // The handler runs when the entry opens modally. It edits the entry and clicks 确定. If the
        // entry is still shown afterwards, it rejects it so the modal call returns and the test
        // cannot hang.
        onNextModal([&](QWidget* w) {
            auto* entry = qobject_cast<TChangeEntryWindow*>(w);
            ASSERT_NE(entry, nullptr);
            opened = true;
            auto* id = Child<QLineEdit>(entry, "edtAAC002");
            EXPECT_TRUE(id->isEnabled());
            EXPECT_EQ(id->palette().color(QPalette::Base), QColor(0xED, 0xF1, 0xB4));
            EXPECT_EQ(id->text(), kId15);
            // A retiree's filled employment form can no longer be changed.
            EXPECT_EQ(Child<QComboBox>(entry, "cbbAAC013")->isEnabled(), !k.Retirees);
            id->setText(kId18);
            auto* marital = Child<QComboBox>(entry, "cbbAAC017");
            EXPECT_EQ(marital->currentText(), "未婚");
            marital->setCurrentIndex(marital->findText("已婚"));
            Child<QLineEdit>(entry, "edtAAE005")->setText("13911112222");
            Child<QPushButton>(entry, "btn_Update")->click();
            if (entry->isVisible()) entry->reject();
        });
        // Retirees open the entry with BitBtn2, active staff with BitBtn_Detail.
        Child<QPushButton>(list, k.Retirees ? "BitBtn2" : "BitBtn_Detail")->click();
        ASSERT_TRUE(opened);
        // Lets posted events run, so a list query started after the entry closes would show up in
        // the requests.
        QApplication::processEvents();

        std::vector<std::string> actions;
        for (const auto& r : agency.Requests()) actions.push_back(r.Action);
        // The list does not ask again when the entry closes.
        EXPECT_EQ(actions, (std::vector<std::string>{"QUERY_AC1A_INFO_BY_DETIAL", k.CheckAction,
                                                     k.SaveAction}));
        // The detail query asks by the 15-character number and page 1. The check sends the unit as
        // DWBH and the 18-character number as IDD.
        EXPECT_EQ(agency.Requests()[0].Body,
                  FormBody({"action=QUERY_AC1A_INFO_BY_DETIAL", std::string("AAB001=") + kUnit,
                            std::string("AAC002=") + kId15, "CURRENT_PAGE=1"}));
        EXPECT_EQ(agency.Requests()[1].Body,
                  FormBody({std::string("action=") + k.CheckAction, std::string("DWBH=") + kUnit,
                            std::string("IDD=") + kId18}));

        const auto f = agency.Requests()[2].Fields();
        // The signed text must match byte for byte. It is the kind's prefix, then label-value
        // pairs each ended by "||". The last four labels use an ASCII colon where the rest use a
        // full-width one.
        const std::string text = std::string(k.Prefix) +
                                 "签名日期：2026年03月05日||单位编号：100200300||个人编号："
                                 "1000123||身份证号码：" +
                                 kId18 +
                                 "||婚姻状态：20||户口所在地：北京||邮政编码:100010||联系电话:"
                                 "13911112222||通讯地址:北京市东城区一号||";
        EXPECT_EQ(f.at("textOriginData"), text);
        // The signature must verify against the token's certificate over the GBK form of the text.
        EXPECT_TRUE(VerifyGbkSignature(token.CertBase64(), text, f.at("textSignData")));
        // The expected body in order: action, BAEA86, the record's pairs, then XXLX and the four
        // signature pairs.
        std::vector<std::string> lines = {std::string("action=") + k.SaveAction,
                                          std::string("BAEA86=") + k.Baea86};
        // BAEA85, BAEA92, BAEA94 and BAEAP9 are carried from the list row.
        for (std::string& l : WangErChangeRecord(kId18, {{"BAEAF1", k.Retirees ? "003" : "001"},
                                                         {"AAC008", k.Aac008},
                                                         {"BAEA85", "IMP1"},
                                                         {"BAEA92", "J921"},
                                                         {"BAEA94", "J941"},
                                                         {"BAEAP9", "P91"}}))
            lines.push_back(std::move(l));
        // textCert and textSignData are taken from the request itself, since they come from the
        // token; the text and SignDate are fixed.
        lines.insert(lines.end(), {std::string("XXLX=") + k.Xxlx, "textCert=" + f.at("textCert"),
                                   "textOriginData=" + text, "textSignData=" + f.at("textSignData"),
                                   "SignDate=2026年03月05日"});
        // 1 + 71 + 5 counts the action, BAEA86 plus the record's pairs, and the five trailing
        // pairs. A record of another size fails here before the body comparison.
        ASSERT_EQ(lines.size(), 1u + 71u + 5u);
        EXPECT_EQ(agency.Requests()[2].Body, FormBody(lines));
        EXPECT_EQ(user.Prompts().back().Text, "保存数据成功！");
        // Closing and then flushing deferred deletes lets the next kind open new windows.
        list->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
