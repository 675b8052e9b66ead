#pragma once
// The region login: the user picks the region (and a proxy); the worker
// TLogin downloads the region configuration and the update manifest, writes
// the server addresses and either closes the window with Yes or starts the
// updater and ends the program.
#include <QDialog>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <string>

#include "shell/RegionLogin.h"

namespace Ui {
class TForm_PWMTLogin;
}
class QComboBox;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QProgressBar;
class QGroupBox;

namespace pwmt {

// The modal result that lets the program go on.
constexpr int mrYes = 6;

class TForm_PWMTLogin;

class TLogin : public QThread {
    Q_OBJECT
public:
    // Every value the run needs is taken from the window here, on the
    // user-interface thread, before the thread starts.
    explicit TLogin(TForm_PWMTLogin* window);

protected:
    void run() override;

private:
    QPointer<TForm_PWMTLogin> window_;
    std::string caption_;
    bool proxyTicked_;
    std::string ip_, port_, user_, password_;
};

class TForm_PWMTLogin : public QDialog {
    Q_OBJECT
public:
    explicit TForm_PWMTLogin(QWidget* parent = nullptr);
    ~TForm_PWMTLogin() override;

    QComboBox* cbbLoginArea() const;
    QCheckBox* CheckBox1() const;
    QLineEdit* edtIp() const;
    QLineEdit* edtPort() const;
    QLineEdit* edtUser() const;
    QLineEdit* edtPassword() const;
    QPushButton* btnLogin() const;
    QPushButton* BitBtn2() const;
    QGroupBox* GroupBox1() const;
    QProgressBar* ProgressBar1() const;
    QTimer* Timer1() { return &timer1_; }

    // The region code of the last run.
    std::string RegionCode() const { return regionCode_; }
    // True once a run ended without error and without an update.
    bool Succeeded() const { return success_; }
    // True while a worker runs.
    bool Running() const { return running_; }

    void btnLoginClick();
    void CheckBox1Click();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TLogin;
    void FormShow();
    void FormHide();
    void Timer1Timer();
    void Label10Click();
    void Label11Click();
    void EnableProxyFields();
    void SaveProxyToRegistry();
    // Called on the user-interface thread by the worker.
    void RunFinished(DownFileResult result, bool ran);

    Ui::TForm_PWMTLogin* ui;
    QTimer timer1_;
    std::string regionCode_;
    bool success_ = false;
    bool running_ = false;
};

extern QPointer<TForm_PWMTLogin> Form_PWMTLogin;

}  // namespace pwmt
