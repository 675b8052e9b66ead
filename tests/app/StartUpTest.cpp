// The start-up block as the program runs it: its own QApplication, the real
// main window, HTTP module and progress window, up to the region login.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QToolButton>

#include "agency/RegionServer.h"
#include "app/StartUp.h"
#include "app/StartUpFolder.h"
#include "foundation/IniFile.h"
#include "foundation/UnitHttpClient.h"
#include "shell/AppControl.h"
#include "shell/MainUnitPWMT.h"
#include "shell/Unit_PWMTLogin.h"
#include "shell/Unit_Progress.h"
#include "support/FakeAgency.h"
#include "support/TempProgramFolder.h"

using namespace pwmt;

TEST(StartUp, CreatesTheLongLivedWindowsInOrderAndShowsTheRegionLogin) {
    test::TempProgramFolder home;
    test::FakeAgency agency;
    test::PrepareStartUpFolder(home, agency);

    // The hook runs inside RunProgram while the windows exist, so it copies what it sees into
    // these locals; the checks run only after RunProgram returns.
    bool loginShown = false;
    std::string title, mainTitle;
    bool progressExists = false, mainIsParentOfLogin = false, mainVisible = false,
         additionsWired = false;
    StartUpHooks hooks;
    hooks.LoginShown = [&] {
        loginShown = true;
        title = QApplication::applicationName().toStdString();
        mainTitle = Form_MainPWMT ? Form_MainPWMT->windowTitle().toStdString() : "";
        mainVisible = Form_MainPWMT && Form_MainPWMT->isVisible();
        // isNull is false while the progress window object still exists at the moment the login is
        // shown.
        progressExists = !Form_Progress.isNull();
        // The "增员" navigation item must exist and be enabled; a missing item leaves additionsWired
        // false.
        if (QToolButton* item = Form_MainPWMT->NavigationItem("增员"))
            additionsWired = item->isEnabled();
        // The region login must be a child of the main window.
        mainIsParentOfLogin = Form_PWMTLogin && Form_PWMTLogin->parentWidget() == Form_MainPWMT;
        // The user closes the region login: the program ends.
        Form_PWMTLogin->reject();
    };
    char arg0[] = "pwmt";
    char* argv[] = {arg0, nullptr};
    int argc = 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Closing the region login ends the program with exit code 0.
    const int code = RunProgram(argc, argv, hooks);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(loginShown);
    // The application name and the main window title are the same program name.
    EXPECT_EQ(title, "捷申宝");
    EXPECT_EQ(mainTitle, "捷申宝");
    EXPECT_TRUE(mainVisible);
    EXPECT_TRUE(progressExists);
    EXPECT_TRUE(mainIsParentOfLogin);
    EXPECT_TRUE(additionsWired);
}
