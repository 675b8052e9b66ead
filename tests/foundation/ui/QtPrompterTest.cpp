#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <atomic>
#include <thread>

#include "ModalHelpers.h"
#include "QtPrompter.h"

using namespace pwmt;
using pwmt::test::onNextModal;
using pwmt::test::waitUntil;

namespace {
QMessageBox* Box(QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    EXPECT_NE(box, nullptr);
    return box;
}
}  // namespace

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
            std::string action = c.action;
            if (action == "yes")
                box->button(QMessageBox::Yes)->click();
            else if (action == "no")
                box->button(QMessageBox::No)->click();
            else
                box->reject();
        });
        EXPECT_EQ(prompter.Question("系统提示", "是否确定要退出程序？"), c.expected) << c.action;
        EXPECT_EQ(caption, "系统提示");
        EXPECT_EQ(text, "是否确定要退出程序？");
        EXPECT_EQ(icon, QMessageBox::Question);
    }
}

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
    worker.join();
    EXPECT_TRUE(answer);
    EXPECT_EQ(boxThread, qApp->thread());
}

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
