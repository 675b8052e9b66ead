// The change entry windows of both kinds, opened as the change lists open
// them: the saved record's bytes and signature, the ID upgrade rule, the
// input checks in their order, the duplicate check, key failures, the serial
// of each mode, the retiree window's rule for "6" units and the fields the
// opening leaves open.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <functional>
#include <set>

#include "declarations/changes/ChangeEntryOpen.h"
#include "declarations/changes/ChangeRecord.h"
#include "declarations/changes/Unit_UpdateZzygXx.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitHttpClient.h"
#include "foundation/UnitUtilBasicData.h"
#include "shell/SoftHsmToken.h"
#include "support/LostAnswer.h"
#include "support/RequestBodies.h"
#include "support/qt/LoggedInWindowTest.h"
#include "support/qt/ModalHelpers.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// What the test expects of each kind.
struct KindCase {
    PersonDeclarationKind Kind;
    const char* ClassName;
    const char* Caption;
    const char* Baea86;
    const char* Xxlx;
    const char* Prefix;
    const char* Aac008;  // the work state loaded, and its code
    const char* Aac008Code;
    const char* CheckAction;
    const char* SaveNewAction;
    const char* SaveModifyAction;
};
const KindCase kKinds[] = {
    {PersonDeclarationKind::ChangeActive, "TForm_UpdateZzygXx", "在职参保人员信息更改", "2", "04",
     "在职人员信息修改，", "在职", "001", "CHECK_MODIFY_EMPLYEE_BY_IDD",
     "RECEIVE_UPDATE_EMPLOYEE_INFO_NEW", "UPDATE_NEW_ADD_EMPLOYEE_INFO"},
    {PersonDeclarationKind::ChangeRetiree, "TForm_UpdateTxygXx", "退休人员信息更改", "3", "05",
     "退休人员信息修改，", "退休", "002", "CHECK_MODIFY_TX_BY_IDD", "RECEIVE_UPDATE_TX_INFO_NEW",
     "UPDATE_TX_EMPLOYEE_INFO"},
};

const char kId15[] = "110105850612003";
const char kId18[] = "110105198506120034";  // its 18-character form
const char kSaved[] = "保存数据成功！";

// The fields the change windows let the user edit (the ID only when opened).
const std::set<std::string> kOpen = {"cbbAAC005", "cbbAAC017", "cbbAAC013", "edtAAC010",
                                     "edtAAE007", "edtAAE005", "edtAAE006"};

class ChangeEntry : public LoggedInWindowTest {
public:
    void SetUp() override {
        LoggedInWindowTest::SetUp();
        // Every text with a code of its own, so a sent code tells which text was shown.
        LoadDictionaryTexts({{"AAC004", "1", "男"},
                             {"AAC004", "2", "女"},
                             {"AAC005", "01", "汉族"},
                             {"AAC005", "03", "回族"},
                             {"AAC011", "21", "大学本科"},
                             {"AAC012", "11", "工人"},
                             {"BAEAF7", "001", "普通职工"},
                             {"AAC013", "11", "城镇合同制职工"},
                             {"AAC013", "12", "农民合同制职工"},
                             {"AAC014", "1", "正高级"},
                             {"AAC015", "1", "高级技师"},
                             {"AAC020", "999", "无"},
                             {"AAC009", "001", "城镇（非农业户口）"},
                             {"AAC017", "10", "未婚"},
                             {"AAC017", "20", "已婚"},
                             {"AAC008", "001", "在职"},
                             {"AAC008", "002", "退休"},
                             {"AAB033", "003", "税务征收"},
                             {"BIAA05", "857100", "棠陵市本级"},
                             {"BAEAI3", "1", "井下"},
                             {"BAEAF1", "001", "参保缴费"},
                             {"BAEAF1", "003", "终止参保"}});
        for (const KindCase& k : kKinds) {
            agency.OnAction(k.CheckAction, XmlReply({}));
            agency.OnAction(k.SaveNewAction, XmlReply({}));
            agency.OnAction(k.SaveModifyAction, XmlReply({}));
            ChangeState(k.Kind) = {};
        }
    }

