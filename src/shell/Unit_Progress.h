#pragma once
// The small window a business window shows modally while its worker fetches a
// sealed file or an export, and the wait hook while a long request or
// workbook read runs; the worker's last step closes it.
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <functional>

namespace Ui {
class TForm_Progress;
}
class QLabel;
class QProgressBar;
class QPushButton;

namespace pwmt {

class TForm_Progress : public QDialog {
    Q_OBJECT
public:
    explicit TForm_Progress(QWidget* parent = nullptr);
    ~TForm_Progress() override;

    QLabel* lbl1() const;
    QProgressBar* pb1() const;
    QPushButton* btnStop() const;
    QTimer* Timer1() { return &timer1_; }

    // Before starting a worker: forget an earlier stop.
    void Arm();
    // Called from any thread by the worker's final step: stops the timer and
    // closes the window on the user-interface thread. A stop that comes
    // before the modal show has begun is kept and closes the window as soon
    // as it is shown.
    void RequestStop();

    // A wait the clerk may stop: the button 停止 (and Escape) calls stop,
    // which asks the worker to end; the worker's own stop still closes the
    // window. An empty function hides the button (exports are not stopped).
    void SetStopAction(std::function<void()> stop);

    // Escape does not close it: only the worker's stop ends the wait.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
    void Timer1Timer();
    void StopOnUiThread();
    void btnStopClick();

    Ui::TForm_Progress* ui;
    QTimer timer1_;
    std::atomic<bool> stopRequested_{false};
    std::function<void()> stopAction_;
};

// The one instance, created at start-up.
extern QPointer<TForm_Progress> Form_Progress;

}  // namespace pwmt
