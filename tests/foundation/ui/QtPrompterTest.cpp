/*
 * Tests QtPrompter's message boxes and save dialogs through onNextModal: each case first registers
 * a handler that inspects and answers the modal widget, then calls the prompter, then checks what
 * the handler recorded once the call has returned. The cases cover how a Question is answered, the
 * icon and text format of a Message, and a call made from a worker thread that must show its box
 * on the UI thread. They also cover the busy cursor, the folding of CR/LF pairs by
 * DisplayLineBreaks, the starting folder of save dialogs (read through Registry and
 * DownloadFolder), and the geometry of boxes holding very long texts.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

#include "foundation/Registry.h"
#include "foundation/ui/DownloadFolder.h"
#include "foundation/ui/QtPrompter.h"
#include "support/TempProgramFolder.h"
#include "support/qt/ModalHelpers.h"

using namespace pwmt;
using pwmt::test::onNextModal;
using pwmt::test::waitUntil;

namespace {
// Casts the modal widget to a message box. If it is some other widget, a non-fatal failure is
// recorded and null is returned, so each handler can return early instead of dereferencing it.
QMessageBox* Box(QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    EXPECT_NE(box, nullptr);
    return box;
}
}  // namespace

// Only a Yes click makes Question return true; a No click and a rejection (as Escape would do)
// both return false. Each case also checks the caption, the text and the question icon.
TEST(QtPrompter, QuestionProceedsOnlyOnYes) {
    QtPrompter prompter;
    struct Case {
        const char* action;
        bool expected;
    } cases[] = {{"yes", true}, {"no", false}, {"escape", false}};
    for (const auto& c : cases) {
        std::string caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        onNextModal([&](QWidget* w) {
            QMessageBox* box = Box(w);
            if (!box) return;
            caption = box->windowTitle().toStdString();
            text = box->text().toStdString();
            icon = box->icon();
            // The action is copied into a std::string so that == compares its contents rather than
            // two char pointers.
            std::string action = c.action;
            if (action == "yes")
                box->button(QMessageBox::Yes)->click();
            else if (action == "no")
                box->button(QMessageBox::No)->click();
            else
                box->reject();
        });
        // The handler runs while Question's box is open, so caption, text and icon are filled in
        // by the time Question returns.
        EXPECT_EQ(prompter.Question("系统提示", "是否确定要退出程序？"), c.expected) << c.action;
        EXPECT_EQ(caption, "系统提示");
        EXPECT_EQ(text, "是否确定要退出程序？");
        EXPECT_EQ(icon, QMessageBox::Question);
    }
}

// PromptIcon::Error must map to QMessageBox::Critical. The box's format must be PlainText so that
// "<b>" shows literally and is not rendered as bold.
TEST(QtPrompter, MessageShowsPlainTextWithItsIcon) {
    QtPrompter prompter;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    onNextModal([&](QWidget* w) {
        QMessageBox* box = Box(w);
        if (!box) return;
        icon = box->icon();
        format = box->textFormat();
        box->accept();
    });
    prompter.Message(PromptIcon::Error, "错误信息", "<b>not markup</b>");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(format, Qt::PlainText);
}

// Question is called on a std::thread. The handler records the thread the box actually ran on,
// which must be qApp's thread, not the worker's.
TEST(QtPrompter, WorkerThreadCallsRunOnTheUiThreadAndWait) {
    QtPrompter prompter;
    std::atomic<bool> done{false};
    std::atomic<bool> answer{false};
    QThread* boxThread = nullptr;
    onNextModal([&](QWidget* w) {
        boxThread = QThread::currentThread();
        if (QMessageBox* box = Box(w)) box->button(QMessageBox::Yes)->click();
    });
    std::thread worker([&] {
        answer = prompter.Question("系统提示", "继续？");
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done.load(); }));
    // The thread must be joined before the std::thread object is destroyed, or std::terminate is
    // called.
    worker.join();
    EXPECT_TRUE(answer);
    EXPECT_EQ(boxThread, qApp->thread());
}

// SetBusyCursor(true) pushes a WaitCursor override. SetBusyCursor(false) must remove it again,
// leaving no override cursor behind.
TEST(QtPrompter, BusyCursorIsAnOverrideCursorRestoredAfterwards) {
    QtPrompter prompter;
    prompter.SetBusyCursor(true);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    prompter.SetBusyCursor(false);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Server texts end their lines with CR LF or LF CR: a box shows one line break
// per pair, never a blank line between the lines of one message.
TEST(QtPrompter, LinePairsShowAsOneBreak) {
    // Each CR LF or LF CR pair becomes one LF, and a lone CR becomes LF. For example, "a\r\n\r\nb"
    // holds two CR LF pairs and becomes "a\n\nb", while "a\r\rb" holds two lone CRs and also
    // becomes "a\n\nb".
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"第一行\r\n第二行\r\n第三行", "第一行\n第二行\n第三行"},
        {"第一行\n\r第二行\n\r", "第一行\n第二行\n"},
        {"a\nb\rc", "a\nb\nc"},
        {"a\r\n\r\nb", "a\n\nb"},  // a real blank line stays one
        {"a\n\r\n\rb", "a\n\nb"},
        {"a\n\nb", "a\n\nb"},
        {"a\r\rb", "a\n\nb"},
        {"\r\n", "\n"},
        {"no breaks", "no breaks"},
    };
    // The function is checked on its own first, then the text each kind of box shows, since
    // Message and Question must both apply it.
    for (const Case& c : cases)
        EXPECT_EQ(DisplayLineBreaks(c.text).toStdString(), c.shown) << c.text;

    QtPrompter prompter;
    std::string shownInfo, shownQuestion;
    onNextModal([&](QWidget* w) {
        if (QMessageBox* box = Box(w)) {
            shownInfo = box->text().toStdString();
            box->accept();
        }
    });
    prompter.Message(PromptIcon::Information, "系统提示", "保存失败：\n\r身份证号码有误\n\r请核对");
    EXPECT_EQ(shownInfo, "保存失败：\n身份证号码有误\n请核对");
    onNextModal([&](QWidget* w) {
        if (QMessageBox* box = Box(w)) {
            shownQuestion = box->text().toStdString();
            box->button(QMessageBox::No)->click();
        }
    });
    EXPECT_FALSE(prompter.Question("系统提示", "已有记录\r\n是否继续？"));
    EXPECT_EQ(shownQuestion, "已有记录\n是否继续？");
}

// A save dialog without a folder of the caller's starts in the folder
// 下载设置 stores; on a fresh profile in the desktop's download folder. A
// folder that is missing is made; one that cannot be made gives the home
// folder. Never the process's working folder.
TEST(QtPrompter, SaveDialogsStartInTheDownloadFolder) {
    namespace fs = std::filesystem;
    // Every path the test uses lies under this temporary folder, including the desktop's setting
    // file written below.
    pwmt::test::TempProgramFolder home;
    // This folder is deliberately not created, so the fresh-profile case shows that the dialog
    // creates it.
    const fs::path desktop = home.Path() / "桌面下载";
    const fs::path chosen = home.Path() / "exports";
    const fs::path elsewhere = home.Path() / "caller";
    // The desktop's download folder is not there yet, as on a new account.
    for (const fs::path& d : {chosen, elsewhere}) fs::create_directories(d);
    // Because blocker is a file, "blocker/sub" cannot be created as a folder, which forces the
    // fallback to the home folder.
    home.Write("blocker", "a file where a folder would have to be");
    // The desktop's own setting of its download folder.
    home.Write("config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + desktop.string() + "\"\n");

    // Writes the stored download folder to the registry, creating the key if needed. An ASSERT
    // failure inside this lambda returns only from the lambda.
    auto store = [](const std::string& folder) {
        Registry reg;
        ASSERT_TRUE(reg.OpenKey(kDownloadFolderKey, true));
        reg.WriteString(kDownloadFolderValue, folder);
    };
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::string callerFolder;
        fs::path starts;
    } cases[] = {
        {"fresh profile, folder made", [] { SeedInstalledDownloadFolder(); }, "", desktop},
        {"set by the clerk", [&] { store(chosen.string()); }, "", chosen},
        {"stored folder gone, made again", [&] { store((home.Path() / "gone").string()); }, "",
         home.Path() / "gone"},
        {"cannot be made", [&] { store((home.Path() / "blocker/sub").string()); }, "",
         fs::path(QDir::homePath().toStdString())},
        {"the caller's folder", [] {}, elsewhere.string(), elsewhere},
    };
    // The cases run in order against one prompter and one registry, and each case's setUp replaces
    // what the previous case stored. The caller's-folder case keeps the unmakeable stored folder
    // and still starts in the caller's folder.
    QtPrompter prompter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        QString directory, file;
        onNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            directory = dialog->directory().absolutePath();
            // The first selected file is the starting folder joined with the suggested name.
            // value(0) yields an empty string rather than crashing if no file is selected.
            file = dialog->selectedFiles().value(0);
            dialog->reject();
        });
        // The handler rejects the dialog, so SaveFileName returns nullopt.
        EXPECT_EQ(prompter.SaveFileName("", c.callerFolder, "增员信息表_1.xls", "*.xls"),
                  std::nullopt);
        EXPECT_EQ(directory.toStdString(), c.starts.string());
        EXPECT_EQ(file.toStdString(), (c.starts / "增员信息表_1.xls").string());
        // The folder must exist afterwards, which proves the dialog created the missing ones.
        EXPECT_TRUE(fs::is_directory(c.starts));
    }
    // An emptied setting falls back the same way.
    store("");
    // The desktop folder exists by now, because the first case created it.
    EXPECT_EQ(DownloadFolder(), desktop.string());
}

namespace {
// The box as shown: its frame and its buttons on the screen it opened on.
struct ShownBox {
    // True when the box's frame lies inside the available geometry of the screen the box is on.
    bool withinScreen = false;
    // True only when there is at least one button and every button is visible and lies both inside
    // the screen area and inside the box's rectangle.
    bool buttonsShown = false;
    // Set when the box holds a child named "MessageText".
    bool scrolls = false;
    QString text;
};

// buttonsShown starts as "the box has buttons" so that a box with no buttons fails. The loop then
// ANDs in each button's checks, with each button's screen rectangle built from its mapped origin
// and its size.
ShownBox Inspect(QMessageBox* box) {
    ShownBox seen;
    const QRect area = box->screen()->availableGeometry();
    seen.withinScreen = area.contains(box->frameGeometry());
    seen.buttonsShown = !box->buttons().isEmpty();
    for (QAbstractButton* b : box->buttons()) {
        const QRect onScreen(b->mapToGlobal(QPoint(0, 0)), b->size());
        seen.buttonsShown = seen.buttonsShown && b->isVisible() && area.contains(onScreen) &&
                            box->rect().contains(b->geometry());
    }
    seen.scrolls = box->findChild<QWidget*>("MessageText") != nullptr;
    seen.text = box->text();
    return seen;
}
}  // namespace

// A server message as long as it likes never pushes the box's buttons off the
// screen: a long text scrolls, a short one shows as in any box, and the
// buttons answer the keyboard.
TEST(QtPrompter, LongMessagesKeepTheBoxAndItsButtonsOnScreen) {
    std::string manyLines;
    // 10,000 lines, each ending in CR LF.
    for (int i = 0; i < 10000; ++i) manyLines += "第" + std::to_string(i) + "行\r\n";
    struct Case {
        const char* name;
        std::string text;
        bool scrolls;
    };
    const Case cases[] = {
        {"10,000 line breaks", manyLines, true},
        {"32,000 characters on one line", std::string(32000, 'x'), true},
        {"32,000 characters in words",
         [] {
             // Appends the phrase until the string holds at least 32,000 bytes; the size counts
             // UTF-8 bytes, not characters.
             std::string s;
             while (s.size() < 32000) s += "参保人员信息有误 ";
             return s;
         }(),
         true},
        {"a few lines", "保存失败：\r\n身份证号码有误", false},
    };
    QtPrompter prompter;
    for (const Case& c : cases) {
        ShownBox info, question;
        onNextModal([&](QWidget* w) {
            if (QMessageBox* box = Box(w)) {
                info = Inspect(box);
                // The default button answers Return, even with the scrolling
                // text focused.
                box->activateWindow();
                // The box must be the active window before a key is sent, so that the focus widget
                // read below lies inside it.
                EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == box; }));
                if (auto* text = box->findChild<QWidget*>("MessageText")) {
                    // Moves focus onto the scrolling text, to show that Return still reaches the
                    // default button from there.
                    text->setFocus(Qt::TabFocusReason);
                    EXPECT_TRUE(text->hasFocus());
                }
                QWidget* focus = QApplication::focusWidget();
                // The handler closes the box only through this Return key, so Message returns only
                // if Return reaches the default button.
                QTest::keyClick(focus ? focus : box, Qt::Key_Return);
            }
        });
        prompter.Message(PromptIcon::Warning, "系统提示", c.text);
        EXPECT_TRUE(info.withinScreen) << c.name;
        EXPECT_TRUE(info.buttonsShown) << c.name;
        EXPECT_EQ(info.scrolls, c.scrolls) << c.name;
        // The box's text must equal the converted input in full; a long text scrolls but is not
        // shortened.
        EXPECT_EQ(info.text, DisplayLineBreaks(c.text)) << c.name;

        onNextModal([&](QWidget* w) {
            if (QMessageBox* box = Box(w)) {
                question = Inspect(box);
                box->button(QMessageBox::Yes)->click();
            }
        });
        // The same texts go through Question, which is answered Yes, and each box's geometry is
        // checked the same way.
        EXPECT_TRUE(prompter.Question("系统提示", c.text)) << c.name;
        EXPECT_TRUE(question.withinScreen) << c.name;
        EXPECT_TRUE(question.buttonsShown) << c.name;
        EXPECT_EQ(question.scrolls, c.scrolls) << c.name;
    }
}