    // The first AC1A_LIST record of the detail query as the list hands it
    // over: codes as their texts, dates "yyyy-MM-dd".
    static std::unique_ptr<TDataRecord> Loaded(const KindCase& k, const std::string& id = kId15) {
        auto r = std::make_unique<TDataRecord>();
        const std::pair<const char*, std::string> cells[] = {
            {"AAB001", kUnit},
            {"AAC001", "1000123"},
            {"AAC002", " " + id + " "},
            {"AAC003", "王二"},
            {"AAC004", "男"},
            {"AAC005", "汉族"},
            {"AAC006", "1985-06-12"},
            {"AAC007", "2005-07-01"},
            {"AAC011", "大学本科"},
            {"BAEA78", "2006-01-01"},
            {"BAEA97", ""},
            {"AAC012", "工人"},
            {"BAEAF7", "普通职工"},
            {"AAC013", "城镇合同制职工"},
            {"AAC014", ""},
            {"AAC015", "不在字典里"},
            {"AAC020", "无"},
            {"AAC009", "城镇（非农业户口）"},
            {"AAC010", "北京"},
            {"AAE006", "北京市东城区一号"},
            {"AAE007", "100010"},
            {"AAE005", "13800000000"},
            {"AAC017", "未婚"},
            {"BAEA74", "B123"},
            {"AAB034", "857100"},
            {"BIAA05", "棠陵市本级"},
            {"BAEAF1", "参保缴费"},
            {"BAEAF2", "2005-07-01"},
            {"BICA01", "4500"},
            {"BAEAP1", "参保缴费"},
            {"BAEAP7", "参保缴费"},
            {"AAC008", k.Aac008},
            {"AAB033", "税务征收"},
            {"BAEAI6", "200507"},
            {"BAEAJ0", "12"},
            {"BAEAJ6", "1234"},
            {"BAEAX9", "7"},
            {"BAEBA6", "6026000099"},  // no control: not filled
            {"BAEA88", "未提交"},
        };
        for (const auto& [f, v] : cells) r->SetValue(f, v);
        return r;
    }
    static ChangeEntryOpening Opening(const TDataRecord* loaded, const std::string& mode,
                                      const std::string& serial = {}) {
        ChangeEntryOpening o;
        o.Loaded = loaded;
        o.Mode = mode;
        o.SerialNo = serial;
        o.Carried = {"IMP0001", "0101", "010101", "P00077"};
        o.OpenIdNumber = true;
        return o;
    }

    // Opens the kind's window as a list does and acts on it while it is up;
    // a window the action leaves open is closed. Returns the dialog's result.
    int Open(const KindCase& k, const ChangeEntryOpening& o,
             const std::function<void(TChangeEntryWindow*)>& act) {
        bool acted = false;
        onNextModal([&](QWidget* w) {
            auto* window = qobject_cast<TChangeEntryWindow*>(w);
            EXPECT_NE(window, nullptr);
            if (window) {
                acted = true;
                act(window);
            }
            if (w->isVisible()) static_cast<QDialog*>(w)->reject();
        });
        const int result = OpenChangeEntry(k.Kind, o);
        EXPECT_TRUE(acted);
        return result;
    }
    // 确定, with the texts of the messages it showed.
    std::vector<std::string> Confirm(TChangeEntryWindow* w) {
        const size_t before = user.Prompts().size();
        Child<QPushButton>(w, "btn_Update")->click();
        std::vector<std::string> shown;
        const auto prompts = user.Prompts();
        for (size_t i = before; i < prompts.size(); ++i) shown.push_back(prompts[i].Text);
        return shown;
    }
    static void Pick(TChangeEntryWindow* w, const char* box, const char* text) {
        QComboBox* b = Child<QComboBox>(w, box);
        ASSERT_NE(b, nullptr);
        const int i = b->findText(QString::fromUtf8(text));
        ASSERT_GE(i, 0) << text;
        b->setCurrentIndex(i);
    }
    static void Type(TChangeEntryWindow* w, const char* edit, const std::string& text) {
        QLineEdit* e = Child<QLineEdit>(w, edit);
        ASSERT_NE(e, nullptr);
        e->setText(QString::fromStdString(text));
    }
    std::vector<std::string> ActionsSent() const {
        std::vector<std::string> out;
        for (const auto& r : agency.Requests()) out.push_back(r.Action);
        return out;
    }
};

