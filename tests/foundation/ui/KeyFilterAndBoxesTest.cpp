/*
 * Tests the character filters and message boxes. DigitKeyPress and DecimalKeyPress take a
 * character by reference and null it to reject it; KeyPressFilter::Install attaches them to line
 * edits, so typing drops rejected characters and Enter moves focus onward. The box test installs
 * QtPrompter as the prompter, answers each modal box through onNextModal before the asking call
 * returns, and clears the prompter at the end.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/QtPrompter.h"
#include "foundation/ui/UnitUtilForm.h"
#include "support/qt/ModalHelpers.h"

using namespace pwmt;
using pwmt::test::onNextModal;
using pwmt::test::waitUntil;

namespace {
TEST(KeyFilters, WhichCharactersPass) {
    struct {
        // Digit and Decimal say whether the key should survive each filter. Only digits and
        // backspace pass both, and '.' passes the decimal filter alone; the full-width digit, the
        // CJK character and DEL pass neither.
        char16_t Key;
        bool Digit, Decimal;
    } cases[] = {{u'0', true, true},      {u'9', true, true},    {u'.', false, true},
                 {u'\b', true, true},     {u'a', false, false},  {u'-', false, false},
                 {u' ', false, false},    {u',', false, false},  {u'X', false, false},
                 {u'\x7f', false, false}, {u'２', false, false}, {u'五', false, false}};
    for (const auto& c : cases) {
        QChar digit(c.Key), decimal(c.Key);
        TUtilForm::DigitKeyPress(nullptr, digit);
        TUtilForm::DecimalKeyPress(nullptr, decimal);
        // A rejected key comes back as a null character.
        EXPECT_EQ(!digit.isNull(), c.Digit) << int(c.Key);
        EXPECT_EQ(!decimal.isNull(), c.Decimal) << int(c.Key);
        if (c.Digit) {
            EXPECT_EQ(digit, QChar(c.Key)) << "a passing key is left as it was";
        }
    }
    QChar enter(u'\r');
    TUtilForm::DigitKeyPress(nullptr, enter);
    EXPECT_TRUE(enter.isNull()) << "Enter is suppressed even without an edit";
}

class TypedEdits : public ::testing::Test {
protected:
    // Focus can only move between edits of an active window, so setup waits until the window is
    // active.
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        for (auto* e : {&amount, &count, &next}) layout->addWidget(e);
        KeyPressFilter::Install(&amount, TUtilForm::DecimalKeyPress);
        KeyPressFilter::Install(&count, TUtilForm::DigitKeyPress);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    }
    void Type(QWidget* target, Qt::Key key, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
    void TypeText(QWidget* target, const QString& text) {
        // Key_unknown carries each character only in the event text, which is all the filters see.
        for (QChar c : text) Type(target, Qt::Key_unknown, QString(c));
    }

    QWidget window;
    QLineEdit amount, count, next;
};

TEST_F(TypedEdits, FiltersTypingAndEnterMovesToTheNextControl) {
    amount.setFocus();
    // 12a.5-x keeps digits and the point: 12.5.
    TypeText(&amount, "12a.5-x");
    EXPECT_EQ(amount.text(), "12.5");
    Type(&amount, Qt::Key_Backspace, "\b");
    EXPECT_EQ(amount.text(), "12.");
    // Left types no text and passes, moving the cursor from 3 to 2.
    Type(&amount, Qt::Key_Left, "");
    EXPECT_EQ(amount.cursorPosition(), 2) << "keys that type nothing pass";

    count.setFocus();
    // Under the digit filter, 3.4五5 loses the point and 五 and becomes 345.
    TypeText(&count, "3.4五5");
    EXPECT_EQ(count.text(), "345");
    // Return moves focus to the next edit and adds nothing to the text.
    Type(&count, Qt::Key_Return, "\r");
    EXPECT_EQ(QApplication::focusWidget(), &next);
    EXPECT_EQ(count.text(), "345");

    amount.setFocus();
    // The keypad Enter key moves focus on just like Return.
    Type(&amount, Qt::Key_Enter, "\r");
    EXPECT_EQ(QApplication::focusWidget(), &count);
}

// Fails the test and returns null when the modal is not a message box, so callers skip it.
QMessageBox* Box(QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    EXPECT_NE(box, nullptr);
    return box;
}

// The boxes on the real Qt prompter: captions, icons, default buttons.
TEST(QtMessageBoxes, CaptionsIconsButtonsAndTheDefault) {
    QtPrompter prompter;
    SetPrompter(&prompter);
    // MB_DEFBUTTON2 makes No the default button. The TUtilSystem and tcomfun variants differ in
    // caption. The escape case rejects the box and expects mrNo.
    struct {
        const char* Name;
        int (*Ask)(const std::string&, unsigned);
        unsigned Flags;
        const char* Caption;
        QMessageBox::StandardButton Default, Press;
        int Result;
    } cases[] = {
        {"yes", TUtilSystem::ShowQuestion, 0, "系统提示", QMessageBox::Yes, QMessageBox::Yes,
         mrYes},
        {"default no", TUtilSystem::ShowQuestion, MB_DEFBUTTON2, "系统提示", QMessageBox::No,
         QMessageBox::Yes, mrYes},
        {"no", TUtilSystem::ShowQuestion, MB_DEFBUTTON2, "系统提示", QMessageBox::No,
         QMessageBox::No, mrNo},
        {"escape", tcomfun::ShowQuestion, 0, "系统消息", QMessageBox::Yes, QMessageBox::Cancel,
         mrNo},
        {"tcomfun default no", tcomfun::ShowQuestion, MB_DEFBUTTON2, "系统消息", QMessageBox::No,
         QMessageBox::Yes, mrYes},
    };
    for (const auto& c : cases) {
        std::string caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QAbstractButton* defaultButton = nullptr;
        QAbstractButton* expectedDefault = nullptr;
        int buttons = 0;
        onNextModal([&](QWidget* w) {
            QMessageBox* box = Box(w);
            if (!box) return;
            caption = box->windowTitle().toStdString();
            icon = box->icon();
            buttons = static_cast<int>(box->buttons().size());
            defaultButton = box->defaultButton();
            // The expected default is taken from the same box, so the two button pointers can be
            // compared.
            expectedDefault = box->button(c.Default);
            // reject stands for closing or pressing Escape, which has no button of its own to
            // click.
            if (c.Press == QMessageBox::Cancel)
                box->reject();
            else
                box->button(c.Press)->click();
        });
        EXPECT_EQ(c.Ask("是否删除当前选择的记录！", c.Flags), c.Result) << c.Name;
        EXPECT_EQ(caption, c.Caption) << c.Name;
        EXPECT_EQ(icon, QMessageBox::Question) << c.Name;
        EXPECT_EQ(buttons, 2) << c.Name;
        EXPECT_EQ(defaultButton, expectedDefault) << c.Name;
    }

    std::string caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    onNextModal([&](QWidget* w) {
        if (QMessageBox* box = Box(w)) {
            caption = box->windowTitle().toStdString();
            icon = box->icon();
            box->accept();
        }
    });
    // ShowInfo shows an information box; accepting it returns mrOk.
    EXPECT_EQ(TUtilSystem::ShowInfo("录入数据成功！"), mrOk);
    EXPECT_EQ(caption, "系统提示");
    EXPECT_EQ(icon, QMessageBox::Information);
    SetPrompter(nullptr);
}
}  // namespace
