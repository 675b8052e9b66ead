#include "shell/Unit_SetDownloadDir.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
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
const char kNotAbsolute[] = "请输入完整的目录路径（以“/”开头）！";
const char kNoSuchFolder[] = "该目录不存在，请重新选择！";
const char kNotWritable[] = "该目录不能写入文件，请选择其他目录！";

// Why a folder cannot take downloads, or nullptr when it can.
const char* FolderRefusal(const QString& path) {
    const QFileInfo info(path);
    if (!info.isAbsolute()) return kNotAbsolute;
    if (!info.isDir()) return kNoSuchFolder;
    // Also a folder on a read-only file system.
    if (::access(QFile::encodeName(path).constData(), W_OK | X_OK) != 0) return kNotWritable;
    return nullptr;
}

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
    // A folder typed or pasted can be saved as well as one browsed to.
    connect(ui->edtPath, &QLineEdit::textEdited, this, [this] { ui->btnApp->setEnabled(true); });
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
    const QString typed = ui->edtPath->text().trimmed();
    if (typed.isEmpty()) {
        ShowPlain(kChooseFirst);
        return;
    }
    // Only a folder the save dialogs can start in and save to is kept.
    if (const char* refusal = FolderRefusal(typed)) {
        ShowError(refusal);
        return;
    }
    const std::string path = typed.toStdString();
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