// With a SoftHSM2 key, for each kind: a 15-character number replaced by its
// 18-character form, a new marital status and telephone; the duplicate check
// and then the upload of 71 fields and the signature table, the carried
// values and an empty serial, byte for byte; the window closes.
TEST_F(ChangeEntry, NewChangeIsCheckedThenSentByteForByte) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    SoftHsmToken token;
    UseSoftHsmKey(token);
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.ClassName);
        agency.ClearRequests();
        const auto loaded = Loaded(k);
        std::vector<std::string> shown;
        const int result = Open(k, Opening(loaded.get(), kChangeModeNew), [&](auto* w) {
            EXPECT_EQ(w->objectName().toStdString(), k.ClassName);
            EXPECT_EQ(w->windowTitle().toStdString(), k.Caption);
            EXPECT_EQ(ChangeState(k.Kind).LoadedIdNumber, kId15);
            Type(w, "edtAAC002", kId18);
            Pick(w, "cbbAAC017", "已婚");
            Type(w, "edtAAE005", " 13911112222 ");
            user.ExpectMessage(kSaved);
            shown = Confirm(w);
            EXPECT_FALSE(w->isVisible());
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(shown, std::vector<std::string>{kSaved});
        EXPECT_EQ(ActionsSent(), (std::vector<std::string>{k.CheckAction, k.SaveNewAction}));

        const auto checks = RequestsOf(k.CheckAction);
        ASSERT_EQ(checks.size(), 1u);
        EXPECT_EQ(checks[0].Body, FormBody({std::string("action=") + k.CheckAction,
                                            "DWBH=100200300", std::string("IDD=") + kId18}));

        const auto uploads = RequestsOf(k.SaveNewAction);
        ASSERT_EQ(uploads.size(), 1u);
        const auto f = uploads[0].Fields();
        const std::string text =
            std::string(k.Prefix) +
            "签名日期：2026年03月05日||单位编号：100200300||个人编号：1000123||"
            "身份证号码：" +
            kId18 +
            "||婚姻状态：20||户口所在地：北京||邮政编码:100010||联系电话:"
            "13911112222||通讯地址:北京市东城区一号||";
        EXPECT_EQ(f.at("textOriginData"), text);
        EXPECT_TRUE(VerifyGbkSignature(token.CertBase64(), text, f.at("textSignData")));
        EXPECT_EQ(f.at("textCert"), token.CertBase64());

        std::vector<std::string> lines = {std::string("action=") + k.SaveNewAction,
                                          std::string("BAEA86=") + k.Baea86};
        for (std::string& l : WangErChangeRecord(kId18, {{"AAC008", k.Aac008Code},
                                                         {"BAEAJ6", "1234"},
                                                         {"BAEAX9", "7"},
                                                         {"BAEA85", "IMP0001"},
                                                         {"BAEA92", "0101"},
                                                         {"BAEA94", "010101"},
                                                         {"BAEAP9", "P00077"}}))
            lines.push_back(std::move(l));
        lines.insert(lines.end(), {std::string("XXLX=") + k.Xxlx, "textCert=" + f.at("textCert"),
                                   "textOriginData=" + text, "textSignData=" + f.at("textSignData"),
                                   "SignDate=2026年03月05日"});
        ASSERT_EQ(lines.size(), 1u + 71u + 5u);
        EXPECT_EQ(uploads[0].Body, FormBody(lines));
    }
}

// A loaded 15-character number may only become its 18-character form (area
// code, century, the other nine, a check digit); an 18-character number is
// not held to it; an "x" goes out as "X".
TEST_F(ChangeEntry, IdentityNumberUpgradeRule) {
    const char kRefused[] = "只允许正常升位，不允许修改身份证号码！";
    struct Case {
        const char* loaded;
        const char* entered;
        const char* refusal;  // nullptr: saved
        const char* sent;
    } cases[] = {
        {"110105850612003", "110105198506120034", nullptr, "110105198506120034"},
        {"110105850612003", "110105850612003", nullptr, "110105850612003"},
        // Only characters 1-6 and 9-17 are compared: another century passes.
        {"110105850612003", "110105208506120030", nullptr, "110105208506120030"},
        {"110105850612003", "110105198506120050", kRefused, nullptr},
        {"110105850612003", "110105850612005", kRefused, nullptr},
        {"110105850612019", "11010519850612019x", nullptr, "11010519850612019X"},
        {"110105198506120034", "110105198506120050", nullptr, "110105198506120050"},
    };
    for (const KindCase& k : kKinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(k.ClassName) + " " + c.loaded + " -> " + c.entered);
            agency.ClearRequests();
            const auto loaded = Loaded(k, c.loaded);
            Open(k, Opening(loaded.get(), kChangeModeNew), [&](auto* w) {
                Type(w, "edtAAC002", c.entered);
                const std::string expected = c.refusal ? c.refusal : kSaved;
                user.ExpectMessage(expected);
                EXPECT_EQ(Confirm(w), std::vector<std::string>{expected});
                EXPECT_EQ(w->isVisible(), c.refusal != nullptr);
                if (c.refusal) {
                    // Refused before the key: the entry stays as typed.
                    EXPECT_EQ(Child<QLineEdit>(w, "edtAAC002")->text().toStdString(), c.entered);
                    EXPECT_EQ(keys.back()->Calls, std::vector<std::string>{});
                }
            });
            const auto uploads = RequestsOf(k.SaveNewAction);
            if (c.refusal) {
                EXPECT_EQ(ActionsSent(), std::vector<std::string>{});
            } else {
                ASSERT_EQ(uploads.size(), 1u);
                EXPECT_EQ(uploads[0].Fields().at("AAC002"), c.sent);
                EXPECT_EQ(RequestsOf(k.CheckAction).at(0).Fields().at("IDD"), c.sent);
            }
        }
    }
}

