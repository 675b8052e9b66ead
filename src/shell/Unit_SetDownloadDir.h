#pragma once
// "下载目录设置": the folder the save dialogs and the embedded browser
// propose for downloads, kept in the registry. Opened non-modally from 设置 / 下载设置; 取消 only
// hides it, so the next menu command shows the same window again.
#include <QDialog>
#include <QPointer>

#include "foundation/ui/DownloadFolder.h"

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

    static const char* RegistryKey() { return kDownloadFolderKey; }
    static const char* RegistryValue() { return kDownloadFolderValue; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    Ui::TForm_SetDownloadDir* ui;
};

extern QPointer<TForm_SetDownloadDir> Form_SetDownloadDir;

// 设置 / 下载设置: creates the window when absent and shows it.
void ShowSetDownloadDir();

}  // namespace pwmt
