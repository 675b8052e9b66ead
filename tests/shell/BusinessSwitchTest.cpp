// Business switching: the questions with their exact texts, the toolbar
// highlight, the pension entry and the pages of the navigation bar.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>

#include "foundation/ui/QtPrompter.h"
#include "shell/DesktopOpen.h"
#include "shell/LoginFixture.h"
#include "shell/Unit_Desktop.h"
#include "shell/Unit_ErrorMessage.h"
#include "support/qt/MainWindowTestAccess.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// The question shown when the server gives no warning is kWarning and kQuestion joined by
// "\n\r\n\r", the same joint that follows a server warning below.
const std::string kWarning = "业务切换前请确认您的操作是否已经保存,以免造成数据丢失!";
const std::string kQuestion = "是否确定要进行业务切换？";
const std::string kFull = kWarning + "\n\r\n\r" + kQuestion;

class BusinessSwitch : public LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        // Set before show() so that showing the main window here skips its first-show handling.
        MainWindowTestAccess::SkipFirstShow(*main);
        main->show();
    }
    void Settle() {
        // The predicate never holds, so this just runs events for 20, and then frees the windows
        // waiting for deletion.
        waitUntil([] { return false; }, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Home, then the pension service after the key login.
    void EnterPension() {
        ASSERT_TRUE(main->SwitchBusiness("HttpShouye", "ToolButton15", "首页", false));
        main->ToolButton1Click();
        ASSERT_EQ(main->CurrentButton, "ToolButton1");
        Settle();
    }
    // Tab assumes each tab's browser is one of the fakes; the browsers member is that set of fake
    // browsers.
    FakeBrowser* Tab(int i) { return static_cast<FakeBrowser*>(Form_Desktop->TabBrowser(i)); }
    FakeBrowsers browsers;
};

TEST_F(BusinessSwitch, TheHomeSwitchAtStartUpAsksNothing) {
    ASSERT_TRUE(main->SwitchBusiness("HttpShouye", "ToolButton15", "首页", false));
    EXPECT_TRUE(user.Prompts().empty());
    EXPECT_EQ(main->StatusPanel(1)->text(), "系统现在处于登录状态  ");
    // The highlighted button pressed again stays highlighted.
    ASSERT_TRUE(main->SwitchBusiness("HttpShouye", "ToolButton15", "首页", false));
    // The home button keeps image index 17 while pressed and drops to 16 once another business
    // takes over.
    EXPECT_EQ(main->ImageIndex("ToolButton15"), 17);
    EXPECT_TRUE(main->ToolButton("ToolButton15")->isChecked());
    ASSERT_TRUE(main->SwitchBusiness("HttpGuosui", "ToolButton5", "国税服务", false));
    EXPECT_EQ(main->ImageIndex("ToolButton15"), 16);
    EXPECT_EQ(main->ImageIndex("ToolButton5"), 7);
}

TEST_F(BusinessSwitch, LeavingThePensionServiceAsksWithTheServersWarning) {
    struct Case {
        const char* name;
        // The reply the fake agency gives to the unsubmitted-data check made before leaving the
        // pension service.
        Reply check;           // CHECK_NOT_SUBMIT_INFO
        bool keepTabs;         // the desktop keeps its tab
        // The server's warning comes before "\n\r\n\r" and the question. An empty MSG falls back
        // to kWarning, a reply without the MSG table leaves the warning empty, and a failed check
        // asks nothing and does not switch.
        std::string question;  // empty: none asked
        bool answer;
        bool switched;
    };
    Reply failed;
    failed.Body = XmlFailure("3001", "查询失败");
    const Case cases[] = {
        {"server warning, No", XmlReply({{"MSG", {{"MSG", "有3条数据未提交"}}}}), true,
         "有3条数据未提交\n\r\n\r" + kQuestion, false, false},
        {"server warning, Yes", XmlReply({{"MSG", {{"MSG", "有3条数据未提交"}}}}), true,
         "有3条数据未提交\n\r\n\r" + kQuestion, true, true},
        {"no warning, tabs open", XmlReply({{"MSG", {{"MSG", ""}}}}), true, kFull, true, true},
        {"no warning, no tab", XmlReply({}), false, "\n\r\n\r" + kQuestion, true, true},
        {"request failed", failed, true, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh main window inside the pension service.
        Reset();
        MainWindowTestAccess::SkipFirstShow(*main);
        main->show();
        EnterPension();
        // The "no tab" case empties the desktop's tabs before switching.
        if (!c.keepTabs) Form_Desktop->PageControl1()->clear();
        agency.OnAction("CHECK_NOT_SUBMIT_INFO", c.check);
        // Clears the earlier requests so that front() is the check this switch makes.
        agency.ClearRequests();
        const size_t before = user.Prompts().size();
        if (!c.question.empty()) user.ExpectQuestion(c.answer);
        EXPECT_EQ(main->SwitchBusiness("HttpGuosui", "ToolButton5", "国税服务", false), c.switched);
        ASSERT_GE(agency.Requests().size(), 1u);
        EXPECT_EQ(agency.Requests().front().Action, "CHECK_NOT_SUBMIT_INFO");
        EXPECT_EQ(agency.Requests().front().Fields().at("AAB001"), "100200300");
        const auto prompts = user.Prompts();
        // Counted from the prompts taken before the switch, so earlier prompts do not count.
        ASSERT_EQ(prompts.size() - before, c.question.empty() ? 0u : 1u);
        if (!c.question.empty()) {
            EXPECT_EQ(prompts.back().Text, c.question);
        }
        EXPECT_EQ(main->CurrentButton, c.switched ? "ToolButton5" : "ToolButton1");
        // The navigation is 183 wide inside the pension service and closed (0) after a switch
        // away.
        EXPECT_EQ(main->NavigationWidth(), c.switched ? 0 : 183);
        EXPECT_EQ(CurrentBusiness, c.switched ? "国税服务" : "养老服务");
    }
}

TEST_F(BusinessSwitch, OtherServicesAskOnlyAwayFromHomeWithTabsOpen) {
    ASSERT_TRUE(main->SwitchBusiness("HttpShouye", "ToolButton15", "首页", false));
    ASSERT_TRUE(main->SwitchBusiness("HttpGuosui", "ToolButton5", "国税服务",
                                     false));  // from home: no question
    // Away from home, a switch to another service asks the fixed question, and declining it keeps
    // the current service.
    user.ExpectQuestion(false, kFull);
    EXPECT_FALSE(main->SwitchBusiness("HttpDisui", "ToolButton7", "地税服务", false));
    EXPECT_EQ(main->CurrentButton, "ToolButton5");
    EXPECT_EQ(Form_Desktop->windowTitle(), "国税服务");
    user.ExpectQuestion(false, kFull);
    main->findChild<QAction*>("ToolButton1")
        ->trigger();  // the pension entry asks too (with the bar)
    EXPECT_EQ(main->CurrentButton, "ToolButton5");
    EXPECT_EQ(main->NavigationWidth(), 0);  // declined: the panel stays closed
    EXPECT_EQ(user.Prompts().size(), 2u);
}

// Only the business in use shows pressed: the industry-and-commerce portal
// opens a browser of its own and leaves the toolbar as it was, and a switch
// the user declines leaves the button that asked unpressed.
TEST_F(BusinessSwitch, OnlyTheBusinessInUseShowsPressed) {
    // The stub records where the portal would open and opens nothing.
    std::vector<std::string> opened;
    SetDesktopLauncher([&](bool, const std::string& target, std::string&) {
        opened.push_back(target);
        return true;
    });
    auto pressed = [&] {
        std::vector<std::string> names;
        for (const char* name :
             {"ToolButton1", "ToolButton2", "ToolButton3", "ToolButton5", "ToolButton7",
              "ToolButton9", "ToolButton11", "ToolButton13", "ToolButton15", "ToolButton17"})
            if (main->ToolButton(name)->isChecked()) names.push_back(name);
        return names;
    };
    using Names = std::vector<std::string>;
    ASSERT_TRUE(main->SwitchBusiness("HttpShouye", "ToolButton15", "首页", false));
    // This button opens its target through the launcher and does not switch the business.
    main->ToolButton("ToolButton3")->trigger();
    SetDesktopLauncher(nullptr);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(pressed(), Names{"ToolButton15"});
    main->ToolButton("ToolButton5")->trigger();  // from home: no question
    EXPECT_EQ(pressed(), Names{"ToolButton5"});
    user.ExpectQuestion(false, kFull);
    main->ToolButton("ToolButton7")->trigger();
    EXPECT_EQ(main->CurrentButton, "ToolButton5");
    EXPECT_EQ(pressed(), Names{"ToolButton5"});
    user.ExpectQuestion(false, kFull);
    main->ToolButton("ToolButton1")->trigger();  // the pension entry declined
    EXPECT_EQ(pressed(), Names{"ToolButton5"});
}

// The desktop's own tab plus three more pages makes four tabs.
TEST_F(BusinessSwitch, EnteringThePensionServiceKeepsOnlyTheFirstTab) {
    ASSERT_TRUE(main->SwitchBusiness("HttpShouye", "ToolButton15", "首页", false));
    for (const char* u : {"http://127.0.0.1/2", "http://127.0.0.1/3", "http://127.0.0.1/4"})
        Form_Desktop->WebBrowser1Navigate(u);
    ASSERT_EQ(Form_Desktop->PageControl1()->count(), 4);
    // Kept to show that entering the pension service reuses the desktop instead of building a new
    // one.
    QPointer<TForm_Desktop> desktop = Form_Desktop.data();
    main->ToolButton1Click();
    Settle();
    EXPECT_EQ(Form_Desktop, desktop);  // the same desktop
    ASSERT_EQ(Form_Desktop->PageControl1()->count(), 1);
    // The one tab left is sent to the pension page from the settings.
    EXPECT_EQ(Tab(0)->Navigated.last().toStdString(), UpdateIni("HttpSheBao"));
    EXPECT_EQ(Form_Desktop->windowTitle(), "养老服务");
    EXPECT_EQ(CurrentBusiness, "养老服务");
    EXPECT_EQ(main->ImageIndex("ToolButton1"), 1);
    EXPECT_EQ(main->ImageIndex("ToolButton15"), 16);
}

TEST_F(BusinessSwitch, TheLoginNoticeShowsWhenEnteringThePensionService) {
    // The notice's [br] turns into a line break and its [a href] into a link: the plain text drops
    // the tags, and the HTML keeps the address.
    agency.OnAction("LOGIN_BY_CA_KEY",
                    LoginReply("SUCCESS", "100200300", "棠陵测试单位", "2",
                               "请于月底前申报[br]详见[a href=\"http://127.0.0.1/n\"]通知[/a]"));
    ASSERT_TRUE(main->SwitchBusiness("HttpShouye", "ToolButton15", "首页", false));
    QString text, html;
    onNextModal([&](QWidget* w) {
        auto* notice = qobject_cast<TForm_ErrorMessage*>(w);
        ASSERT_NE(notice, nullptr);
        text = notice->WebBrowser1()->toPlainText();
        html = notice->WebBrowser1()->toHtml();
        notice->accept();
    });
    main->ToolButton1Click();
    EXPECT_EQ(text, "请于月底前申报\n详见通知");
    EXPECT_TRUE(html.contains("href=\"http://127.0.0.1/n\""));
    EXPECT_EQ(main->CurrentButton, "ToolButton1");
}

// A screen reader's press reaches a window behind a modal one: with the
// notice still open, 增员 opens a box in a loop nested in the notice's, and
// the notice's 确定 is pressed while the box is up. The notice goes only
// once every loop over it has ended, and the box with it is never freed
// from under its own loop.
TEST_F(BusinessSwitch, TheNoticeClosedUnderANestedBoxGoesOnlyAfterTheBox) {
    agency.OnAction("LOGIN_BY_CA_KEY",
                    LoginReply("SUCCESS", "100200300", "棠陵测试单位", "1", "请于月底前申报"));
    ASSERT_TRUE(main->SwitchBusiness("HttpShouye", "ToolButton15", "首页", false));
    QtPrompter boxes;
    main->SetNavigationAction(
        "增员", [&] { boxes.Message(PromptIcon::Information, "提示", "增员窗口的提示"); });
    // Presses a widget through its accessibility action, which reaches widgets behind a modal
    // window, as a screen reader's press does.
    const auto press = [](QWidget* w) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(a->actionInterface(), nullptr);
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };
    QPointer<TForm_ErrorMessage> notice;
    QPointer<QMessageBox> box;
    bool aliveUnderBox = false;
    bool boxClosed = false;
    onNextModal([&](QWidget* w) {
        notice = qobject_cast<TForm_ErrorMessage*>(w);
        ASSERT_NE(notice, nullptr);
        // The notice is the window in front: the box is made over it.
        notice->activateWindow();
        EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == notice; }));
        onNextModal([&](QWidget* b) {
            box = qobject_cast<QMessageBox*>(b);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->parentWidget(), notice);
            EXPECT_EQ(box->text(), "增员窗口的提示");
            press(notice->BitBtn1());
            // The press lands a moment later; the box's loop then runs on a
            // while (posted deletions included) before the box is answered.
            EXPECT_TRUE(waitUntil([&] { return !notice || !notice->isVisible(); }));
            waitUntil([] { return false; }, 50);
            // Both must still exist here: the notice is not freed while the box's loop, nested in
            // the notice's, still runs.
            aliveUnderBox = notice && box;
            if (box) box->button(QMessageBox::Ok)->click();
            boxClosed = true;
        });
        press(main->NavigationItem("增员"));
    });
    main->ToolButton1Click();
    EXPECT_TRUE(boxClosed);
    EXPECT_TRUE(aliveUnderBox);
    EXPECT_EQ(main->CurrentButton, "ToolButton1");
    Settle();
    EXPECT_EQ(notice, nullptr);  // freed once its loop ended
    EXPECT_EQ(Form_ErrorMessage, nullptr);
}