// The checks in their order: each case also breaks every later check, so the
// message shown is the first failing one; nothing is signed or sent.
TEST_F(ChangeEntry, InputChecksInTheirOrderWithTheirTexts) {
    const char* bad17 = "11010519850612003";      // neither 15 nor 18 characters
    const char* badDigit = "110105198506120035";  // wrong check character
    struct Step {
        const char* message;
        std::function<void(TChangeEntryWindow*)> breakIt;
    };
    const std::vector<Step> steps = {
        {"单位编号不能为空！", [](auto* w) { Type(w, "edtAAB001", "  "); }},
        {"公民身份证号码不能为空！", [](auto* w) { Type(w, "edtAAC002", " "); }},
        {"身份证号码必须是15位或者18位！", [&](auto* w) { Type(w, "edtAAC002", bad17); }},
        {"身份证号码规则出错，您输入的是无效身份证号码！",
         [&](auto* w) { Type(w, "edtAAC002", badDigit); }},
        {"姓名不能为空！", [](auto* w) { Type(w, "edtAAC003", ""); }},
        {"性别不能为空！", [](auto* w) { Child<QComboBox>(w, "cbbAAC004")->setCurrentIndex(0); }},
        {"个人身份不能为空！",
         [](auto* w) { Child<QComboBox>(w, "cbbAAC012")->setCurrentIndex(0); }},
        {"社保机构代码不能为空！", [](auto* w) { Type(w, "edtAAB034", ""); }},
        {"地区编号不能为空",
         [](auto* w) { Child<QComboBox>(w, "cbbBIAA05")->setCurrentIndex(-1); }},
        {"工作状态不能为空！",
         [](auto* w) { Child<QComboBox>(w, "cbbAAC008")->setCurrentIndex(0); }},
    };
    const KindCase& k = kKinds[0];
    const auto loaded = Loaded(k, kId18);
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].message);
        Open(k, Opening(loaded.get(), kChangeModeNew), [&](auto* w) {
            for (size_t j = steps.size(); j-- > i;) steps[j].breakIt(w);
            user.ExpectMessage(steps[i].message);
            EXPECT_EQ(Confirm(w), std::vector<std::string>{steps[i].message});
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(keys.back()->Calls, std::vector<std::string>{});
        });
    }
    EXPECT_EQ(ActionsSent(), std::vector<std::string>{});
}

// The agency's message from the duplicate check (in any record of MSG)
// stops the save after signing: no upload, the window stays, the key closed.
// A MSG table of empty texts lets it go on.
TEST_F(ChangeEntry, DuplicateCheckMessageStopsBeforeAnyUpload) {
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.ClassName);
        agency.ClearRequests();
        agency.OnAction(
            k.CheckAction,
            XmlReply({{"MSG", {{"MSG", ""}}},
                      {"MSG", {{"MSG", "该人员存在未提交的修改信息，不能再次修改！"}}}}));
        const auto loaded = Loaded(k);
        Open(k, Opening(loaded.get(), kChangeModeNew), [&](auto* w) {
            Pick(w, "cbbAAC017", "已婚");
            user.ExpectMessage("该人员存在未提交的修改信息");
            EXPECT_EQ(Confirm(w),
                      std::vector<std::string>{"该人员存在未提交的修改信息，不能再次修改！"});
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(Child<QComboBox>(w, "cbbAAC017")->currentText(), "已婚");
            const auto& calls = keys.back()->Calls;
            EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const std::string& c) {
                return c.rfind("SignData:", 0) == 0;
            }));
            EXPECT_EQ(calls.back(), "CloseKey");
        });
        EXPECT_EQ(ActionsSent(), std::vector<std::string>{k.CheckAction});

        agency.ClearRequests();
        agency.OnAction(k.CheckAction, XmlReply({{"MSG", {{"MSG", "  "}}}}));
        Open(k, Opening(loaded.get(), kChangeModeNew), [&](auto* w) {
            user.ExpectMessage(kSaved);
            EXPECT_EQ(Confirm(w), std::vector<std::string>{kSaved});
        });
        EXPECT_EQ(ActionsSent(), (std::vector<std::string>{k.CheckAction, k.SaveNewAction}));
    }
}

