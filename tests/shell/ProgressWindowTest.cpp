/*
 * Tests the progress dialog's handshake with a worker thread. Arm prepares a run, RequestStop from
 * another thread ends it, and exec then returns Accepted with Timer1 stopped. The cases are a stop
 * that comes before exec starts, Escape leaving the wait running, and two runs on one dialog with
 * the bar starting at 0 each time.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <atomic>
#include <thread>

#include "shell/Unit_Progress.h"
#include "support/qt/ModalHelpers.h"

using namespace pwmt;
using pwmt::test::waitUntil;

TEST(ProgressWindow, AWorkerThatEndsBeforeTheModalShowStillClosesIt) {
    TForm_Progress progress;
    progress.Arm();
    std::thread worker([&] { progress.RequestStop(); });
    // The stop is already requested before exec starts, so exec must still see it and return.
    worker.join();  // done before exec starts
    EXPECT_EQ(progress.exec(), QDialog::Accepted);
    EXPECT_FALSE(progress.Timer1()->isActive());
}

TEST(ProgressWindow, EscapeDoesNotEndTheWaitOnlyTheWorkerDoes) {
    TForm_Progress progress;
    progress.Arm();
    bool stillShownAfterEscape = false;
    QTimer::singleShot(50, [&] {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&progress, &escape);
        // Read just after Escape is handled: the dialog must still be shown.
        stillShownAfterEscape = progress.isVisible();
        progress.RequestStop();
    });
    EXPECT_EQ(progress.exec(), QDialog::Accepted);
    EXPECT_TRUE(stillShownAfterEscape);
}

TEST(ProgressWindow, AWorkerEndingDuringTheShowClosesItAndASecondShowRestarts) {
    TForm_Progress progress;
    progress.lbl1()->setText("数据导出中，请稍候...");
    // The worker ends once the bar has stepped (not after a fixed time, which
    // a loaded machine may not honour).
    std::atomic<bool> stepped{false};
    // Counts as stepped once the bar reaches 10, which the worker waits for.
    QObject::connect(progress.pb1(), &QProgressBar::valueChanged, [&](int value) {
        if (value >= 10) stepped = true;
    });
    for (int round = 0; round < 2; ++round) {
        progress.Arm();
        stepped = false;
        std::thread worker([&] {
            // The worker waits up to 3000 × 10 ms for the bar to step, then stops anyway, so a
            // stuck bar fails the checks below instead of hanging.
            for (int i = 0; i < 3000 && !stepped; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            progress.RequestStop();
        });
        int shownAt = -1;
        // A zero-delay timer runs once exec has entered its loop, recording the bar's value at the
        // moment of showing.
        QTimer::singleShot(0, [&] { shownAt = progress.pb1()->value(); });
        progress.exec();
        worker.join();
        EXPECT_EQ(shownAt, 0) << round;
        EXPECT_GE(progress.pb1()->value(), 10) << round;  // the bar moved while shown
        EXPECT_FALSE(progress.Timer1()->isActive());
        EXPECT_EQ(progress.lbl1()->text(), "数据导出中，请稍候...");
    }
}