TEST_F(BusinessSwitch, ServerPagesOpenOnceAndAreRefreshedAfterwards) {
    // With the channel address, the base is everything before DelphiXmlChannel, so seal-file pages
    // open under /sbsb/.
    home.WriteSettings(agency.BaseUrl() + "/sbsb/DelphiXmlChannel");
    main->Login().UnitNo = "100200300";
    ASSERT_TRUE(main->SwitchBusiness("HttpShouye", "ToolButton15", "首页", false));
    main->NavigationItem("单位信息查询")->click();
    const std::string dwxx = UpdateIni("HttpDwxx") + "?unit_no=100200300";
    EXPECT_EQ(main->CurrentUrl, dwxx);
    // The desktop tab and the unit information page; opening that page again refreshes its tab
    // instead of adding another.
    ASSERT_EQ(Form_Desktop->PageControl1()->count(), 2);
    main->NavigationItem("单位信息查询")->click();
    EXPECT_EQ(Form_Desktop->PageControl1()->count(), 2);
    EXPECT_EQ(Tab(1)->Refreshes, 1);

    main->NavigationItem("盖章文件查询")->click();
    EXPECT_EQ(main->CurrentUrl, agency.BaseUrl() + "/sbsb/edcList.jsp?unit_no=100200300");
    main->NavigationItem("返回社保桌面")->click();
    EXPECT_EQ(main->CurrentUrl, UpdateIni("InfoURL"));
    // The seal-file list and the desktop page each add a tab, making four.
    EXPECT_EQ(Form_Desktop->PageControl1()->count(), 4);

    // Without the channel part the base is empty.
    home.WriteSettings(agency.BaseUrl() + "/sbsb/servlet");
    main->ShowWebPage("sealFile", "edcList.jsp?unit_no=1");
    EXPECT_EQ(main->CurrentUrl, "edcList.jsp?unit_no=1");
}

