#pragma once
// The desktop: an MDI child holding every portal page in browser tabs. Pages
// steer the client by navigating to addresses naming a service
// ("ModalName=..."); the desktop turns those into business switches.
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "shell/SteeringFilter.h"

namespace Ui {
class TForm_Desktop;
}
class QTabWidget;

namespace pwmt {

class WebBrowser;

class TForm_Desktop : public QWidget {
    Q_OBJECT
public:
    explicit TForm_Desktop(QWidget* parent = nullptr);
    ~TForm_Desktop() override;

    // The address last opened from the main window's CurrentUrl.
    std::string LastUrl;
    int TabCounter() const { return tabCounter_; }

    QTabWidget* PageControl1() const;
    // The tab control's hint: the address text of the active or last hovered tab.
    QString PageHint() const;
    QString TabName(int index) const;
    QString TabHint(int index) const;
    WebBrowser* TabBrowser(int index) const;
    WebBrowser* ActiveBrowser() const;

    // Opens the main window's CurrentUrl in a new tab unless it is LastUrl.
    void FormShow();
    // What the two hidden catcher browsers did: an address for a new tab, and
    // "about:blank" for the placeholder tab that replaces the last one closed.
    void WebBrowser1Navigate(const QString& url);
    void WebBrowser2Navigate(const QString& url);

    // Tab closing: the close button, the double click (asks first).
    void CloseTabByButton(int index);
    void TabDoubleClick(int index);
    // Every tab but the first goes.
    void CloseTabsButFirst();

    // Tab captions.
    static QString AddressCaption(const QString& url);
    static QString TitleCaption(const QString& title);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void FormActivate();
    QWidget* AddTab(const QString& caption, const QString& hint, const QString& name);
    WebBrowser* AddBrowser(QWidget* page, const QString& origin);
    void FreeTab(int index);
    int TabOf(const WebBrowser* browser) const;
    void SetPageHint(const QString& hint);
    void BrowserBeforeNavigate(WebBrowser* browser, const QString& url, bool fromProgram,
                               bool* cancel);
    void BrowserNewWindow(WebBrowser* browser, WebBrowser** target);
    void BrowserTitleChange(WebBrowser* browser, const QString& title);
    void BrowserClosing(WebBrowser* browser);
    void DropDownloadTab(WebBrowser* browser);
    void HidePageLoading();

    Ui::TForm_Desktop* ui;
    int tabCounter_ = 0;
    bool shown_ = false;
};

extern QPointer<TForm_Desktop> Form_Desktop;

// A page may steer the client only from the agency's host or a portal host
// of sys/update.ini.
bool IsTrustedSteeringSource(const QString& pageUrl);

// The steering words after "ModalName=SheBao", in the order they are tested.
struct SteeringWord {
    const char* Word;
    const char* Key;
    const char* Button;
    const char* Caption;
    bool WithQuery;
};
const std::vector<SteeringWord>& SteeringWords();

}  // namespace pwmt
