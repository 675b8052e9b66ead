/*
 * The main window: it builds the status bar, the loading panel, the portal toolbar and the
 * navigation bar, wires menus, toolbar and keyboard, and on first show runs the region login and
 * opens the home page. Toolbar highlighting is kept as counters in imageIndex_, where an odd value
 * means checked, and ShowHighlights rebuilds the checks from them after each press. Navigation
 * items start disabled and become usable only once SetNavigationAction gives them an action.
 * Closing asks once, then closes all sub-windows, clears the global pointer and ends the
 * application.
 */
#include "shell/MainUnitPWMT.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolBox>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "foundation/IniFile.h"
#include "foundation/ProgramFolder.h"
#include "foundation/Prompter.h"
#include "foundation/TextUtil.h"
#include "foundation/ui/PlainText.h"
#include "platform/signing/Pkcs11Module.h"
#include "platform/signing/SigningControl.h"
#include "platform/web/WebBrowser.h"
#include "shell/AppControl.h"
#include "shell/HelpFile.h"
#include "shell/KeyPinDialog.h"
#include "shell/ProxyState.h"
#include "shell/Unit_About.h"
#include "shell/Unit_Desktop.h"
#include "shell/Unit_PWMTLogin.h"
#include "shell/Unit_SetDownloadDir.h"
#include "shell/WindowLook.h"
#include "ui_MainUnitPWMT.h"

namespace pwmt {

// QPointer, so it reads null once the window is destroyed; FormClose also clears it before ending
// the application.
QPointer<TForm_MainPWMT> Form_MainPWMT;

namespace {
struct PanelSpec {
    const char* text;
    int width;
    bool caption;
};
// Ten panels alternating caption and value; SetStatusText addresses them by index, so 1, 3, 5, 7
// and 9 hold the login status, unit number, unit name, login time and region.
const PanelSpec kPanels[10] = {
    {"提示：", 40, true},     {"系统处于未登录状态", 125, false},
    {"单位编号：", 70, true}, {"", 80, false},
    {"单位名称：", 70, true}, {"", 260, false},
    {"登录时间：", 70, true}, {"", 150, false},
    {"所属地区：", 70, true}, {"", 50, false},
};
const char kExitQuestion[] = "是否确定要退出程序？";

// A status panel: its layout width, or its text's when wider. A value panel
// gives way on a narrow screen (its text then shows in full as a tip)
// instead of pushing the window past the screen's edge.
class StatusPanelLabel : public QLabel {
public:
    StatusPanelLabel(const QString& text, int width, bool caption, QWidget* parent)
        : QLabel(text, parent), width_(width), caption_(caption) {}
    // Never narrower than the configured width, wider when the text needs it.
    QSize sizeHint() const override {
        const QSize text = QLabel::sizeHint();
        return {std::max(width_, text.width()), text.height()};
    }
    QSize minimumSizeHint() const override {
        const QSize text = QLabel::minimumSizeHint();
        // Captions keep their full width; a value panel may shrink to 24 pixels, or to its own
        // width if that is smaller, e.g. the 260-pixel unit-name panel can go down to 24.
        return {caption_ ? std::max(width_, text.width()) : std::min(width_, 24), text.height()};
    }

protected:
    void changeEvent(QEvent* e) override {
        QLabel::changeEvent(e);
        // A font change alters the text's size hint, so the layout is asked to recompute.
        if (!caption_ && e->type() == QEvent::FontChange) updateGeometry();
    }
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        // The tip appears only when the full text is wider than the current width, that is, when
        // the panel has been squeezed.
        if (!caption_) setToolTip(QLabel::sizeHint().width() > width() ? text() : QString());
    }

private:
    int width_;
    bool caption_;
};

// Portal toolbar buttons in their order; each image is followed by its
// highlighted form.
const char* const kToolButtons[] = {"ToolButton1",  "ToolButton2", "ToolButton3",  "ToolButton5",
                                    "ToolButton7",  "ToolButton9", "ToolButton11", "ToolButton13",
                                    "ToolButton15", "ToolButton17"};

// group is the object name of a page in RzGroupBar1; caption is also the button's text, its object
// name and its key in navigationItems_.
struct NavItem {
    const char* group;
    const char* caption;
};
// The navigation bar in display order.
const NavItem kNavigation[] = {
    {"RzGroup1", "增员"},
    {"RzGroup1", "减员"},
    {"RzGroup1", "首次参保增员"},
    {"RzGroup1", "在职人员修改"},
    {"RzGroup1", "退休人员修改"},
    {"RzGroup2", "上传增员信息"},
    {"RzGroup2", "上传减员信息"},
    {"RzGroup2", "上传首次参保个人信息"},
    {"RzGroup2", "上传在职人员修改信息"},
    {"RzGroup2", "上传退休人员修改信息"},
    {"RzGroup3", "退休人员查询"},
    {"RzGroup3", "在职人员查询"},
    {"RzGroup3", "养老缴费查询"},
    {"RzGroup3", "参保单位缴费工资统计"},
    {"RzGroup3", "单位信息查询"},
    {"RzGroup3", "盖章文件查询"},
    {"friendOther", "个人账户记账分解"},
    {"friendOther", "单位联系方式修改"},
    {"friendOther", "工伤生育申报"},
    {"friendOther", "返回社保桌面"},
    {"RzGroup4", "个人历年缴费信息打印"},
    {"RzGroup4", "养老保险缴费凭证打印"},
    {"RzGroup4", "养老保险缴费明细表"},
    {"RzGroup4", "工伤保险缴费明细表"},
    {"RzGroup4", "生育保险缴费明细表"},
    {"RzGroup4", "职工养老保险登记表"},
    {"RzGroup4", "在职人员花名册"},
    {"RzGroup4", "退休人员花名册"},
    {"RzGroup4", "个人权益单打印"},
};
}  // namespace

