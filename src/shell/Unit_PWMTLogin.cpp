/*
 * Runs the region login dialog and its worker thread. On each program-requested show, the dialog
 * loads the system proxy values from the registry into its fields. A login click pushes the proxy
 * into the shared HTTP client, starts a progress timer and launches a TLogin thread. TLogin copies
 * the fields in its constructor, then on its own thread sets the proxy state, stores the area and
 * runs DownFile. Every widget change is posted back to the user-interface thread, guarded by a
 * QPointer. RunFinished re-enables the button, stops the timer and ends the dialog with mrYes on
 * success.
 */
#include "shell/Unit_PWMTLogin.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QMetaObject>
#include <QShowEvent>

#include "foundation/ProgramFolder.h"
#include "foundation/Prompter.h"
#include "foundation/Registry.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitHttpClient.h"
#include "shell/AppControl.h"
#include "shell/DesktopOpen.h"
#include "shell/HelpFile.h"
#include "shell/MainUnitPWMT.h"
#include "shell/ProxyState.h"
#include "ui_Unit_PWMTLogin.h"

namespace pwmt {

QPointer<TForm_PWMTLogin> Form_PWMTLogin;

namespace {
// Read on show and written by SaveProxyToRegistry. The values used under it are ProxyEnable,
// ProxyServer (host:port), ProxyUsrID and ProxyUsrPwd.
const char kInternetSettings[] =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }

// Runs fn on the user-interface thread without waiting. It goes through the
// application object, which outlives the window: fn checks the window there.
template <class F>
void Post(F fn) {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}
}  // namespace

// Runs on the user-interface thread from btnLoginClick and keeps the text untrimmed; run() trims
// it later.
TLogin::TLogin(TForm_PWMTLogin* window)
    : window_(window),
      caption_(window->cbbLoginArea()->currentText().toStdString()),
      proxyTicked_(window->CheckBox1()->isChecked()),
      ip_(Text(window->edtIp())),
      port_(Text(window->edtPort())),
      user_(Text(window->edtUser())),
      password_(Text(window->edtPassword())) {}

void TLogin::run() {
    // An empty region never reaches DownFile, so RunFinished gets ran false and Failed; it then
    // only resets the button and bar.
    DownFileResult result = DownFileResult::Failed;
    bool ran = false;
    // Every posted lambda captures this copy; if the dialog is gone when the lambda runs, the
    // QPointer reads null and the widget step is skipped.
    QPointer<TForm_PWMTLogin> window = window_;
    // A blank or whitespace-only region stops before any proxy or registry change. The focus
    // change is posted because widgets may only be touched on the user-interface thread.
    if (Trim(caption_).empty()) {
        CurrentPrompter().Message(PromptIcon::Information, "系统提示", "所在地区不能为空");
        Post([window] {
            if (window) window->cbbLoginArea()->setFocus();
        });
    } else {
        ProxyState state;
        // Ticked gives flag "1" and the trimmed fields; unticked gives flag "0", port "0" and
        // empty host and credentials.
        if (proxyTicked_) {
            state = {"1", Trim(ip_), Trim(port_), Trim(user_), Trim(password_)};
        } else {
            state = {"0", "", "0", "", ""};
        }
        SetProxyState(state);
        try {
            WriteArea(caption_, caption_);
        } catch (const std::exception&) {
        }
        // The trimmed caption is captured by value because this thread object is freed by
        // deleteLater after run() returns, possibly before the lambda runs.
        const QString caption = QString::fromStdString(Trim(caption_));
        Post([caption] {
            if (Form_MainPWMT) Form_MainPWMT->SetStatusText(9, caption);
        });
        // DownFile calls these from this thread. Each one posts its work and checks that its
        // target still exists before using it.
        DownFileEvents events;
        events.SetRegionCode = [window](const std::string& code) {
            Post([window, code] {
                if (window) window->regionCode_ = code;
                if (Form_MainPWMT) Form_MainPWMT->Login().RegionCode = code;
            });
        };
        events.StopTimer = [window] {
            Post([window] {
                if (window) window->timer1_.stop();
            });
        };
        // Ends the dialog with 0 rather than mrYes before TerminateApplication.
        events.EndProgram = [window] {
            Post([window] {
                if (window) window->done(0);
                TerminateApplication();
            });
        };
        // Blocks this thread for the whole download; ran records that DownFile was reached.
        result = DownFile(caption_, events);
        ran = true;
    }
    // Posted last, so it is queued behind every callback post made during DownFile and RunFinished
    // sees their effects.
    Post([window, result, ran] {
        if (window) window->RunFinished(result, ran);
    });
}