// A key that cannot open, read or sign stops the save with its message and
// sends nothing; a failing upload raises with the window open; the key is
// closed every time.
TEST_F(ChangeEntry, KeyFailuresSendNothing) {
    struct Case {
        const char* message;
        std::function<void(ScriptedSigningControl&)> script;
    } cases[] = {
        {"打开证书失败！", [](ScriptedSigningControl& c) { c.OpenResult = false; }},
        {"读取证书失败！", [](ScriptedSigningControl& c) { c.ReadCertResult = false; }},
        {"对数字签名失败！", [](ScriptedSigningControl& c) { c.SignResult = false; }},
    };
    for (const KindCase& k : kKinds) {
        for (const std::string mode : {kChangeModeNew, kChangeModeModify}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(k.ClassName) + " " + mode + " " + c.message);
                agency.ClearRequests();
                scriptKey = c.script;
                const auto loaded = Loaded(k);
                Open(k, Opening(loaded.get(), mode, "6026000007"), [&](auto* w) {
                    user.ExpectMessage(c.message);
                    EXPECT_EQ(Confirm(w), std::vector<std::string>{c.message});
                    EXPECT_TRUE(w->isVisible());
                    EXPECT_EQ(keys.back()->Calls.back(), "CloseKey");
                });
                EXPECT_EQ(ActionsSent(), std::vector<std::string>{});
            }
        }
        scriptKey = nullptr;
        agency.ClearRequests();
        agency.OnAction(k.SaveModifyAction, Reply{200, XmlFailure("2002", "保存失败")});
        const auto loaded = Loaded(k);
        Open(k, Opening(loaded.get(), kChangeModeModify, "6026000007"), [&](auto* w) {
            EXPECT_THROW(w->btn_UpdateClick(), EASCException);
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(keys.back()->Calls.back(), "CloseKey");
        });
        EXPECT_EQ(ActionsSent(), std::vector<std::string>{k.SaveModifyAction});
        agency.OnAction(k.SaveModifyAction, XmlReply({}));
    }
}

// "修改" sends the re-edited serial with the update action and no check; a
// "新增" opened afterwards sends an empty serial, though the module still
// holds the earlier one.
TEST_F(ChangeEntry, NewAfterModifySendsAnEmptySerial) {
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.ClassName);
        agency.ClearRequests();
        auto loaded = Loaded(k, kId18);
        loaded->SetValue("AAC007", "");
        Open(k, Opening(loaded.get(), kChangeModeModify, "6026000007"), [&](auto* w) {
            Child<QComboBox>(w, "cbbAAC005")->setCurrentIndex(0);
            user.ExpectMessage(kSaved);
            EXPECT_EQ(Confirm(w), std::vector<std::string>{kSaved});
        });
        EXPECT_EQ(ActionsSent(), std::vector<std::string>{k.SaveModifyAction});
        const auto modified = RequestsOf(k.SaveModifyAction).at(0).Fields();
        EXPECT_EQ(modified.at("BAEBA6"), "6026000007");
        // A blank box and an empty date go out empty.
        EXPECT_EQ(modified.at("AAC005"), "");
        EXPECT_EQ(modified.at("AAC007"), "");

        agency.ClearRequests();
        ChangeEntryOpening staff = Opening(loaded.get(), kChangeModeNew);
        Open(k, staff, [&](auto* w) {
            user.ExpectMessage(kSaved);
            EXPECT_EQ(Confirm(w), std::vector<std::string>{kSaved});
        });
        EXPECT_EQ(ChangeState(k.Kind).ChangeSerialNo, "6026000007");
        EXPECT_EQ(ChangeState(k.Kind).ChangeMode, kChangeModeNew);
        EXPECT_EQ(ActionsSent(), (std::vector<std::string>{k.CheckAction, k.SaveNewAction}));
        const std::string body = RequestsOf(k.SaveNewAction).at(0).Body;
        EXPECT_NE(body.find("&BAEBA6=&XXLX="), std::string::npos) << body;
    }
}