std::string CertificateClientMissingMessage() {
    return std::string(
               "您的操作系统中未安装岚江CA数字证书客户端软件，请到岚江CA网站下载并安装（网址：") +
           KeyIssuerWebAddress() + "）";
}

// The order matters: the ui and the status panels exist before BuildNavigationBar, WireKeyboard
// needs the navigationItems_ that BuildNavigationBar fills, and FormCreate runs last to collapse
// the navigation panel.
TForm_MainPWMT::TForm_MainPWMT(QWidget* parent)
    : WithFirstShow<QMainWindow>(parent), ui(std::make_unique<Ui::TForm_MainPWMT>()) {
    ui->setupUi(this);
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(9);
    setFont(f);
    setWindowIcon(ProgramIcon());
    MaximiseOnScreen(this);

    for (int i = 0; i < 10; ++i) {
        auto* label = new StatusPanelLabel(QString::fromUtf8(kPanels[i].text), kPanels[i].width,
                                           kPanels[i].caption, ui->StatusBar_Main);
        label->setObjectName(QString("StatusPanel%1").arg(i));
        // The unit's number and name come from the server; the region and
        // login time from files: shown as they are, tip included.
        ShowPlainText(label);
        ShowToolTipsAsPlainText(label);
        if (kPanels[i].caption) label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ui->StatusBar_Main->addWidget(label);
        panels_[i] = label;
    }

    // The loading indicator over the central area, hidden until a page loads; resizeEvent keeps it
    // at the foot of the area.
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
    // The QPointer guards against the window having been destroyed during close(); when the exit
    // is declined, the highlights are rebuilt so the exit button does not stay checked.
    connect(ui->ToolButton17, &QAction::triggered, this, [this] {
        const QPointer<TForm_MainPWMT> self(this);
        close();
        if (self) ShowHighlights();  // the exit declined
    });
    connect(ui->N_Exit, &QAction::triggered, this, &TForm_MainPWMT::MenuExitClick);
    connect(ui->N_FILE, &QMenu::aboutToShow, this, &TForm_MainPWMT::RebuildWindowMenu);

    // The signing control asks for the PIN through AskKeyPin.
    SBQoRNEnAndSign1 = CreatePkcs11SigningControl(&AskKeyPin);
    BuildNavigationBar();
    WireCommands();
    WireKeyboard();
    // Called by FormShow once the region login has been confirmed.
    OpenHomePage = [this] { SwitchBusiness("HttpShouye", "ToolButton15", "首页", false); };

    FormCreate();
}

