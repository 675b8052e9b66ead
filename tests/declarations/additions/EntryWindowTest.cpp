// The entry window: the person follows its number, the base bounds.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "declarations/additions/NewEntryFixture.h"
#include "declarations/common/DeclarationChanges.h"
#include "foundation/UnitCommonExp.h"
#include "support/LostAnswer.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

class Entry : public NewEntryFixture {
protected:
    void LookUp(const std::string& id) {
        Child<QLineEdit>(entry, "edtIDD")->setText(QString::fromStdString(id));
        entry->edtIDDExit();
    }
};

// A number typed over a looked-up person clears that person, so a save
// cannot send one person's number with another's identity.
TEST_F(Entry, ChangingTheNumberForgetsThePersonOfTheLastLookup) {
    LookUp("110101199003074514");
    ASSERT_EQ(Child<QLineEdit>(entry, "edtName")->text(), "张三");
    EXPECT_EQ(Child<QDateEdit>(entry, "DbDateYl")->date(), QDate(2012, 7, 1));
    Child<QLineEdit>(entry, "edtIDD")->setText("11010119880512662");
    emit Child<QLineEdit>(entry, "edtIDD")->textEdited(Child<QLineEdit>(entry, "edtIDD")->text());
    EXPECT_TRUE(Child<QLineEdit>(entry, "edtName")->text().isEmpty());
    EXPECT_TRUE(Child<QLineEdit>(entry, "edtPsnlNo")->text().isEmpty());
    EXPECT_EQ(Child<QDateEdit>(entry, "DbDateYl")->date(), QDate(2026, 3, 5));
    user.ExpectMessage("个人编号不能为空！");
    entry->btnOKClick();
    EXPECT_TRUE(RequestsOf("RECEIVE_ADD_EMPLOYEE_INFO_NEW").empty());

    // Unknown to the agency: nobody, and the server's message.
    user.ExpectMessage("未找到该身份证号码的参保人员信息！");
    LookUp("440304199512300011");
    EXPECT_TRUE(Child<QLineEdit>(entry, "edtName")->text().isEmpty());
    user.ExpectMessage("身份证号码必须是15位或者18位！");
    LookUp("1234");
}

