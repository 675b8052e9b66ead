/*
 * Drives modal windows from tests through the event loop: onNextModal schedules a callback that
 * checks every 5 ms for an active modal widget, hands it to the given action, and fails the test
 * after the time-out. The two print helpers build on it to fill in or cancel the output-options
 * dialog. onNextModal must be called before the call that opens the modal, because that call
 * blocks in the modal's own loop. waitUntil spins the event loop instead.
 */
#include "support/qt/ModalHelpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <filesystem>
#include <memory>

namespace pwmt::test {

void onNextModal(std::function<void(QWidget*)> fn, int timeoutMs) {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    // The callback lives in a shared_ptr that it captures itself, so each round can reschedule it;
    // setting *poll to null on exit breaks that cycle and frees it.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [fn = std::move(fn), timer, timeoutMs, poll]() {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            fn(modal);
            *poll = nullptr;  // break the self-reference
            return;
        }
        if (timer->elapsed() > timeoutMs) {
            ADD_FAILURE() << "no modal window came up";
            *poll = nullptr;
            return;
        }
        // A copy is scheduled, so clearing *poll later does not destroy the function that is still
        // running.
        auto again = *poll;
        QTimer::singleShot(5, qApp, again);
    };
    // A zero-delay shot runs only when the event loop next turns, so the caller's opening click
    // comes first.
    QTimer::singleShot(0, qApp, *poll);
}

void onNextPrintToFile(const std::string& file) {
    onNextModal([file](QWidget* w) {
        w->findChild<QRadioButton*>("rbFile")->setChecked(true);
        w->findChild<QLineEdit*>("edtFileName")->setText(QString::fromStdString(file));
        w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
}

std::string ProposedPrintFile(const std::function<void()>& print) {
    std::string proposed;
    onNextModal([&](QWidget* w) {
        proposed = w->findChild<QLineEdit*>("edtFileName")->text().toStdString();
        w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    print();
    // Only the file name is returned, so the proposed folder does not matter.
    return std::filesystem::path(proposed).filename().string();
}

bool waitUntil(const std::function<bool()>& cond, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs) return false;
        // Events are processed for at most 10 ms before cond() is checked again.
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace pwmt::test