// A change the agency read whole but whose answer was lost may be stored:
// for both kinds and both modes the clerk is told the outcome is unknown,
// nothing says it was saved and the window stays open with what was typed.
TEST_F(ChangeEntry, ASaveWhoseAnswerIsLostIsToldAsUnknown) {
    for (const KindCase& k : kKinds) {
        for (const bool modify : {false, true}) {
            SCOPED_TRACE(std::string(k.ClassName) + (modify ? " modify" : " new"));
            const char* action = modify ? k.SaveModifyAction : k.SaveNewAction;
            agency.OnAction(action, LostAnswer());
            agency.ClearRequests();
            auto loaded = Loaded(k, kId18);
            const ChangeEntryOpening o =
                modify ? Opening(loaded.get(), kChangeModeModify, "6026000007")
                       : Opening(loaded.get(), kChangeModeNew);
            Open(k, o, [&](TChangeEntryWindow* w) {
                Type(w, "edtAAE005", "13911112222");
                const size_t shown = user.Prompts().size();
                try {
                    w->btn_UpdateClick();
                    ADD_FAILURE() << "a lost answer taken as saved";
                } catch (const EReplyLostException& e) {
                    EXPECT_EQ(e.Message(), kLostSaveText);
                }
                EXPECT_EQ(user.Prompts().size(), shown);
                EXPECT_TRUE(w->isVisible());
                EXPECT_EQ(Child<QLineEdit>(w, "edtAAE005")->text(), "13911112222");
            });
            EXPECT_EQ(RequestsOf(action).size(), 1u);
            agency.OnAction(action, XmlReply({}));
        }
    }
}

// A unit number beginning with "6" keeps the retiree window's ID closed,
// whatever the list opened; the active window and other units keep it open.
TEST_F(ChangeEntry, RetireeWindowClosesTheIdForUnitsOfSix) {
    struct Case {
        const KindCase& kind;
        const char* unit;
        bool idOpen;
    } cases[] = {
        {kKinds[1], "600100200", false},
        {kKinds[1], "100200300", true},
        {kKinds[1], "160010020", true},
        {kKinds[0], "600100200", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind.ClassName) + " " + c.unit);
        Login().UnitNo = c.unit;
        const auto loaded = Loaded(c.kind);
        Open(c.kind, Opening(loaded.get(), kChangeModeNew),
             [&](auto* w) { EXPECT_EQ(Child<QLineEdit>(w, "edtAAC002")->isEnabled(), c.idOpen); });
    }
}