TForm_MainPWMT::~TForm_MainPWMT() = default;

void TForm_MainPWMT::WireCommands() {
    // Each button gets an even counter (0, 2, 4 … 18 for the ten buttons); Highlight adds to it
    // and an odd value means checked, e.g. 4 + 1 = 5 checks ToolButton3.
    int image = 0;
    for (const char* name : kToolButtons) {
        imageIndex_[name] = image;
        image += 2;
        // Checkable so the action can show a highlight; ShowHighlights resets it after each press.
        if (QAction* a = ToolButton(name)) a->setCheckable(true);
    }
    struct Portal {
        QAction* action;
        const char* key;
        const char* button;
        const char* caption;
    };
    const Portal portals[] = {
        {ui->ToolButton2, "HttpGSSY", "ToolButton2", "工伤生育申报"},
        {ui->ToolButton3, "HttpGongshang", "ToolButton3", "工商服务"},
        {ui->ToolButton5, "HttpGuosui", "ToolButton5", "国税服务"},
        {ui->ToolButton7, "HttpDisui", "ToolButton7", "地税服务"},
        {ui->ToolButton9, "HttpZhifu", "ToolButton9", "网上支付"},
        {ui->ToolButton11, "HttpZhengshu", "ToolButton11", "证书服务"},
        {ui->ToolButton13, "HttpYouju", "ToolButton13", "企业电子邮局"},
        {ui->ToolButton15, "HttpShouye", "ToolButton15", "首页"},
        {ui->N_Home, "HttpShouye", "ToolButton15", "首页"},
    };
    // After each switch the checks are rebuilt from the counters, undoing the check Qt set on the
    // pressed button unless the switch highlighted it.
    for (const Portal& p : portals)
        connect(p.action, &QAction::triggered, this, [this, p] {
            SwitchBusiness(p.key, p.button, p.caption, false);
            ShowHighlights();
        });
    // Handled on its own because the pension service first needs the key login.
    connect(ui->ToolButton1, &QAction::triggered, this, [this] {
        ToolButton1Click();
        ShowHighlights();
    });

    // Browser commands on the active tab of the desktop.
    auto onBrowser = [this](QAction* action, void (WebBrowser::*command)()) {
        connect(action, &QAction::triggered, this, [this, command] {
            if (WebBrowser* b = ActiveBrowser()) (b->*command)();
        });
    };
    // The browser prints no header or footer of its own, so the page setup
    // needs no settings cleared first.
    onBrowser(ui->N_SaveAs, &WebBrowser::SaveAs);
    onBrowser(ui->N_PageSetup, &WebBrowser::PageSetup);
    onBrowser(ui->N_Print, &WebBrowser::Print);
    onBrowser(ui->N_PrintPreview, &WebBrowser::PrintPreview);
    onBrowser(ui->N_Stop, &WebBrowser::Stop);
    onBrowser(ui->N_Refresh, &WebBrowser::Refresh);
    // The system's Internet options panel has no counterpart here: the proxy
    // is chosen at the region login.
    ui->N_InternetOptions->setEnabled(false);
    connect(ui->N_DownloadSetting, &QAction::triggered, this, [] { ShowSetDownloadDir(); });
    connect(ui->N_About, &QAction::triggered, this, [] { ShowAbout(); });
    connect(ui->N_Help, &QAction::triggered, this, [] { OpenHelpFile(); });
}

