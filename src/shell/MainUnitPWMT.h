#pragma once
// The main window: MDI frame, portal toolbar, navigation panel, status bar,
// and the login state every business window reads through Form_MainPWMT.
#include <QDateTime>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <string>

namespace Ui {
class TForm_MainPWMT;
}
class QLabel;
class QMdiArea;
class QPushButton;
class QFrame;
class QProgressBar;
class QToolBox;
class QWidget;

namespace pwmt {

class TForm_PWMTLogin;

class TForm_MainPWMT : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm_MainPWMT(QWidget* parent = nullptr);
    ~TForm_MainPWMT() override;

    // Login state.
    std::string UnitNo;
    std::string UnitName;
    std::string AreaName;
    std::string RegionCode;
    std::string CurrentUrl;
    std::string CurrentButton;
    std::string CaLoggedIn = "0";
    std::string ServerDateText;
    QDateTime ServerDateTime;
    bool HasInjuryInsurance = false;
    bool HasMaternityInsurance = false;
    bool OnlyGssy = false;
    double InjuryBaseMin = 0, InjuryBaseMax = 0;
    double MaternityBaseMin = 0, MaternityBaseMax = 0;
    bool HaveToSgssy = false;
    bool HaveToSgssyJs = false;
    bool HaveSelected = false;
    std::string LoginMsgCode;
    std::string LoginMsgText;
    std::string EdcDq;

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
    void SetScreenWidthForTesting(int width) { screenWidthOverride_ = width; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void MenuExitClick();
    void RzSizePanel1Resize();
    void RebuildWindowMenu();

    Ui::TForm_MainPWMT* ui;
    QLabel* panels_[10] = {};
    QWidget* panel1_ = nullptr;
    QProgressBar* progressBar1_ = nullptr;
    bool shown_ = false;
    bool closing_ = false;
    int rememberedWidth_ = 183;
    int screenWidthOverride_ = 0;
};

extern QPointer<TForm_MainPWMT> Form_MainPWMT;

// The first-show message when the certificate client cannot be found.
std::string CertificateClientMissingMessage();

}  // namespace pwmt
