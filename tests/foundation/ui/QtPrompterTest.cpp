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
    struct Case { const char* action; bool expected; } cases[] = {{"yes", true}, {"no", false}, {"escape", false}};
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
            if (action == "yes") box->button(QMessageBox::Yes)->click();
            else if (action == "no") box->button(QMessageBox::No)->click();
            else box->reject();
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
