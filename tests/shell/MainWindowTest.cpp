#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <set>

#include "shell/LayoutChecks.h"
#include "shell/ShellFixture.h"
#include "shell/Unit_About.h"
#include "shell/Unit_Progress.h"
#include "shell/Unit_QueryEmployeeInfo.h"
#include "shell/Unit_SetDownloadDir.h"
#include "support/qt/MainWindowTestAccess.h"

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
        return waitUntil(
            [&] {
                return terminated > 0 || homeOpened ||
                       (Form_PWMTLogin && !Form_PWMTLogin->isVisible() &&
                        user.Prompts().size() > 0);
            },
            10000);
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
    const char* captions[] = {
        "提示：", "系统处于未登录状态", "单位编号：", "",           "单位名称：",
        "",       "登录时间：",         "",           "所属地区：", ""};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(main->StatusPanel(i)->text(), captions[i]) << i;
}

TEST_F(MainWindow, MissingCertificateClientEndsTheProgram) {
    IniFile(home.File("Sys/Setting.ini"))
        .WriteString("KEY", "Pkcs11Module", home.File("none.so").string());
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

TEST_F(MainWindow, OpensMaximisedOnTheScreenWithTheProgramsIcon) {
    QScreen* screen = main->screen();
    ASSERT_NE(screen, nullptr);
    // Maximised, and sized to the screen for where no window manager does it.
    EXPECT_TRUE(main->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(main->geometry(), screen->availableGeometry());
    MainWindowTestAccess::SkipFirstShow(*main);
    main->show();
    EXPECT_TRUE(main->isMaximized());
    EXPECT_EQ(main->size(), screen->availableGeometry().size());

    const QIcon icon = main->windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
    EXPECT_FALSE(icon.pixmap(32, 32).toImage().pixelColor(16, 16).alpha() == 0);
}

// At 1024 by 768 the main window fits the screen with the navigation panel
// open: nothing it holds is pushed off the right or bottom edge.
TEST_F(MainWindow, FitsA1024By768Screen) {
    MainWindowTestAccess::SkipFirstShow(*main);
    main->show();
    main->SetNavigationWidth(183);
    main->BitBtn1()->show();
    main->SetStatusText(5, "棠陵测试单位有限责任公司第一分公司");
    main->SetStatusText(7, "2026-12-12 17:20:00 ");
    main->SetStatusText(9, "棠陵地区");
    const QSize least = main->minimumSizeHint().expandedTo(main->minimumSize());
    EXPECT_LE(least.width(), 1024);
    EXPECT_LE(least.height(), 768 - 40);  // a panel of the desktop may take some of the height
    main->setWindowState(Qt::WindowNoState);
    main->resize(1024, 728);
    QCoreApplication::processEvents();
    EXPECT_EQ(main->width(), 1024);
    for (int i = 0; i < 10; ++i) {
        QLabel* panel = main->StatusPanel(i);
        SCOPED_TRACE(i);
        const QRect at(panel->mapTo(main, QPoint(0, 0)), panel->size());
        EXPECT_LE(at.right(), main->width());
    }
    const QRect area(main->MdiArea()->mapTo(main, QPoint(0, 0)), main->MdiArea()->size());
    EXPECT_GE(area.width(), 1024 - 183 - 20);
    EXPECT_GE(area.height(), 500);
}

// The labels of the shell's edits name them (screen readers read the label
// for the edit, and the label's mnemonic focuses it).
TEST_F(MainWindow, EditLabelsAreTheirEditsBuddies) {
    TForm_PWMTLogin login(main);
    TForm_QueryEmployeeInfo picker(main);
    TForm_SetDownloadDir folder(main);
    struct Case {
        QWidget* window;
        const char* label;
        const char* edit;
    };
    const Case cases[] = {
        {&login, "Label2", "cbbLoginArea"}, {&login, "Label4", "edtIp"},
        {&login, "Label5", "edtPort"},      {&login, "Label6", "edtUser"},
        {&login, "Label7", "edtPassword"},  {&picker, "Label1", "EdtIdd"},
        {&folder, "Label1", "edtPath"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        auto* label = c.window->findChild<QLabel*>(c.label);
        ASSERT_NE(label, nullptr);
        ASSERT_NE(label->buddy(), nullptr);
        EXPECT_EQ(label->buddy()->objectName(), c.edit);
    }
}

// The shell's small windows show their texts whole, over a main window of
// 1024 by 768, and are centred on it.
TEST_F(MainWindow, SmallWindowsShowTheirTextsWholeAndCentredOnTheMainWindow) {
    MainWindowTestAccess::SkipFirstShow(*main);
    main->setWindowState(Qt::WindowNoState);
    main->setGeometry(0, 0, 1024, 768);
    main->show();
    // Some free themselves when closed.
    QPointer<TForm_About> about = new TForm_About(main);
    QPointer<TForm_QueryEmployeeInfo> picker = new TForm_QueryEmployeeInfo(main);
    QPointer<TForm_Progress> progress = new TForm_Progress(main);
    progress->lbl1()->setText("数据导出中，请稍候...");
    for (QDialog* w : std::initializer_list<QDialog*>{about, picker, progress}) {
        SCOPED_TRACE(w->metaObject()->className());
        QRect at;
        onNextModal([&](QWidget* modal) {
            ExpectNothingClipped(modal);
            at = modal->frameGeometry();
            // The progress window ends only by its worker's stop.
            if (auto* p = qobject_cast<TForm_Progress*>(modal))
                p->RequestStop();
            else
                static_cast<QDialog*>(modal)->reject();
        });
        w->exec();
        // Centred on the main window (the offscreen screen's own centre is
        // far from it), give or take a frame or a late layout pass.
        EXPECT_LE(std::abs(at.center().x() - main->frameGeometry().center().x()), 20);
        EXPECT_LE(std::abs(at.center().y() - main->frameGeometry().center().y()), 40);
        EXPECT_LE(at.right(), 1024);
        EXPECT_LE(at.bottom(), 768);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete picker.data();
    delete progress.data();
}

namespace {
// Keys go where the keyboard sends them: to the focus widget, else the window.
void Press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : window, key, modifiers);
}

// The main window shown and active, its navigation open, for key presses.
void ShowForKeys(TForm_MainPWMT* main) {
    MainWindowTestAccess::SkipFirstShow(*main);
    main->show();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    main->SetNavigationWidth(183);
}

// The menu that is open, closed again with Escape (nullptr when none is).
QMenu* OpenMenuClosed() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu) {
        QTest::keyClick(menu, Qt::Key_Escape);
        waitUntil([] { return !QApplication::activePopupWidget(); });
    }
    return menu;
}
}  // namespace

