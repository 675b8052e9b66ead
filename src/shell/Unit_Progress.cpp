/*
 * Runs a modal wait window whose 500 ms timer moves the bar by 10, wrapping to 0. A worker's
 * RequestStop queues StopOnUiThread, which stops the timer and accepts the dialog. stopRequested_
 * keeps a stop that arrives before the show, so FormShow closes the window right away; Arm clears
 * the flag before the next worker.
 */
#include "shell/Unit_Progress.h"

#include <QMetaObject>
#include <QPushButton>

#include "ui_Unit_Progress.h"

namespace pwmt {

QPointer<TForm_Progress> Form_Progress;

TForm_Progress::TForm_Progress(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_Progress) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    timer1_.setInterval(500);
    connect(&timer1_, &QTimer::timeout, this, &TForm_Progress::Timer1Timer);
    connect(ui->btnStop, &QPushButton::clicked, this, &TForm_Progress::btnStopClick);
    ui->btnStop->hide();
}

TForm_Progress::~TForm_Progress() { delete ui; }

QLabel* TForm_Progress::lbl1() const { return ui->lbl1; }
QProgressBar* TForm_Progress::pb1() const { return ui->pb1; }
QPushButton* TForm_Progress::btnStop() const { return ui->btnStop; }

void TForm_Progress::SetStopAction(std::function<void()> stop) {
    stopAction_ = std::move(stop);
    ui->btnStop->setEnabled(true);
    // The button is shown only for a non-empty action and is re-enabled for each new wait.
    ui->btnStop->setVisible(static_cast<bool>(stopAction_));
}

void TForm_Progress::reject() {
    if (stopAction_ && ui->btnStop->isEnabled()) btnStopClick();
}

void TForm_Progress::btnStopClick() {
    if (!stopAction_) return;
    // Pressed once: the worker ends at its next look at the flag.
    ui->btnStop->setEnabled(false);
    ui->lbl1->setText(QStringLiteral("正在停止，请稍候..."));
    stopAction_();
}

void TForm_Progress::Arm() { stopRequested_ = false; }

void TForm_Progress::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

void TForm_Progress::FormShow() {
    ui->pb1->setValue(0);
    timer1_.start();
    // The worker may already be done: close once the modal loop runs.
    if (stopRequested_)
        QMetaObject::invokeMethod(this, &TForm_Progress::StopOnUiThread, Qt::QueuedConnection);
}

void TForm_Progress::Timer1Timer() {
    int next = ui->pb1->value() + 10;
    ui->pb1->setValue(next > ui->pb1->maximum() ? 0 : next);
}

void TForm_Progress::RequestStop() {
    stopRequested_ = true;
    QMetaObject::invokeMethod(this, &TForm_Progress::StopOnUiThread, Qt::QueuedConnection);
}

void TForm_Progress::StopOnUiThread() {
    timer1_.stop();
    // Only a visible window is closed; an earlier stop is picked up by FormShow instead.
    if (isVisible()) done(QDialog::Accepted);
}

}  // namespace pwmt