TEST_F(Entry, BasesAreCheckedAgainstTheLoginBoundsWithATolerance) {
    LookUp("110101199003074514");
    struct Case {
        const char* base;
        const char* message;  // nullptr: the checks pass and the key is asked
    } cases[] = {
        {"9000.0005", nullptr},
        {"1799.9995", nullptr},
        {"9000.002", "工伤缴费基数不在规定范围！"},
        {"1799.998", "工伤缴费基数不在规定范围！"},
        {"", "工伤缴费基数不能为空！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        scriptKey = nullptr;
        Child<QLineEdit>(entry, "edtGsjs")->setText(c.base);
        Child<QLineEdit>(entry, "edtSyjs")->setText("3000");
        const size_t before = keys.front()->Calls.size();
        if (c.message) {
            user.ExpectMessage(c.message);
            entry->btnOKClick();
            EXPECT_EQ(keys.front()->Calls.size(), before);
        } else {
            // The key refuses at once: nothing is sent either way.
            keys.front()->OpenResult = false;
            user.ExpectMessage("打开证书失败！");
            entry->btnOKClick();
            EXPECT_EQ(keys.front()->Calls.at(before), "OpenCert");
        }
    }
    // A unit with maternity insurance cannot add injury alone.
    Child<QCheckBox>(entry, "cbSy")->setChecked(false);
    Child<QLineEdit>(entry, "edtGsjs")->setText("3000");
    user.ExpectMessage("单位参加生育保险，必需参加生育保险！");
    entry->btnOKClick();
    EXPECT_TRUE(RequestsOf("RECEIVE_ADD_EMPLOYEE_INFO_NEW").empty());
}

// The addition is on the server when the list fails to refresh: the save
// still says so and the window is ready for the next person.
TEST_F(Entry, AFailedRefreshAfterAnAcceptedUploadStillSaysSaved) {
    agency.OnAction("RECEIVE_ADD_EMPLOYEE_INFO_NEW", XmlReply({}));
    QObject listener;
    DeclarationChanges::Listen(&listener, [](const DeclarationChange& change) {
        if (change.Kind == DeclarationKind::Addition) throw EASCException("网络连接失败", "9001");
    });
    LookUp("110101199003074514");
    Child<QLineEdit>(entry, "edtGsjs")->setText("3000");
    Child<QLineEdit>(entry, "edtSyjs")->setText("3000");
    user.ExpectMessage("录入数据成功！");
    entry->btnOKClick();
    EXPECT_EQ(RequestsOf("RECEIVE_ADD_EMPLOYEE_INFO_NEW").size(), 1u);
    EXPECT_TRUE(Child<QLineEdit>(entry, "edtIDD")->text().isEmpty());
}

// An addition the agency read whole but whose answer was lost may be
// stored: the clerk is told the outcome is unknown, not "连接服务器错误！"
// (which invites a second save the agency refuses as a duplicate); nothing
// says it was saved and the typed person stays.
TEST_F(Entry, ASaveWhoseAnswerIsLostIsToldAsUnknown) {
    agency.OnAction("RECEIVE_ADD_EMPLOYEE_INFO_NEW", LostAnswer());
    LookUp("110101199003074514");
    Child<QLineEdit>(entry, "edtGsjs")->setText("3000");
    Child<QLineEdit>(entry, "edtSyjs")->setText("3000");
    const size_t shown = user.Prompts().size();
    try {
        entry->btnOKClick();
        ADD_FAILURE() << "a lost answer taken as saved";
    } catch (const EReplyLostException& e) {
        EXPECT_EQ(e.Message(), kLostSaveText);
    }
    EXPECT_EQ(RequestsOf("RECEIVE_ADD_EMPLOYEE_INFO_NEW").size(), 1u);
    EXPECT_EQ(user.Prompts().size(), shown);
    EXPECT_EQ(Child<QLineEdit>(entry, "edtIDD")->text(), "110101199003074514");
}

// Return and keypad Enter save from the focused 确定, and from a field as the
// window's default button; on the focused 关闭 they close without a save.
TEST_F(Entry, EnterSavesFromTheOkButtonAndAsTheDefault) {
    agency.OnAction("RECEIVE_ADD_EMPLOYEE_INFO_NEW", XmlReply({}));
    entry->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(entry));
    struct Case {
        const char* focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {"btnOK", Qt::Key_Return, Qt::NoModifier},
        {"btnOK", Qt::Key_Enter, Qt::KeypadModifier},
        {"cbGs", Qt::Key_Return, Qt::NoModifier},
        {"cbSy", Qt::Key_Enter, Qt::KeypadModifier},
    };
    size_t saved = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.focus) + " " + std::to_string(c.key));
        LookUp("110101199003074514");
        Child<QLineEdit>(entry, "edtGsjs")->setText("3000");
        Child<QLineEdit>(entry, "edtSyjs")->setText("3000");
        auto* focus = Child<QWidget>(entry, c.focus);
        focus->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), focus);
        user.ExpectMessage("录入数据成功！");
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        EXPECT_EQ(RequestsOf("RECEIVE_ADD_EMPLOYEE_INFO_NEW").size(), ++saved);
        EXPECT_TRUE(Child<QLineEdit>(entry, "edtIDD")->text().isEmpty());
    }
    LookUp("110101199003074514");
    auto* close = Child<QPushButton>(entry, "btnClose");
    close->setFocus(Qt::TabFocusReason);
    QTest::keyClick(close, Qt::Key_Return);
    EXPECT_FALSE(entry->isVisible());
    EXPECT_EQ(RequestsOf("RECEIVE_ADD_EMPLOYEE_INFO_NEW").size(), saved);
}

}  // namespace