// The menu bar is reached from the keyboard: F10 and Alt alone open it, Alt
// and a letter one menu; the captions stay as they are; Alt used with
// another key opens nothing.
TEST_F(MainWindow, F10AndAltOpenTheMenuBar) {
    MainWindowTestAccess::SkipFirstShow(*main);
    main->show();
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    const auto menu = [&](const char* name) { return main->findChild<QMenu*>(name); };
    struct Case {
        const char* what;
        std::function<void()> keys;
        const char* opens;  // nullptr: no menu
    } cases[] = {
        {"F10", [&] { Press(main, Qt::Key_F10); }, "N_FILE"},
        {"Alt",
         [&] {
             QTest::keyPress(main, Qt::Key_Alt, Qt::AltModifier);
             QTest::keyRelease(main, Qt::Key_Alt);
         },
         "N_FILE"},
        {"Alt+F", [&] { Press(main, Qt::Key_F, Qt::AltModifier); }, "N_FILE"},
        {"Alt+V", [&] { Press(main, Qt::Key_V, Qt::AltModifier); }, "N_VIEW"},
        {"Alt+S", [&] { Press(main, Qt::Key_S, Qt::AltModifier); }, "N_SET"},
        {"Alt+H", [&] { Press(main, Qt::Key_H, Qt::AltModifier); }, "N_HELP"},
        {"Alt with a key between",
         [&] {
             QTest::keyPress(main, Qt::Key_Alt, Qt::AltModifier);
             QTest::keyClick(main, Qt::Key_X, Qt::AltModifier);
             QTest::keyRelease(main, Qt::Key_Alt);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        c.keys();
        QApplication::processEvents();
        EXPECT_EQ(OpenMenuClosed(), c.opens ? menu(c.opens) : nullptr) << c.what;
    }
    const char* titles[][2] = {
        {"N_FILE", "文件"}, {"N_VIEW", "查看"}, {"N_SET", "设置"}, {"N_HELP", "帮助"}};
    for (const auto& [name, title] : titles) EXPECT_EQ(menu(name)->title(), title);
    // In the open menu the arrows move to the next menu and Return runs an item.
    Press(main, Qt::Key_F10);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activePopupWidget(), menu("N_FILE"));
    QTest::keyClick(menu("N_FILE"), Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_EQ(OpenMenuClosed(), menu("N_VIEW"));
}

// The navigation items are reached with Tab and opened with Enter or Space,
// like the group captions and the portal toolbar.
TEST_F(MainWindow, NavigationItemsAreWalkedWithTheKeyboard) {
    ShowForKeys(main);
    if (HasFatalFailure()) return;
    int opened = 0;
    main->SetNavigationAction("增员", [&] { ++opened; });
    QToolButton* item = main->NavigationItem("增员");
    ASSERT_NE(item, nullptr);
    // Tab from the first portal button reaches the item.
    QWidget* first =
        main->findChild<QToolBar*>("ToolBar5")->widgetForAction(main->ToolButton("ToolButton1"));
    ASSERT_NE(first, nullptr);
    first->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), first);
    std::set<QWidget*> stops;
    for (int i = 0; i < 60 && QApplication::focusWidget() != item; ++i) {
        Press(main, Qt::Key_Tab);
        stops.insert(QApplication::focusWidget());
    }
    ASSERT_EQ(QApplication::focusWidget(), item);
    // On the way: every portal button, never the toolbar's separator.
    auto* toolbar = main->findChild<QToolBar*>("ToolBar5");
    for (const char* name : {"ToolButton2", "ToolButton15", "ToolButton17"})
        EXPECT_TRUE(stops.count(toolbar->widgetForAction(main->ToolButton(name)))) << name;
    EXPECT_FALSE(stops.count(toolbar->widgetForAction(main->ToolButton("ToolButton14"))));
    Press(main, Qt::Key_Return);
    EXPECT_EQ(opened, 1);
    Press(main, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(opened, 2);
    Press(main, Qt::Key_Space);
    EXPECT_EQ(opened, 3);
}

// Tab stays inside an open window; F6 and Shift+F6 move between the portal
// toolbar, the navigation and the open window, which keeps its field.
TEST_F(MainWindow, F6MovesBetweenThePanes) {
    ShowForKeys(main);
    if (HasFatalFailure()) return;
    int opened = 0;
    main->SetNavigationAction("增员", [&] { ++opened; });
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    auto* first = new QLineEdit(form);
    auto* field = new QLineEdit(form);
    layout->addWidget(first);
    layout->addWidget(field);
    QMdiSubWindow* sub = main->MdiArea()->addSubWindow(form);
    sub->show();
    main->MdiArea()->setActiveSubWindow(sub);
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), field);

    auto* toolbar = main->findChild<QToolBar*>("ToolBar5");
    auto* navigation = main->RzGroupBar1();
    auto inside = [](QWidget* area) {
        QWidget* f = QApplication::focusWidget();
        return f && (f == area || area->isAncestorOf(f));
    };
    Press(main, Qt::Key_F6);
    EXPECT_TRUE(inside(toolbar));
    Press(main, Qt::Key_F6);
    EXPECT_TRUE(inside(navigation));
    EXPECT_EQ(QApplication::focusWidget(), main->NavigationItem("增员"));
    Press(main, Qt::Key_F6);
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(opened, 0);
    Press(main, Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(inside(navigation));
    Press(main, Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_TRUE(inside(toolbar));
    Press(main, Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), field);
    // Tab inside the window stays there.
    for (int i = 0; i < 4; ++i) {
        Press(main, Qt::Key_Tab);
        EXPECT_TRUE(inside(form));
    }
}