namespace {
// Alt pressed and released alone opens the menu bar, as on every desktop; Alt
// with another key, or a click meanwhile, leaves it to that key or click.
class AltOpensMenuBar final : public QObject {
public:
    // Parented to the window so it is deleted with it; installed on the application, so it sees
    // key events for every widget.
    AltOpensMenuBar(QWidget* window, std::function<void()> open)
        : QObject(window), window_(window), open_(std::move(open)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::ShortcutOverride:
            case QEvent::KeyPress: {
                const auto* key = static_cast<QKeyEvent*>(event);
                // Alt counts as alone when no modifier other than Alt is held, so Ctrl+Alt
                // disarms.
                const bool altAlone = key->key() == Qt::Key_Alt &&
                                      (key->modifiers() & ~Qt::AltModifier) == Qt::NoModifier;
                // Any other key, also when seen as ShortcutOverride, disarms; only a fresh,
                // non-repeated Alt press arms, so holding Alt after another key does not re-arm
                // it.
                if (!altAlone)
                    armed_ = false;
                else if (!key->isAutoRepeat() && event->type() == QEvent::KeyPress)
                    armed_ = true;
                break;
            }
            case QEvent::KeyRelease: {
                const auto* key = static_cast<QKeyEvent*>(event);
                if (key->key() != Qt::Key_Alt || !armed_) break;
                armed_ = false;
                // Opens only while the main window is active and no popup or modal box is up, so
                // Alt inside a dialog does nothing here.
                if (QApplication::activeWindow() == window_ && !QApplication::activePopupWidget() &&
                    !QApplication::activeModalWidget())
                    open_();
                break;
            }
            case QEvent::MouseButtonPress:
            case QEvent::WindowDeactivate: armed_ = false; break;
            default: break;
        }
        // Never consumes the event, so Alt and all other keys still reach their usual targets.
        return false;
    }

private:
    QWidget* window_;
    std::function<void()> open_;
    bool armed_ = false;
};
}  // namespace

void TForm_MainPWMT::OpenMenu(QMenu* menu) {
    // Ignored while another window is active, e.g. a modal box.
    if (!menu || !isActiveWindow()) return;
    ui->MainMenu2->setActiveAction(menu->menuAction());
}

void TForm_MainPWMT::WireKeyboard() {
    // F10 opens the menu bar; Alt and a letter one menu (the captions stay as
    // they are: the letters are shortcuts, not marks in the text).
    connect(new QShortcut(QKeySequence(Qt::Key_F10), this), &QShortcut::activated, this,
            [this] { OpenMenu(ui->N_FILE); });
    const std::pair<QMenu*, QKeyCombination> menus[] = {
        {ui->N_FILE, Qt::ALT | Qt::Key_F},
        {ui->N_VIEW, Qt::ALT | Qt::Key_V},
        {ui->N_SET, Qt::ALT | Qt::Key_S},
        {ui->N_HELP, Qt::ALT | Qt::Key_H},
    };
    for (const auto& [menu, keys] : menus)
        connect(new QShortcut(QKeySequence(keys), this), &QShortcut::activated, this,
                [this, menu = menu] { OpenMenu(menu); });
    // Alt alone opens the first menu too (some styles only highlight the bar,
    // which a clerk takes for nothing happening).
    qApp->installEventFilter(new AltOpensMenuBar(this, [this] { OpenMenu(ui->N_FILE); }));

    // The portal toolbar, the group captions and the navigation items are
    // reached with Tab and pressed with Space or Enter.
    for (QAction* a : ui->ToolBar5->actions())
        if (auto* button = qobject_cast<QToolButton*>(ui->ToolBar5->widgetForAction(a)))
            button->setFocusPolicy(Qt::TabFocus);
    for (QAbstractButton* tab :
         ui->RzGroupBar1->findChildren<QAbstractButton*>("qt_toolbox_toolboxbutton"))
        tab->setFocusPolicy(Qt::TabFocus);
    // StrongFocus, unlike the TabFocus of the toolbar and the captions, also lets a click give an
    // item focus.
    for (const auto& [caption, item] : navigationItems_) item->setFocusPolicy(Qt::StrongFocus);

    // Tab stays inside an open window (a sub-window is a focus scope): F6 and
    // Shift+F6 move between the panes, as on other desktops.
    connect(new QShortcut(QKeySequence(Qt::Key_F6), this), &QShortcut::activated, this,
            [this] { MovePane(1); });
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), this), &QShortcut::activated, this,
            [this] { MovePane(-1); });
}

