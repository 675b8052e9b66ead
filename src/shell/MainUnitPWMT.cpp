#include "MainUnitPWMT.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolBox>

#include "AppControl.h"
#include "IniFile.h"
#include "Pkcs11Module.h"
#include "ProgramFolder.h"
#include "Prompter.h"
#include "ProxyState.h"
#include "TextUtil.h"
#include "Unit_PWMTLogin.h"
#include "ui_MainUnitPWMT.h"

namespace pwmt {

QPointer<TForm_MainPWMT> Form_MainPWMT;

namespace {
struct PanelSpec {
    const char* text;
    int width;
    bool caption;
};
const PanelSpec kPanels[10] = {
    {"提示：", 40, true},     {"系统处于未登录状态", 125, false}, {"单位编号：", 70, true}, {"", 80, false},
    {"单位名称：", 70, true}, {"", 260, false},                  {"登录时间：", 70, true}, {"", 150, false},
    {"所属地区：", 70, true}, {"", 50, false},
};
const char kExitQuestion[] = "是否确定要退出程序？";
}  // namespace

std::string CertificateClientMissingMessage() {
    return std::string("您的操作系统中未安装岚江CA数字证书客户端软件，请到岚江CA网站下载并安装（网址：") +
           KeyIssuerWebAddress() + "）";
}

TForm_MainPWMT::TForm_MainPWMT(QWidget* parent) : QMainWindow(parent), ui(new Ui::TForm_MainPWMT) {
    ui->setupUi(this);
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    setFont(f);

    for (int i = 0; i < 10; ++i) {
        auto* label = new QLabel(QString::fromUtf8(kPanels[i].text), ui->StatusBar_Main);
        label->setObjectName(QString("StatusPanel%1").arg(i));
        label->setMinimumWidth(kPanels[i].width);
        if (kPanels[i].caption) label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ui->StatusBar_Main->addWidget(label);
        panels_[i] = label;
    }

    panel1_ = new QWidget(ui->CentralPanel);
    panel1_->setObjectName("Panel1");
    panel1_->setFixedSize(265, 25);
    auto* loadingLayout = new QHBoxLayout(panel1_);
    loadingLayout->setContentsMargins(2, 2, 2, 2);
    loadingLayout->addWidget(new QLabel(QStringLiteral("页面加载中"), panel1_));
    progressBar1_ = new QProgressBar(panel1_);
    progressBar1_->setObjectName("ProgressBar1");
    progressBar1_->setTextVisible(false);
    loadingLayout->addWidget(progressBar1_);
    panel1_->hide();

    ui->MdiArea->setViewMode(QMdiArea::SubWindowView);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_MainPWMT::BitBtn1Click);
    connect(ui->ToolButton17, &QAction::triggered, this, [this] { close(); });
    connect(ui->N_Exit, &QAction::triggered, this, &TForm_MainPWMT::MenuExitClick);
    connect(ui->N_FILE, &QMenu::aboutToShow, this, &TForm_MainPWMT::RebuildWindowMenu);

    FormCreate();
}

TForm_MainPWMT::~TForm_MainPWMT() { delete ui; }

QMdiArea* TForm_MainPWMT::MdiArea() const { return ui->MdiArea; }
QFrame* TForm_MainPWMT::RzSizePanel1() const { return ui->RzSizePanel1; }
QToolBox* TForm_MainPWMT::RzGroupBar1() const { return ui->RzGroupBar1; }
QPushButton* TForm_MainPWMT::BitBtn1() const { return ui->BitBtn1; }
QLabel* TForm_MainPWMT::StatusPanel(int index) const { return (index >= 0 && index < 10) ? panels_[index] : nullptr; }

void TForm_MainPWMT::SetStatusText(int panel, const QString& text) {
    if (QLabel* l = StatusPanel(panel)) l->setText(text);
}

void TForm_MainPWMT::FormCreate() {
    SetNavigationWidth(0);
    ui->BitBtn1->hide();
    CaLoggedIn = "0";
    // The user's date formats are the program's own business here: every
    // date is shown and read as yyyy-MM-dd without touching the desktop's locale.
}

int TForm_MainPWMT::ScreenWidthForLayout() const {
    if (screenWidthOverride_ > 0) return screenWidthOverride_;
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 1024;
}

void TForm_MainPWMT::SetNavigationWidth(int width) {
    ui->RzSizePanel1->setFixedWidth(width);
    ui->RzSizePanel1->setVisible(width > 0);
    RzSizePanel1Resize();
}

int TForm_MainPWMT::NavigationWidth() const { return ui->RzSizePanel1->width(); }

