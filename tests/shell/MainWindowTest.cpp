#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "ShellFixture.h"
#include "MainWindowTestAccess.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {
class MainWindow : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        main = new TForm_MainPWMT();
        Form_MainPWMT = main;
    }
    // Answers the region login with the given caption (empty: closes it).
    void AnswerLogin(const QString& caption) {
        onNextModal([caption](QWidget* w) {
            auto* login = qobject_cast<TForm_PWMTLogin*>(w);
            ASSERT_NE(login, nullptr);
            if (caption.isEmpty()) {
                login->reject();
                return;
            }
            login->cbbLoginArea()->setCurrentText(caption);
            login->btnLogin()->click();
        });
    }
    bool FirstShowDone() {
        return waitUntil([&] { return terminated > 0 || homeOpened || (Form_PWMTLogin && !Form_PWMTLogin->isVisible() && user.Prompts().size() > 0); }, 10000);
    }
    TForm_MainPWMT* main = nullptr;
    int homeOpened = 0;
};
}  // namespace

TEST_F(MainWindow, CreationLeavesTheLoginStateAtItsDefaults) {
    EXPECT_EQ(main->windowTitle(), "捷申宝");
    EXPECT_EQ(main->Login().CaLoggedIn, "0");
    EXPECT_FALSE(main->BitBtn1()->isVisible());
    EXPECT_EQ(main->RzSizePanel1()->maximumWidth(), 0);
    const char* captions[] = {"提示：", "系统处于未登录状态", "单位编号：", "", "单位名称：", "", "登录时间：", "", "所属地区：", ""};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(main->StatusPanel(i)->text(), captions[i]) << i;
}

TEST_F(MainWindow, MissingCertificateClientEndsTheProgram) {
    IniFile(home.File("Sys/Setting.ini")).WriteString("KEY", "Pkcs11Module", home.File("none.so").string());
    user.ExpectMessage();
    main->show();
    ASSERT_TRUE(waitUntil([&] { return terminated > 0; }));
    auto p = user.Prompts().at(0);
    EXPECT_EQ(p.Text, CertificateClientMissingMessage());
    EXPECT_EQ(p.Caption, "系统提示");
    EXPECT_EQ(Form_PWMTLogin, nullptr);  // the login never came
}

TEST_F(MainWindow, LoginClosedWithoutYesEndsTheProgram) {
    AnswerLogin("");
    main->show();
    ASSERT_TRUE(waitUntil([&] { return terminated > 0; }, 10000));
    EXPECT_EQ(main->Login().RegionCode, "");
}

TEST_F(MainWindow, SuccessfulLoginOpensTheHomePageAndCopiesTheProxy) {
    home.Write("sys/update.ini", "[Download]\r\nURL=" + agency.BaseUrl() + "\r\nArea=岙北地区\r\n");
    main->OpenHomePage = [this] { ++homeOpened; };
    AnswerLogin("棠陵地区");
    main->show();
    ASSERT_TRUE(waitUntil([&] { return homeOpened > 0; }, 10000));
    EXPECT_EQ(terminated, 0);
    EXPECT_EQ(main->Login().AreaName, "岙北地区");
    EXPECT_EQ(main->Login().RegionCode, "1");
    EXPECT_EQ(GetProxyState().ProxyOn, "0");
    ASSERT_TRUE(waitUntil([&] { return !Form_PWMTLogin->isVisible(); }));
    EXPECT_TRUE(main->Login().ServerDateTime.isValid());
}

TEST_F(MainWindow, FailureAfterTheLoginShowsLoginFailedThenAsksToExit) {
    main->OpenHomePage = [this] {
        ++homeOpened;
        throw std::runtime_error("desktop failed");
    };
    user.ExpectMessage("登陆失败！");
    user.ExpectQuestion(false, "是否确定要退出程序？");
    AnswerLogin("棠陵地区");
    main->show();
    ASSERT_TRUE(waitUntil([&] { return user.Prompts().size() == 2; }, 10000));
    EXPECT_TRUE(main->isVisible());  // No keeps the program running
    EXPECT_EQ(terminated, 0);
    EXPECT_EQ(main->Login().CaLoggedIn, "0");
    EXPECT_EQ(main->Login().UnitNo, "");
}

TEST_F(MainWindow, ExitQuestionGuardsEveryWayOut) {
    main->OpenHomePage = [this] { ++homeOpened; };
    AnswerLogin("棠陵地区");
    main->show();
    ASSERT_TRUE(waitUntil([&] { return homeOpened > 0; }, 10000));

    user.ExpectQuestion(false, "是否确定要退出程序？");
    EXPECT_FALSE(main->close());
    EXPECT_EQ(terminated, 0);

    user.ExpectQuestion(false, "是否确定要退出程序？");
    main->findChild<QAction*>("N_Exit")->trigger();
    EXPECT_EQ(terminated, 0);

    user.ExpectQuestion(true, "是否确定要退出程序？");
    main->findChild<QAction*>("N_Exit")->trigger();
    EXPECT_EQ(terminated, 1);

    user.ExpectQuestion(true, "是否确定要退出程序？");
    main->findChild<QAction*>("ToolButton17")->trigger();
    EXPECT_EQ(terminated, 2);
    EXPECT_EQ(Form_MainPWMT, nullptr);
}

TEST_F(MainWindow, NarrowScreenCollapsesAndTheButtonToggles) {
    MainWindowTestAccess::SetScreenWidth(*main, 1000);
    main->OpenHomePage = [this] { ++homeOpened; };
    AnswerLogin("棠陵地区");
    main->show();
    ASSERT_TRUE(waitUntil([&] { return homeOpened > 0; }, 10000));
    EXPECT_EQ(main->RzSizePanel1()->maximumWidth(), 8);
    EXPECT_EQ(main->BitBtn1()->text(), ">");
    main->BitBtn1Click();
    EXPECT_EQ(main->RzSizePanel1()->maximumWidth(), 183);
    EXPECT_EQ(main->BitBtn1()->text(), "<");
    main->BitBtn1Click();
    EXPECT_EQ(main->RzSizePanel1()->maximumWidth(), 8);
    EXPECT_EQ(main->BitBtn1()->text(), ">");
}
