#pragma once
// The notice window: a short notice from the server (a bracket mark-up with
// line breaks and links) or a plain message, shown modally.
#include <QDialog>
#include <QPointer>
#include <string>

#include "shell/NoticeMarkup.h"

namespace Ui {
class TForm_ErrorMessage;
}
class QTextBrowser;
class QPushButton;

namespace pwmt {

class TForm_ErrorMessage : public QDialog {
    Q_OBJECT
public:
    explicit TForm_ErrorMessage(QWidget* parent = nullptr);
    ~TForm_ErrorMessage() override;

    // The notice in bracket mark-up: "[" for "<", "]" for ">", "#" for "&".
    // The show rewrites it into HTML (the field keeps the rewritten text).
    std::string NoticeText;
    // Set instead of NoticeText for a message that must show as it stands.
    void SetPlainMessage(const std::string& text);

    QTextBrowser* WebBrowser1() const;
    QPushButton* BitBtn1() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormCreate();
    void FormShow();
    void AppendMessageHtml();
    void StylePage();
    void OpenLink(const QUrl& url);

    Ui::TForm_ErrorMessage* ui;
    bool plain_ = false;
    std::string plainText_;
};

extern QPointer<TForm_ErrorMessage> Form_ErrorMessage;

// Right clicks in the program's browsers open no context menu from the first
// notice window on. Installed once for the application.
void InstallBrowserRightClickFilter();
bool BrowserRightClickFilterInstalled();

}  // namespace pwmt
