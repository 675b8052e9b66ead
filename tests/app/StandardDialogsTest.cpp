// Qt's standard dialogs speak Chinese: the program installs Qt's own
// translations at start-up, for the desktop's Chinese variant or else zh_CN.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "app/QtTranslations.h"
#include "app/StartUp.h"
#include "app/StartUpFolder.h"
#include "foundation/IniFile.h"
#include "foundation/Prompter.h"
#include "shell/Unit_PWMTLogin.h"
#include "support/FakeAgency.h"
#include "support/TempProgramFolder.h"

using namespace pwmt;

namespace {

// The visible message box, if any.
QMessageBox* ShownBox() {
    // Scans every top-level widget and returns the first visible QMessageBox; hidden boxes are
    // skipped, and nullptr means none is showing.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

}  // namespace

TEST(QtTranslations, ChineseDesktopsKeepTheirVariantOthersGetSimplifiedChinese) {
    struct Case {
        QLocale desktop;
        QLocale expected;
    } cases[] = {
        {QLocale(QLocale::Chinese, QLocale::China), QLocale(QLocale::Chinese, QLocale::China)},
        {QLocale(QLocale::Chinese, QLocale::Taiwan), QLocale(QLocale::Chinese, QLocale::Taiwan)},
        {QLocale(QLocale::English, QLocale::UnitedStates),
         QLocale(QLocale::Chinese, QLocale::China)},
        {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Chinese, QLocale::China)},
        {QLocale::c(), QLocale(QLocale::Chinese, QLocale::China)},
    };
    // Locales are compared by name, for example "zh_TW" against "zh_TW", and a failure names the
    // desktop locale.
    for (const Case& c : cases)
        EXPECT_EQ(QtTranslationLocale(c.desktop).name(), c.expected.name())
            << c.desktop.name().toStdString();
}

TEST(QtTranslations, AQuestionBoxOfTheProgramAnswersWithChineseButtons) {
    // An English desktop: the program still shows Chinese buttons.
    const QByteArray oldLang = qgetenv("LANG"), oldAll = qgetenv("LC_ALL");
    qputenv("LANG", "en_US.UTF-8");
    // LC_ALL is set as well because it overrides LANG, so an inherited LC_ALL cannot give a
    // Chinese locale.
    qputenv("LC_ALL", "en_US.UTF-8");
    test::TempProgramFolder home;
    test::FakeAgency agency;
    test::PrepareStartUpFolder(home, agency);

    QString yes, no;
    bool answer = true;
    StartUpHooks hooks;
    // Question shows a modal box and blocks in its own event loop. The 5 ms timer fires inside
    // that loop, finds the box, records both button texts and clicks No.
    hooks.LoginShown = [&] {
        auto* poll = new QTimer(qApp);
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            QMessageBox* box = ShownBox();
            if (!box) return;
            // The timer is stopped first so the slot cannot run again, and it is freed with
            // deleteLater because it is the sender of the running slot.
            poll->stop();
            poll->deleteLater();
            if (QAbstractButton* b = box->button(QMessageBox::Yes)) yes = b->text();
            if (QAbstractButton* b = box->button(QMessageBox::No)) no = b->text();
            if (QAbstractButton* b = box->button(QMessageBox::No)) b->click();
        });
        poll->start();
        answer = CurrentPrompter().Question("系统提示", "确定吗？");
        // Rejecting the login ends the program, so RunProgram returns.
        Form_PWMTLogin->reject();
    };
    char arg0[] = "pwmt";
    char* argv[] = {arg0, nullptr};
    int argc = 1;
    // The offscreen platform lets QApplication start without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    EXPECT_EQ(RunProgram(argc, argv, hooks), 0);
    qputenv("LANG", oldLang);
    if (oldAll.isNull())
        qunsetenv("LC_ALL");
    else
        qputenv("LC_ALL", oldAll);

    // Mnemonics aside ("是(&Y)"), the buttons read 是 and 否.
    EXPECT_TRUE(yes.startsWith(QStringLiteral("是"))) << yes.toStdString();
    EXPECT_TRUE(no.startsWith(QStringLiteral("否"))) << no.toStdString();
    // A false answer shows the click on No reached the box.
    EXPECT_FALSE(answer);
}