void TForm_MainPWMT::RzSizePanel1Resize() {
    const int width = ui->RzSizePanel1->maximumWidth();
    if (width > 8) rememberedWidth_ = width;
}

void TForm_MainPWMT::BitBtn1Click() {
    if (ui->BitBtn1->text() == "<") {
        SetNavigationWidth(8);
        ui->BitBtn1->setText(">");
    } else {
        SetNavigationWidth(rememberedWidth_ < 9 ? 183 : rememberedWidth_);
        ui->BitBtn1->setText("<");
    }
    ui->RzSizePanel1->setFocus();
}

void TForm_MainPWMT::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (shown_) return;
    shown_ = true;
    // After the window is on screen, from the event loop.
    QTimer::singleShot(0, this, &TForm_MainPWMT::FormShow);
}

void TForm_MainPWMT::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    panel1_->move(ui->CentralPanel->width() / 2 - 130, 0);
}

void TForm_MainPWMT::FormShow() {
    ServerDateTime = QDateTime::currentDateTime();
    try {
        AreaName = IniFile(ProgramPath("sys/update.ini")).ReadString("Download", "Area", "");
    } catch (const std::exception&) {
        AreaName.clear();
    }
    SetStatusText(9, QString::fromStdString(AreaName));
    if (ScreenWidthForLayout() < 1024) {
        SetNavigationWidth(8);
        ui->BitBtn1->setText(">");
    }

    bool ended = false;
    try {
        if (!CanLoadPkcs11Module(ConfiguredPkcs11ModulePath())) {
            CurrentPrompter().Message(PromptIcon::Information, "系统提示", CertificateClientMissingMessage());
            TerminateApplication();
            ended = true;
        }
        if (!ended) {
            if (!Form_PWMTLogin) Form_PWMTLogin = new TForm_PWMTLogin(this);
            if (Form_PWMTLogin->exec() != mrYes) {
                TerminateApplication();
                ended = true;
            }
        }
        if (!ended) {
            ProxyState proxy;
            proxy.ProxyHostName = Trim(Form_PWMTLogin->edtIp()->text().toStdString());
            proxy.ProxyPortText = Trim(Form_PWMTLogin->edtPort()->text().toStdString());
            proxy.ProxyUserName = Trim(Form_PWMTLogin->edtUser()->text().toStdString());
            proxy.ProxyUserPassword = Trim(Form_PWMTLogin->edtPassword()->text().toStdString());
            proxy.ProxyOn = Form_PWMTLogin->CheckBox1()->isChecked() ? "1" : "0";
            SetProxyState(proxy);
            if (OpenHomePage) OpenHomePage();
        }
    } catch (const std::exception&) {
        CurrentPrompter().Message(PromptIcon::Information, "系统提示", "登陆失败！");
        close();
    }
    // Browser print header/footer and the run-as-administrator mark are
    // Windows settings with nothing to match here.
    if (Form_PWMTLogin) Form_PWMTLogin->hide();
}

bool TForm_MainPWMT::FormCloseQuery() { return CurrentPrompter().Question("系统提示", kExitQuestion); }

void TForm_MainPWMT::closeEvent(QCloseEvent* e) {
    if (closing_) {
        e->accept();
        return;
    }
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    closing_ = true;
    FormClose();
    e->accept();
}

void TForm_MainPWMT::FormClose() {
    ui->MdiArea->closeAllSubWindows();
    setAttribute(Qt::WA_DeleteOnClose);
    Form_MainPWMT = nullptr;
    TerminateApplication();
}

void TForm_MainPWMT::MenuExitClick() {
    if (CurrentPrompter().Question("系统提示", kExitQuestion)) TerminateApplication();
}

void TForm_MainPWMT::RebuildWindowMenu() {
    QMenu* menu = ui->N_FILE;
    for (QAction* a : menu->actions())
        if (a->property("windowEntry").toBool()) {
            menu->removeAction(a);
            a->deleteLater();
        }
    const auto windows = ui->MdiArea->subWindowList();
    if (!windows.isEmpty()) {
        QAction* sep = menu->addSeparator();
        sep->setProperty("windowEntry", true);
    }
    int n = 1;
    for (QMdiSubWindow* w : windows) {
        QAction* a = menu->addAction(QString("&%1 %2").arg(n++).arg(w->windowTitle()));
        a->setProperty("windowEntry", true);
        a->setCheckable(true);
        a->setChecked(w == ui->MdiArea->activeSubWindow());
        connect(a, &QAction::triggered, ui->MdiArea, [area = ui->MdiArea, w] { area->setActiveSubWindow(w); });
    }
}

}  // namespace pwmt