// Collects up to three panes in order (toolbar, navigation bar, top visible sub-window), each with
// a focus target, finds the pane holding the current focus and moves step panes on, wrapping
// around. With the focus outside all panes, F6 goes to the first and Shift+F6 to the last.
void TForm_MainPWMT::MovePane(int step) {
    struct Pane {
        QWidget* area;    // what the pane holds
        QWidget* target;  // where focus goes in it
    };
    std::vector<Pane> panes;
    auto usable = [](QWidget* w) {
        return w && w->isVisibleTo(w->window()) && w->isEnabled() &&
               (w->focusPolicy() & Qt::TabFocus);
    };
    // Only the first usable toolbar button becomes the toolbar's target.
    for (QAction* a : ui->ToolBar5->actions())
        if (QWidget* w = ui->ToolBar5->widgetForAction(a); usable(w)) {
            panes.push_back({ui->ToolBar5, w});
            break;
        }
    if (ui->RzGroupBar1->isVisibleTo(this)) {
        QWidget* target = nullptr;
        // Prefers the first usable item on the open page, then the first usable page caption; with
        // neither, the navigation bar is no pane.
        if (QWidget* page = ui->RzGroupBar1->currentWidget())
            for (auto* item : page->findChildren<QToolButton*>())
                if (usable(item)) {
                    target = item;
                    break;
                }
        if (!target)
            for (auto* tab :
                 ui->RzGroupBar1->findChildren<QAbstractButton*>("qt_toolbox_toolboxbutton"))
                if (usable(tab)) {
                    target = tab;
                    break;
                }
        if (target) panes.push_back({ui->RzGroupBar1, target});
    }
    // The window on top, which is not always the active one: a window opened
    // from the navigation is shown while the focus stays there.
    QMdiSubWindow* sub = nullptr;
    const QList<QMdiSubWindow*> stack = ui->MdiArea->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stack.crbegin(); it != stack.crend() && !sub; ++it)
        if ((*it)->isVisible()) sub = *it;
    if (sub) {
        QWidget* inner = sub->widget();
        // The widget that last had focus in the window, so returning to a window resumes where the
        // user left it.
        QWidget* target = inner ? inner->focusWidget() : nullptr;
        if (!target && inner) {
            // The window's first stop: its own focus chain from the top.
            for (QWidget* w = inner->nextInFocusChain(); w && w != inner; w = w->nextInFocusChain())
                if (inner->isAncestorOf(w) && usable(w)) {
                    target = w;
                    break;
                }
        }
        // Without any usable child the window's own widget takes the focus.
        panes.push_back({ui->MdiArea, target ? target : inner});
    }
    if (panes.empty()) return;
    const int n = static_cast<int>(panes.size());
    QWidget* focus = QApplication::focusWidget();
    int at = -1;
    for (int i = 0; i < n; ++i)
        if (focus && (focus == panes[i].area || panes[i].area->isAncestorOf(focus))) at = i;
    // The double modulo keeps the index non-negative: with 3 panes and focus in pane 0, step -1
    // gives ((0 - 1) % 3 + 3) % 3 = 2.
    const int next = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
    // Activating the sub-window first lets the focus land inside it.
    if (panes[next].area == ui->MdiArea && sub) ui->MdiArea->setActiveSubWindow(sub);
    if (panes[next].target) panes[next].target->setFocus(Qt::ShortcutFocusReason);
}

