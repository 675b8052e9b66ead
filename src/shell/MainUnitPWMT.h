#pragma once
// The main window: MDI frame, portal toolbar, navigation panel, status bar,
// and the login state every business window reads through Form_MainPWMT.
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "foundation/ui/FirstShow.h"
#include "shell/LoginState.h"

namespace Ui {
class TForm_MainPWMT;
}
class QLabel;
class QMdiArea;
class QPushButton;
class QFrame;
class QProgressBar;
class QToolBox;
class QToolButton;
class QAction;
class QMenu;
class QWidget;

namespace pwmt {

class TForm_PWMTLogin;
class TSBQoRNEnAndSign;
class TForm_Desktop;
class WebBrowser;

// Caption of the service in use ("首页" after start-up), process-wide.
extern std::string CurrentBusiness;

class TForm_MainPWMT : public WithFirstShow<QMainWindow> {
    Q_OBJECT
public:
    explicit TForm_MainPWMT(QWidget* parent = nullptr);
    ~TForm_MainPWMT() override;

    // The session values; business windows reach them through LoginState().
    TLoginState& Login() { return login_; }
    const TLoginState& Login() const { return login_; }
    std::string CurrentUrl;
    std::string CurrentButton;

    // The signing control the certificate login uses.
    std::unique_ptr<TSBQoRNEnAndSign> SBQoRNEnAndSign1;

    // The certificate login; true only for "SUCCESS" with a loaded dictionary.
    bool LoginByCaKey();
    // Pension entry of the portal toolbar.
    void ToolButton1Click();

    // Business switching and portal navigation.
    bool SwitchBusiness(const std::string& key, const std::string& button,
                        const std::string& caption, bool withBar);
    bool SwitchBusinessWithQuery(const std::string& key, const std::string& button,
                                 const std::string& query, const std::string& caption,
                                 bool withBar);
    bool ShowWebPage(const std::string& pageKey, const std::string& path = {});

    // The highlight of a portal toolbar button: its image index, even for the
    // plain image and odd for the highlighted one.
    int ImageIndex(const std::string& button) const;
    QAction* ToolButton(const std::string& name) const;

    // A navigation item by its caption (nullptr when there is none). Items
    // whose window does not exist yet are disabled until an action is set.
    QToolButton* NavigationItem(const QString& caption) const;
    void SetNavigationAction(const QString& caption, std::function<void()> action);

    // File and view menu entries that act on the desktop's browser.
    void SetBrowserMenusEnabled(bool enabled);
    // The browser of the desktop's active tab, or nullptr.
    WebBrowser* ActiveBrowser() const;
    // The desktop, created (with the caption, when given) and shown when absent.
    TForm_Desktop* EnsureDesktop(const std::string& caption = {});

    QMdiArea* MdiArea() const;
    QFrame* RzSizePanel1() const;
    QToolBox* RzGroupBar1() const;
    QPushButton* BitBtn1() const;
    QWidget* Panel1() const { return panel1_; }
    QProgressBar* ProgressBar1() const { return progressBar1_; }
    QLabel* StatusPanel(int index) const;
    void SetStatusText(int panel, const QString& text);

    // The navigation panel: its width and the collapse button.
    void BitBtn1Click();
    void SetNavigationWidth(int width);
    int NavigationWidth() const;

    // The exit question; true when the program may end.
    bool FormCloseQuery();

    // Where the home page opens once the first show has passed the region
    // login. The desktop of browser tabs plugs in here.
    std::function<void()> OpenHomePage;

    // Screen width used by the first show (the real screen unless a test sets it).
    int ScreenWidthForLayout() const;

protected:
    void FirstShow() override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void MenuExitClick();
    void RzSizePanel1Resize();
    void RebuildWindowMenu();
    void BuildNavigationBar();
    void WireCommands();
    // F10 and Alt reach the menu bar, Tab the toolbar and the navigation.
    void WireKeyboard();
    void OpenMenu(QMenu* menu);
    // F6 and Shift+F6: focus to the next or previous pane (portal toolbar,
    // navigation, the open window).
    void MovePane(int step);
    void ShowNavigationPanel(bool open);
    bool ConfirmSwitch(bool withBar);
    void Highlight(const std::string& button, int delta);
    // Every toolbar button checked as its highlight stands.
    void ShowHighlights();
    void CloseNotice();
    void CloseAllChildren();
    void ShowLoginNotice(const std::string& text, bool markup);
    void LoginFollowUps();
    void ApplyNavigationByUnit();

    // Tests set the screen width and skip the first show through it.
    friend struct MainWindowTestAccess;

    std::unique_ptr<Ui::TForm_MainPWMT> ui;
    TLoginState login_;
    QLabel* panels_[10] = {};
    QWidget* panel1_ = nullptr;
    QProgressBar* progressBar1_ = nullptr;
    bool closing_ = false;
    int rememberedWidth_ = 183;
    int screenWidthOverride_ = 0;
    std::map<std::string, int> imageIndex_;
    std::map<QString, QToolButton*> navigationItems_;
};

extern QPointer<TForm_MainPWMT> Form_MainPWMT;

// The server page base: HttpSvr of Sys/Setting.ini up to "DelphiXmlChannel"
// (empty when the address has no such part).
std::string ServerPageBaseAddress();

// The first-show message when the certificate client cannot be found.
std::string CertificateClientMissingMessage();

}  // namespace pwmt