TEST_F(BusinessSwitch, NavigationItemsWithoutTheirWindowsAreDisabled) {
    // These items stay disabled until an action is set for them; setting one enables the item and
    // clicking it runs the action.
    for (const char* caption :
         {"增员", "减员", "退休人员查询", "个人账户记账分解", "在职人员花名册"}) {
        ASSERT_NE(main->NavigationItem(caption), nullptr) << caption;
        EXPECT_FALSE(main->NavigationItem(caption)->isEnabled()) << caption;
    }
    bool opened = false;
    main->SetNavigationAction("增员", [&] { opened = true; });
    EXPECT_TRUE(main->NavigationItem("增员")->isEnabled());
    main->NavigationItem("增员")->click();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(main->NavigationItem("工伤生育申报")->isEnabled());
}

TEST_F(BusinessSwitch, BrowserMenusActOnTheActiveTab) {
    ASSERT_TRUE(main->SwitchBusiness("HttpShouye", "ToolButton15", "首页", false));
    for (const char* name :
         {"N_SaveAs", "N_PageSetup", "N_Print", "N_PrintPreview", "N_Stop", "N_Refresh"})
        main->findChild<QAction*>(name)->trigger();
    FakeBrowser* b = Tab(0);
    // The six menu actions all reach the only tab's browser, one call each, so their sum is 6.
    EXPECT_EQ(b->SavesAs + b->PageSetups + b->Prints + b->Previews + b->Stops + b->Refreshes, 6);
    EXPECT_EQ(b->Prints, 1);
    // N_Home switches back to the home business, so its button becomes current.
    main->findChild<QAction*>("N_Home")->trigger();
    EXPECT_EQ(main->CurrentButton, "ToolButton15");
}

}  // namespace