// Creates one button per kNavigation entry in its group page, skipping entries whose page is
// missing. The buttons start disabled and are enabled only by SetNavigationAction, here for five
// of them. ApplyNavigationByUnit then runs with no unit number yet, so the four unit-specific
// items start hidden.
void TForm_MainPWMT::BuildNavigationBar() {
    for (const NavItem& item : kNavigation) {
        auto* group = ui->RzGroupBar1->findChild<QWidget*>(item.group);
        if (!group) continue;
        auto* button = new QToolButton(group);
        button->setText(QString::fromUtf8(item.caption));
        button->setObjectName(QString::fromUtf8(item.caption));
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setEnabled(false);  // until its window exists
        if (std::string(item.group) == "RzGroup4")
            button->setStyleSheet("color: red; font-weight: bold;");
        group->layout()->addWidget(button);
        // Keyed by caption, so a repeated caption would leave only the later button reachable.
        navigationItems_[button->text()] = button;
    }
    // A stretch after the buttons keeps them at the top of each page.
    for (const char* group : {"RzGroup1", "RzGroup2", "RzGroup3", "friendOther", "RzGroup4"})
        if (auto* w = ui->RzGroupBar1->findChild<QWidget*>(group))
            static_cast<QBoxLayout*>(w->layout())->addStretch();
    // The electronic certificates group has a bold red caption.
    const auto tabs = ui->RzGroupBar1->findChildren<QAbstractButton*>("qt_toolbox_toolboxbutton");
    // Styled only when exactly five page captions exist.
    if (tabs.size() == 5) tabs.at(4)->setStyleSheet("color: red; font-weight: bold;");

    SetNavigationAction("单位信息查询", [this] { ShowWebPage("HttpDwxx"); });
    SetNavigationAction("盖章文件查询", [this] {
        // UnitNo is read when the item is clicked, so the page opens for the unit logged in at
        // that moment.
        ShowWebPage("sealFile", "edcList.jsp?unit_no=" + login_.UnitNo);
    });
    SetNavigationAction("单位联系方式修改", [this] {
        ShowWebPage("sealFile", "LogonQyxxUpdate.jsp?unit_no=" + login_.UnitNo);
    });
    SetNavigationAction("工伤生育申报", [this] {
        SwitchBusiness("HttpGSSY", "ToolButton2", "工伤生育申报", false);
    });
    SetNavigationAction("返回社保桌面", [this] { ShowWebPage("InfoURL"); });
    ApplyNavigationByUnit();
}

QToolButton* TForm_MainPWMT::NavigationItem(const QString& caption) const {
    auto it = navigationItems_.find(caption);
    return it == navigationItems_.end() ? nullptr : it->second;
}

void TForm_MainPWMT::SetNavigationAction(const QString& caption, std::function<void()> action) {
    QToolButton* item = NavigationItem(caption);
    if (!item) return;
    // Removes the item's earlier click connection to this window, so a repeated call replaces the
    // action instead of adding one; an empty action leaves the item disabled.
    item->disconnect(this);
    item->setEnabled(static_cast<bool>(action));
    if (action)
        connect(item, &QToolButton::clicked, this, [action = std::move(action)] { action(); });
}

QAction* TForm_MainPWMT::ToolButton(const std::string& name) const {
    // Looks up the action by object name after trimming; null for an unknown name.
    return findChild<QAction*>(QString::fromStdString(Trim(name)));
}

int TForm_MainPWMT::ImageIndex(const std::string& button) const {
    auto it = imageIndex_.find(Trim(button));
    // -1 for a name not in kToolButtons.
    return it == imageIndex_.end() ? -1 : it->second;
}

void TForm_MainPWMT::Highlight(const std::string& button, int delta) {
    auto it = imageIndex_.find(Trim(button));
    if (it == imageIndex_.end()) return;
    // The counter's parity decides the check: e.g. +1 on 4 gives 5 and checks, then -1 gives 4 and
    // unchecks.
    it->second += delta;
    if (QAction* a = ToolButton(button)) a->setChecked(it->second % 2 != 0);
}

void TForm_MainPWMT::ShowHighlights() {
    // A pressed button checks itself; only the highlighted business stays
    // checked (not the outside portal that opened a browser, nor a switch
    // the user declined).
    for (const auto& [name, image] : imageIndex_)
        if (QAction* a = ToolButton(name)) a->setChecked(image % 2 != 0);
}