TForm_PWMTLogin::TForm_PWMTLogin(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_PWMTLogin) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedWidth(400);
    for (size_t i = 0; i < 9; ++i)
        ui->cbbLoginArea->addItem(QString::fromUtf8(Regions()[i].Caption));
    // No region is selected at first, so a login without a choice hits the empty-region check
    // unless FormShow restores the saved area.
    ui->cbbLoginArea->setCurrentIndex(-1);
    ui->Label11->setText(QString::fromUtf8(KeyIssuerWebAddress()));
    ui->Label12->setText(QString::fromUtf8(KeyIssuerTelephone()));
    ui->ProgressBar1->setMaximum(100);
    // The bar gains 5 per one-second tick, so a sweep from 0 to 100 takes 20 seconds.
    timer1_.setInterval(1000);
    connect(&timer1_, &QTimer::timeout, this, &TForm_PWMTLogin::Timer1Timer);
    connect(ui->btnLogin, &QPushButton::clicked, this, &TForm_PWMTLogin::btnLoginClick);
    connect(ui->CheckBox1, &QCheckBox::clicked, this, &TForm_PWMTLogin::CheckBox1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TForm_PWMTLogin::BitBtn2Click);
    ui->Label10->installEventFilter(this);
    ui->Label11->installEventFilter(this);
    EnableProxyFields();
}

TForm_PWMTLogin::~TForm_PWMTLogin() { delete ui; }

QComboBox* TForm_PWMTLogin::cbbLoginArea() const { return ui->cbbLoginArea; }
QCheckBox* TForm_PWMTLogin::CheckBox1() const { return ui->CheckBox1; }
QLineEdit* TForm_PWMTLogin::edtIp() const { return ui->edtIp; }
QLineEdit* TForm_PWMTLogin::edtPort() const { return ui->edtPort; }
QLineEdit* TForm_PWMTLogin::edtUser() const { return ui->edtUser; }
QLineEdit* TForm_PWMTLogin::edtPassword() const { return ui->edtPassword; }
QPushButton* TForm_PWMTLogin::btnLogin() const { return ui->btnLogin; }
QPushButton* TForm_PWMTLogin::BitBtn2() const { return ui->BitBtn2; }
QGroupBox* TForm_PWMTLogin::GroupBox1() const { return ui->GroupBox1; }
QProgressBar* TForm_PWMTLogin::ProgressBar1() const { return ui->ProgressBar1; }

// Spontaneous shows and hides come from the window system, such as restoring from minimised; only
// program-requested ones reload or save the proxy.
void TForm_PWMTLogin::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void TForm_PWMTLogin::hideEvent(QHideEvent* e) {
    QDialog::hideEvent(e);
    if (!e->spontaneous()) FormHide();
}

void TForm_PWMTLogin::FormShow() {
    if (Form_MainPWMT && !Form_MainPWMT->Login().AreaName.empty()) {
        int index =
            ui->cbbLoginArea->findText(QString::fromStdString(Form_MainPWMT->Login().AreaName));
        if (index >= 0) ui->cbbLoginArea->setCurrentIndex(index);
    }
    ui->GroupBox1->hide();
    ui->BitBtn2->setText("代理设置↓");
    setFixedHeight(270);
    try {
        Registry reg;
        // The key is opened without creating it. An existing key fills the fields; a missing key
        // is created with the proxy off and empty values, and the fields stay as they are.
        if (reg.OpenKey(kInternetSettings, false)) {
            const int enable = reg.ReadInteger("ProxyEnable");
            const std::string server = reg.ReadString("ProxyServer");
            const size_t colon = server.find(':');
            if (colon == std::string::npos) {
                ui->edtIp->clear();
                ui->edtPort->setText(QString::fromStdString(server));
            } else {
                ui->edtIp->setText(QString::fromStdString(server.substr(0, colon)));
                ui->edtPort->setText(QString::fromStdString(server.substr(colon + 1)));
            }
            ui->edtUser->setText(QString::fromStdString(reg.ReadString("ProxyUsrID")));
            ui->edtPassword->setText(QString::fromStdString(reg.ReadString("ProxyUsrPwd")));
            ui->CheckBox1->setChecked(enable == 1);
            EnableProxyFields();
        } else if (reg.OpenKey(kInternetSettings, true)) {
            reg.WriteInteger("ProxyEnable", 0);
            reg.WriteString("ProxyServer", "");
            reg.WriteString("ProxyUsrID", "");
            reg.WriteString("ProxyUsrPwd", "");
        }
    } catch (const std::exception&) {
        // A broken proxy setting leaves the fields as they are.
    }
}

void TForm_PWMTLogin::FormHide() { SaveProxyToRegistry(); }

void TForm_PWMTLogin::EnableProxyFields() {
    const bool on = ui->CheckBox1->isChecked();
    for (QLineEdit* e : {ui->edtIp, ui->edtPort, ui->edtUser, ui->edtPassword}) {
        e->setEnabled(on);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, palette().color(on ? QPalette::Base : QPalette::Window));
        e->setPalette(p);
    }
}