// Opening fills every control named after a field, leaves a text no item
// has unselected, opens only the changeable fields (the ID when asked), and
// the detail form hides 确定 and closes the ID and 用工形式; the retiree's
// filled 用工形式 is locked on 修改, an empty one stays open.
TEST_F(ChangeEntry, OpeningFillsByNameAndOpensOnlyTheChangeableFields) {
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(k.ClassName);
        auto loaded = Loaded(k);
        for (bool openId : {true, false}) {
            ChangeEntryOpening o = Opening(loaded.get(), kChangeModeNew);
            o.OpenIdNumber = openId;
            Open(k, o, [&](auto* w) {
                EXPECT_EQ(Child<QLineEdit>(w, "edtAAC001")->text(), "1000123");
                EXPECT_FALSE(Child<QLineEdit>(w, "edtAAC001")->isVisible());
                EXPECT_EQ(Child<QLineEdit>(w, "edtAAC002")->text(), kId15);
                EXPECT_EQ(Child<QComboBox>(w, "cbbAAC017")->currentText(), "未婚");
                EXPECT_EQ(Child<QComboBox>(w, "cbbAAC015")->currentIndex(), -1);
                EXPECT_TRUE(Child<QComboBox>(w, "cbbAAC014")->currentText().trimmed().isEmpty());
                EXPECT_EQ(Child<QDateEdit>(w, "dtpBAEA78")->date(), QDate(2006, 1, 1));
                EXPECT_TRUE(Child<QPushButton>(w, "btn_Update")->isVisible());
                EXPECT_EQ(Child<QLineEdit>(w, "edtAAE007")->maxLength(), 6);
                EXPECT_EQ(Child<QLineEdit>(w, "edtAAC002")->maxLength(), 18);
                std::set<std::string> open;
                for (QWidget* c : w->template findChildren<QWidget*>()) {
                    const std::string name = c->objectName().toStdString();
                    if (name.size() == 9 &&
                        (name.rfind("edt", 0) == 0 || name.rfind("cbb", 0) == 0 ||
                         name.rfind("dtp", 0) == 0))
                        if (c->isEnabled()) open.insert(name);
                }
                std::set<std::string> expected = kOpen;
                if (openId) expected.insert("edtAAC002");
                if (k.Kind == PersonDeclarationKind::ChangeRetiree) expected.erase("cbbAAC013");
                EXPECT_EQ(open, expected);
            });
        }
        ChangeEntryOpening detail = Opening(loaded.get(), kChangeModeModify, "6026000099");
        detail.Detail = true;
        Open(k, detail, [&](auto* w) {
            EXPECT_FALSE(Child<QPushButton>(w, "btn_Update")->isVisible());
            EXPECT_FALSE(Child<QLineEdit>(w, "edtAAC002")->isEnabled());
            EXPECT_FALSE(Child<QComboBox>(w, "cbbAAC013")->isEnabled());
        });
        loaded->SetValue("AAC013", "");
        Open(k, Opening(loaded.get(), kChangeModeNew),
             [&](auto* w) { EXPECT_TRUE(Child<QComboBox>(w, "cbbAAC013")->isEnabled()); });
        // Closing frees the window and clears its reference.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(Form_UpdateZzygXx.isNull());
        EXPECT_TRUE(Form_UpdateTxygXx.isNull());
    }
}

}  // namespace

namespace {
// The bytes of a form field as they arrived (percent-decoded, not converted).
std::string RawField(const std::string& body, const std::string& name) {
    size_t at = 0;
    while (at <= body.size()) {
        const size_t end = std::min(body.find('&', at), body.size());
        const std::string pair = body.substr(at, end - at);
        if (pair.rfind(name + "=", 0) == 0) return FormDecode(pair.substr(name.size() + 1));
        at = end + 1;
    }
    return "\x01missing";
}
}  // namespace

// Characters outside GBK (a name the agency sent, an address typed) reach the
// agency in their GB18030 form, and the key signs exactly the bytes sent.
TEST_F(ChangeEntry, RareCharactersAreSentAndSignedAsTheyAre) {
    if (!SoftHsmToken::Available()) GTEST_SKIP() << "SoftHSM2 is not installed";
    SoftHsmToken token;
    UseSoftHsmKey(token);
    const KindCase& k = kKinds[0];
    auto loaded = Loaded(k);
    loaded->SetValue("AAC003", "刘䶮");
    const int result = Open(k, Opening(loaded.get(), kChangeModeNew), [&](auto* w) {
        Type(w, "edtAAC002", kId18);
        Type(w, "edtAAE006", "䶮山路𠀀号");
        user.ExpectMessage(kSaved);
        Confirm(w);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    const auto uploads = RequestsOf(k.SaveNewAction);
    ASSERT_EQ(uploads.size(), 1u);
    const std::string& body = uploads[0].Body;
    EXPECT_EQ(HexBytes(RawField(body, "AAC003")), "C1 F5 FE 9F");
    EXPECT_EQ(HexBytes(RawField(body, "AAE006")), "FE 9F C9 BD C2 B7 95 32 82 36 BA C5");
    EXPECT_EQ(body.find("%3F"), std::string::npos);  // no '?' anywhere

    const std::string origin = RawField(body, "textOriginData");
    EXPECT_NE(
        origin.find("\xCD\xA8\xD1\xB6\xB5\xD8\xD6\xB7:\xFE\x9F\xC9\xBD\xC2\xB7\x95\x32\x82\x36"),
        std::string::npos)
        << HexBytes(origin);
    const auto f = uploads[0].Fields();
    EXPECT_EQ(f.at("AAE006"), "䶮山路𠀀号");
    EXPECT_EQ(Utf8ToGbk(f.at("textOriginData")), origin);  // what is verified is what came
    EXPECT_TRUE(
        VerifyGbkSignature(token.CertBase64(), f.at("textOriginData"), f.at("textSignData")));
}
