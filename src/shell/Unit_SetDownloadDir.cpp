#include "shell/Unit_SetDownloadDir.h"

#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "foundation/Prompter.h"
#include "foundation/Registry.h"
#include "foundation/UnitLog.h"
#include "shell/MainUnitPWMT.h"
#include "ui_Unit_SetDownloadDir.h"

namespace pwmt {

QPointer<TForm_SetDownloadDir> Form_SetDownloadDir;

namespace {
const char kErrorCaption[] = "错误";
const char kKeyMissing[] = "在注册表中没有找到相关项";
const char kChooseFirst[] = "请先选择目录！";
const char kDone[] = "下载目录设置成功！";
const char kAppTitle[] = "捷申宝";

void ShowError(const std::string& text) {
    CurrentPrompter().Message(PromptIcon::Error, kErrorCaption, text);
}
void ShowPlain(const std::string& text) {
    CurrentPrompter().Message(PromptIcon::None, kAppTitle, text);
}
}  // namespace

TForm_SetDownloadDir::TForm_SetDownloadDir(QWidget* parent)
    : QDialog(parent), ui(new Ui::TForm_SetDownloadDir) {
    ui->setupUi(this);
    setFixedSize(555, 223);
    connect(ui->Button3, &QPushButton::clicked, this, &TForm_SetDownloadDir::Button3Click);
    connect(ui->btnApp, &QPushButton::clicked, this, &TForm_SetDownloadDir::btnAppClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &TForm_SetDownloadDir::btnCloseClick);
}

TForm_SetDownloadDir::~TForm_SetDownloadDir() { delete ui; }

QLineEdit* TForm_SetDownloadDir::edtPath() const { return ui->edtPath; }
QPushButton* TForm_SetDownloadDir::Button3() const { return ui->Button3; }
QPushButton* TForm_SetDownloadDir::btnApp() const { return ui->btnApp; }
QPushButton* TForm_SetDownloadDir::btnClose() const { return ui->btnClose; }

void TForm_SetDownloadDir::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Not when the window comes back from being minimised.
    if (!e->spontaneous()) FormShow();
}

void TForm_SetDownloadDir::FormShow() {
    // A fresh profile has what an installer would have written; a key that
    // went away later is still reported.
    SeedInstalledDownloadFolder();
    try {
        Registry reg;
        if (reg.OpenKey(RegistryKey(), false)) {
            ui->edtPath->setText(QString::fromStdString(reg.ReadString(RegistryValue())));
        } else {
            ShowError(kKeyMissing);
        }
    } catch (const std::exception& e) {
        ShowError(ClerkMessageLogged(e, "TForm_SetDownloadDir", "Registry"));
    }
    ui->btnApp->setEnabled(false);
}

void TForm_SetDownloadDir::Button3Click() {
    if (auto folder = CurrentPrompter().FolderName("", ""))
        ui->edtPath->setText(QString::fromStdString(*folder));
    ui->btnApp->setEnabled(true);
}

void TForm_SetDownloadDir::btnAppClick() {
    const std::string path = ui->edtPath->text().toStdString();
    if (path.empty()) {
        ShowPlain(kChooseFirst);
        return;
    }
    try {
        Registry reg;
        if (!reg.OpenKey(RegistryKey(), false)) {
            ShowError(kKeyMissing);
            return;
        }
        reg.WriteString(RegistryValue(), path);
    } catch (const std::exception& e) {
        ShowError(ClerkMessageLogged(e, "TForm_SetDownloadDir", "Registry"));
        return;
    }
    // Only a setting that was really written is reported as set.
    ShowPlain(kDone);
    ui->btnApp->setEnabled(false);
}

void TForm_SetDownloadDir::btnCloseClick() { hide(); }

void ShowSetDownloadDir() {
    if (!Form_SetDownloadDir) Form_SetDownloadDir = new TForm_SetDownloadDir(Form_MainPWMT);
    Form_SetDownloadDir->show();
    Form_SetDownloadDir->raise();
    Form_SetDownloadDir->activateWindow();
}

}  // namespace pwmt