// If the key cannot be opened, this returns before FollowInternetSettings. An exception skips the
// remaining writes, but FollowInternetSettings still runs.
void TForm_PWMTLogin::SaveProxyToRegistry() {
    try {
        Registry reg;
        if (!reg.OpenKey(kInternetSettings, true)) return;
        reg.WriteInteger("ProxyEnable", ui->CheckBox1->isChecked() ? 1 : 0);
        reg.WriteString("ProxyServer", Trim(Text(ui->edtIp)) + ":" + Trim(Text(ui->edtPort)));
        reg.WriteString("ProxyUsrID", Trim(Text(ui->edtUser)));
        reg.WriteString("ProxyUsrPwd", Trim(Text(ui->edtPassword)));
    } catch (const std::exception&) {
    }
    FollowInternetSettings();
}

void TForm_PWMTLogin::CheckBox1Click() {
    EnableProxyFields();
    SaveProxyToRegistry();
}

void TForm_PWMTLogin::BitBtn2Click() {
    if (ui->GroupBox1->isVisible()) {
        ui->GroupBox1->hide();
        ui->BitBtn2->setText("代理设置↓");
        setFixedHeight(270);
    } else {
        ui->GroupBox1->show();
        ui->BitBtn2->setText("代理设置↑");
        setFixedHeight(388);
    }
    SaveProxyToRegistry();
}

void TForm_PWMTLogin::btnLoginClick() {
    if (running_) return;
    ui->btnLogin->setEnabled(false);
    ui->ProgressBar1->setValue(0);
    timer1_.start();

    // The request layer's client follows the box from now on.
    ProxySettings proxy = DMHttp().Proxy();
    // Ticked: the host is always taken. Port and credentials are taken only when the port parses
    // as an integer, so "80a" keeps the client's previous port, user and password.
    if (ui->CheckBox1->isChecked()) {
        proxy.Host = Trim(Text(ui->edtIp));
        bool ok = false;
        const int port = QString::fromStdString(Trim(Text(ui->edtPort))).toInt(&ok);
        if (ok) {
            proxy.Port = port;
            proxy.UserName = Trim(Text(ui->edtUser));
            proxy.Password = Trim(Text(ui->edtPassword));
            proxy.BasicAuthentication = !proxy.UserName.empty();
        }
    } else {
        proxy = ProxySettings{};
    }
    DMHttp().SetProxy(proxy);
    ShareProxyWithBrowsers(proxy);

    success_ = false;
    running_ = true;
    auto* worker = new TLogin(this);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start(QThread::TimeCriticalPriority);
}

// Reached through the worker's last post. On success, the login state's unit number and name are
// cleared, status fields 3 and 5 are blanked, and field 7 gets the time as yyyy-MM-dd HH:mm:ss
// plus a space.
void TForm_PWMTLogin::RunFinished(DownFileResult result, bool ran) {
    running_ = false;
    if (ran && result == DownFileResult::Success) {
        success_ = true;
        if (Form_MainPWMT) {
            Form_MainPWMT->Login().UnitNo.clear();
            Form_MainPWMT->Login().UnitName.clear();
            Form_MainPWMT->SetStatusText(3, " ");
            Form_MainPWMT->SetStatusText(5, " ");
            Form_MainPWMT->SetStatusText(
                7, QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss") + " ");
        }
    }
    ui->btnLogin->setEnabled(true);
    timer1_.stop();
    ui->ProgressBar1->setValue(0);
    // Only success closes the dialog; after a failure it stays open for another try.
    if (success_) done(mrYes);
}

void TForm_PWMTLogin::Timer1Timer() {
    int next = ui->ProgressBar1->value() + 5;
    ui->ProgressBar1->setValue(next > ui->ProgressBar1->maximum() ? 0 : next);
}

// Acts only on the two link labels. Hovering turns them red and leaving turns them black. A mouse
// release opens help or the key issuer's address and is consumed.
bool TForm_PWMTLogin::eventFilter(QObject* watched, QEvent* event) {
    auto* label = qobject_cast<QLabel*>(watched);
    if (label && (label == ui->Label10 || label == ui->Label11)) {
        switch (event->type()) {
            case QEvent::Enter: label->setStyleSheet("color: red;"); break;
            case QEvent::Leave: label->setStyleSheet("color: black;"); break;
            case QEvent::MouseButtonRelease:
                if (label == ui->Label10)
                    Label10Click();
                else
                    Label11Click();
                return true;
            default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_PWMTLogin::Label10Click() { OpenHelpFile(); }

void TForm_PWMTLogin::Label11Click() { OpenAddressOnDesktop(KeyIssuerWebAddress()); }

}  // namespace pwmt