void TForm_MainPWMT::SetBrowserMenusEnabled(bool enabled) {
    for (QAction* a : {ui->N_SaveAs, ui->N_PageSetup, ui->N_Print, ui->N_PrintPreview, ui->N_Stop,
                       ui->N_Refresh})
        a->setEnabled(enabled);
}

void TForm_MainPWMT::ToolButton1Click() {
    // The key login is skipped once CaLoggedIn is "1"; otherwise the business opens only if the
    // login succeeds.
    if (login_.CaLoggedIn == "1" || LoginByCaKey())
        SwitchBusiness("HttpSheBao", "ToolButton1", "养老服务", true);
}

QMdiArea* TForm_MainPWMT::MdiArea() const { return ui->MdiArea; }
QFrame* TForm_MainPWMT::RzSizePanel1() const { return ui->RzSizePanel1; }
QToolBox* TForm_MainPWMT::RzGroupBar1() const { return ui->RzGroupBar1; }
QPushButton* TForm_MainPWMT::BitBtn1() const { return ui->BitBtn1; }
QLabel* TForm_MainPWMT::StatusPanel(int index) const {
    // Null outside 0–9, so SetStatusText ignores a bad index.
    return (index >= 0 && index < 10) ? panels_[index] : nullptr;
}

void TForm_MainPWMT::SetStatusText(int panel, const QString& text) {
    if (QLabel* l = StatusPanel(panel)) l->setText(text);
}

void TForm_MainPWMT::FormCreate() {
    // Starts with the navigation panel hidden and its toggle hidden, and with CaLoggedIn "0" so
    // the first pension press asks for the key.
    SetNavigationWidth(0);
    ui->BitBtn1->hide();
    login_.CaLoggedIn = "0";
    // The user's date formats are the program's own business here: every
    // date is shown and read as yyyy-MM-dd without touching the desktop's locale.
}

int TForm_MainPWMT::ScreenWidthForLayout() const {
    // A positive override wins; otherwise the window's screen, then the primary screen, then 1024
    // when there is no screen.
    if (screenWidthOverride_ > 0) return screenWidthOverride_;
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 1024;
}

void TForm_MainPWMT::SetNavigationWidth(int width) {
    ui->RzSizePanel1->setFixedWidth(width);
    // Width 0 hides the panel entirely; 8 leaves a thin strip beside the toggle.
    ui->RzSizePanel1->setVisible(width > 0);
    RzSizePanel1Resize();
}

int TForm_MainPWMT::NavigationWidth() const { return ui->RzSizePanel1->width(); }

void TForm_MainPWMT::RzSizePanel1Resize() {
    const int width = ui->RzSizePanel1->maximumWidth();
    // Only widths above 8 are remembered, so collapsing to 8 keeps the last open width for
    // restoring.
    if (width > 8) rememberedWidth_ = width;
}

void TForm_MainPWMT::BitBtn1Click() {
    if (ui->BitBtn1->text() == "<") {
        SetNavigationWidth(8);
        ui->BitBtn1->setText(">");
    } else {
        // Restores the remembered width, or 183 when the remembered value is under 9.
        SetNavigationWidth(rememberedWidth_ < 9 ? 183 : rememberedWidth_);
        ui->BitBtn1->setText("<");
    }
    ui->RzSizePanel1->setFocus();
}

void TForm_MainPWMT::FirstShow() {
    // After the window is on screen, from the event loop.
    QTimer::singleShot(0, this, &TForm_MainPWMT::FormShow);
}

void TForm_MainPWMT::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    // At the foot of the window area: at its top it would hide the desktop's
    // tab strip.
    panel1_->move(ui->CentralPanel->width() / 2 - 130,
                  std::max(0, ui->CentralPanel->height() - panel1_->height() - 2));
}

