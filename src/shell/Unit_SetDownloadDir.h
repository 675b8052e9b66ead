#pragma once
// "下载目录设置": the folder the embedded browser proposes for downloads,
// kept in the registry. Opened non-modally from 设置 / 下载设置; 取消 only
// hides it, so the next menu command shows the same window again.
#include <QDialog>
#include <QPointer>

namespace Ui {
class TForm_SetDownloadDir;
}
class QLineEdit;
class QPushButton;

namespace pwmt {

class TForm_SetDownloadDir : public QDialog {
    Q_OBJECT
public:
    explicit TForm_SetDownloadDir(QWidget* parent = nullptr);
    ~TForm_SetDownloadDir() override;

    QLineEdit* edtPath() const;
    QPushButton* Button3() const;
    QPushButton* btnApp() const;
    QPushButton* btnClose() const;

    void FormShow();
    void Button3Click();
    void btnAppClick();
    void btnCloseClick();

    static const char* RegistryKey() { return "Software\\Microsoft\\Internet Explorer"; }
    static const char* RegistryValue() { return "DownLoad Directory"; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    Ui::TForm_SetDownloadDir* ui;
};

extern QPointer<TForm_SetDownloadDir> Form_SetDownloadDir;

// On the first run of a profile the registry gets the download folder an
// installation provides: the user's download folder of the desktop. Once per
// profile; nothing more afterwards.
void SeedInstalledDownloadFolder();

// 设置 / 下载设置: creates the window when absent and shows it.
void ShowSetDownloadDir();

}  // namespace pwmt
