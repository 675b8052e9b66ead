// The keyboard in every window: Return and keypad Enter press the focused
// button, Tab and Ctrl+Tab leave a grid.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "foundation/ui/AdvStringGrid.h"
#include "foundation/ui/KeyboardWalk.h"
#include "support/qt/ModalHelpers.h"

using namespace pwmt;
using pwmt::test::waitUntil;

namespace {

// Keys go where the keyboard sends them: to the focus widget.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, key, modifiers);
}

bool ShowActive(QWidget* window) {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

TEST(KeyboardWalk, EnterPressesTheFocusedButtonInAnyWindow) {
    InstallKeyboardWalk();
    InstallKeyboardWalk();  // a second call adds nothing: one press, one click
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Key enters[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
    // A list window (no dialog), a dialog whose buttons are not its default.
    for (bool dialog : {false, true}) {
        std::unique_ptr<QWidget> window(dialog ? new QDialog : new QWidget);
        auto* layout = new QVBoxLayout(window.get());
        auto* edit = new QLineEdit(window.get());
        auto* push = new QPushButton(QStringLiteral("增员操作"), window.get());
        push->setAutoDefault(false);
        auto* tool = new QToolButton(window.get());
        tool->setText(QStringLiteral("增员"));
        tool->setFocusPolicy(Qt::StrongFocus);
        auto* box = new QCheckBox(QStringLiteral("工伤保险"), window.get());
        for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(push),
                           static_cast<QWidget*>(tool), static_cast<QWidget*>(box)})
            layout->addWidget(w);
        int pushed = 0, tooled = 0;
        QObject::connect(push, &QPushButton::clicked, [&] { ++pushed; });
        QObject::connect(tool, &QToolButton::clicked, [&] { ++tooled; });
        ASSERT_TRUE(ShowActive(window.get()));
        for (const Key& k : enters) {
            SCOPED_TRACE(dialog ? "dialog" : "list window");
            const int p = pushed, t = tooled;
            push->setFocus();
            Press(k.key, k.modifiers);
            EXPECT_EQ(pushed, p + 1);
            tool->setFocus();
            Press(k.key, k.modifiers);
            EXPECT_EQ(tooled, t + 1);
            // A held key presses once; Ctrl+Return is not Return.
            push->setFocus();
            QKeyEvent repeat(QEvent::KeyPress, k.key, k.modifiers, QString(), true);
            QApplication::sendEvent(push, &repeat);
            QTest::keyClick(push, k.key, k.modifiers | Qt::ControlModifier);
            EXPECT_EQ(pushed, p + 1);
            // A check box is not pressed by Enter, nor is a disabled button.
            box->setFocus();
            Press(k.key, k.modifiers);
            EXPECT_FALSE(box->isChecked());
            push->setFocus();
            push->setEnabled(false);
            QTest::keyClick(push, k.key, k.modifiers);
            push->setEnabled(true);
            EXPECT_EQ(pushed, p + 1);
            EXPECT_EQ(tooled, t + 1);
        }
    }
}

// A window of an edit, a grid and a button: Tab, Shift+Tab and Ctrl+Tab leave
// the grid for the controls around it; arrows still move between cells.
TEST(KeyboardWalk, TabLeavesTheGrid) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    auto* grid = new AdvStringGrid(&window);
    auto* button = new QPushButton(QStringLiteral("提交"), &window);
    layout->addWidget(edit);
    layout->addWidget(grid);
    layout->addWidget(button);
    grid->SetColCount(3);
    grid->SetRowCount(4);
    for (int r = 1; r < 4; ++r)
        for (int c = 0; c < 3; ++c) grid->SetCells(c, r, std::to_string(r * 10 + c));
    ASSERT_TRUE(ShowActive(&window));
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QWidget* lands;
    } cases[] = {
        {Qt::Key_Tab, Qt::NoModifier, button},
        {Qt::Key_Backtab, Qt::ShiftModifier, edit},
        {Qt::Key_Tab, Qt::ControlModifier, button},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, edit},
    };
    for (const Case& c : cases) {
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        ASSERT_EQ(QApplication::focusWidget(), grid);
        Press(c.key, c.modifiers);
        EXPECT_EQ(QApplication::focusWidget(), c.lands) << c.key << " " << c.modifiers;
    }
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    Press(Qt::Key_Right);
    EXPECT_EQ(grid->currentIndex().column(), 1);
    EXPECT_EQ(QApplication::focusWidget(), grid);
}

// In the main window's area, Ctrl+Tab in a grid leaves the grid and keeps the
// window: switching windows would query the other window's list again.
TEST(KeyboardWalk, CtrlTabInAGridKeepsTheWindow) {
    QMdiArea area;
    area.resize(800, 600);
    QMdiSubWindow* windows[2] = {};
    AdvStringGrid* grids[2] = {};
    QPushButton* buttons[2] = {};
    for (int i = 0; i < 2; ++i) {
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        grids[i] = new AdvStringGrid(content);
        grids[i]->SetColCount(2);
        grids[i]->SetRowCount(3);
        buttons[i] = new QPushButton(QStringLiteral("退出"), content);
        layout->addWidget(grids[i]);
        layout->addWidget(buttons[i]);
        windows[i] = area.addSubWindow(content);
        windows[i]->show();
    }
    ASSERT_TRUE(ShowActive(&area));
    area.setActiveSubWindow(windows[1]);
    grids[1]->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == grids[1]; }));
    QTest::keyPress(grids[1], Qt::Key_Control);
    Press(Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control);
    QApplication::processEvents();
    EXPECT_EQ(area.activeSubWindow(), windows[1]);
    EXPECT_EQ(QApplication::focusWidget(), buttons[1]);
}

}  // namespace