// Runs once after the first show: it reads the region name from sys/update.ini into panel 9,
// collapses the navigation on screens narrower than 1024, then stops the program without a
// loadable PKCS#11 module, runs the region login box, stores its proxy settings and opens the home
// page.
void TForm_MainPWMT::FormShow() {
    login_.ServerDateTime = QDateTime::currentDateTime();
    try {
        // A missing or unreadable ini leaves the area name empty.
        login_.AreaName = IniFile(ProgramPath("sys/update.ini")).ReadString("Download", "Area", "");
    } catch (const std::exception&) {
        login_.AreaName.clear();
    }
    SetStatusText(9, QString::fromStdString(login_.AreaName));
    if (ScreenWidthForLayout() < 1024) {
        SetNavigationWidth(8);
        ui->BitBtn1->setText(">");
    }

    bool ended = false;
    try {
        if (!CanLoadPkcs11Module(ConfiguredPkcs11ModulePath())) {
            CurrentPrompter().Message(PromptIcon::Information, "系统提示",
                                      CertificateClientMissingMessage());
            TerminateApplication();
            // TerminateApplication returns to this code, so the flag skips the remaining steps.
            ended = true;
        }
        if (!ended) {
            if (!Form_PWMTLogin) Form_PWMTLogin = new TForm_PWMTLogin(this);
            // Any result of the region login box other than mrYes ends the program.
            if (Form_PWMTLogin->exec() != mrYes) {
                TerminateApplication();
                ended = true;
            }
        }
        if (!ended) {
            ProxyState proxy;
            // The proxy fields are trimmed; ProxyOn is stored as the text "1" or "0".
            proxy.ProxyHostName = Trim(Form_PWMTLogin->edtIp()->text().toStdString());
            proxy.ProxyPortText = Trim(Form_PWMTLogin->edtPort()->text().toStdString());
            proxy.ProxyUserName = Trim(Form_PWMTLogin->edtUser()->text().toStdString());
            proxy.ProxyUserPassword = Trim(Form_PWMTLogin->edtPassword()->text().toStdString());
            proxy.ProxyOn = Form_PWMTLogin->CheckBox1()->isChecked() ? "1" : "0";
            SetProxyState(proxy);
            if (OpenHomePage) OpenHomePage();
        }
    } catch (const std::exception&) {
        // Any std::exception during these steps is reported in general terms, and close() then
        // asks the exit question like any other close.
        CurrentPrompter().Message(PromptIcon::Information, "系统提示", "登陆失败！");
        close();
    }
    // Browser print header/footer and the run-as-administrator mark are
    // Windows settings with nothing to match here.
    if (Form_PWMTLogin) Form_PWMTLogin->hide();
}

bool TForm_MainPWMT::FormCloseQuery() {
    return CurrentPrompter().Question("系统提示", kExitQuestion);
}

void TForm_MainPWMT::closeEvent(QCloseEvent* e) {
    // Once an exit is confirmed, later close requests pass without asking again.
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
    // The window is deleted once this close completes; the global pointer is cleared before
    // TerminateApplication.
    setAttribute(Qt::WA_DeleteOnClose);
    Form_MainPWMT = nullptr;
    TerminateApplication();
}

void TForm_MainPWMT::MenuExitClick() {
    // Asks the same question as closing the window, then ends the application without going
    // through close().
    if (CurrentPrompter().Question("系统提示", kExitQuestion)) TerminateApplication();
}

// Rebuilt each time the N_FILE menu opens: the entries tagged windowEntry by the last build are
// removed, then a separator and one numbered, checkable entry per sub-window are added, with the
// active one checked. E.g. two windows give "&1 title" and "&2 title", where the ampersand makes
// the digit the entry's mnemonic.
void TForm_MainPWMT::RebuildWindowMenu() {
    QMenu* menu = ui->N_FILE;
    for (QAction* a : menu->actions())
        if (a->property("windowEntry").toBool()) {
            menu->removeAction(a);
            // Deleted later, not at once, as this runs from the menu's own aboutToShow signal.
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
        connect(a, &QAction::triggered, ui->MdiArea,
                [area = ui->MdiArea, w] { area->setActiveSubWindow(w); });
    }
}

}  // namespace pwmt
