/*
 * Hosts portal pages as browser tabs inside an MDI child. WebBrowser1Navigate opens an address
 * tab, and WebBrowser2Navigate opens an about:blank placeholder so the control is never left
 * without a tab. Each address tab's browser is wired to the desktop's handlers.
 * BrowserBeforeNavigate catches addresses with steering words from trusted sources, cancels them
 * and queues business switches on the main window. Tab captions are cut to a width counted in
 * code-page bytes, the control's tooltip follows the active or hovered tab, and LastUrl stops
 * FormShow from reopening the same address.
 */
#include "shell/Unit_Desktop.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariant>

#include "foundation/IniFile.h"
#include "foundation/ProgramFolder.h"
#include "foundation/Prompter.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitLog.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/PlainText.h"
#include "platform/web/WebBrowser.h"
#include "shell/MainUnitPWMT.h"
#include "ui_Unit_Desktop.h"

namespace pwmt {

// Cleared by the destructor and by FormClose when it points here; being a QPointer, it also reads
// null once the widget is gone.
QPointer<TForm_Desktop> Form_Desktop;

namespace {

// Put into status panel 1 of the main window whenever a navigation is steered.
const char kLoggedInStatus[] = "系统现在处于登录状态  ";
// Page property holding the browser's location, refreshed on each title change.
const char kHelpKeyword[] = "HelpKeyword";
// Browser property: the address whose standing a browser without a location of its own steers
// with.
const char kOrigin[] = "SteeringOrigin";
// Set on a tab once its browser has shown a page (reported a title).
const char kShowsPage[] = "ShowsPage";
// The tab that was active when a tab was added, to go back to.
const char kOpener[] = "OpenerPage";

// Width of a character in the agency's code page: 2 above 0x80, else 1.
int CharWidth(char32_t c) { return c > 0x80 ? 2 : 1; }

// A failure of a switch run from the event loop is shown as the application
// shows any failure no window caught.
template <class F>
void Guarded(F&& fn) {
    // Only std::exception is caught; its text, built with the class and method names, becomes an
    // error box titled 捷申宝.
    try {
        fn();
    } catch (const std::exception& e) {
        CurrentPrompter().Message(PromptIcon::Error, "捷申宝",
                                  ClerkMessageLogged(e, "TForm_Desktop", "Switch"));
    }
}

}  // namespace

// Built once on first call. BrowserBeforeNavigate tests the words in this order and acts on every
// match, so an address holding two words queues two switches. Only the GSSY entry passes the
// address's query along.
const std::vector<SteeringWord>& SteeringWords() {
    static const std::vector<SteeringWord> words = {
        {"ModalName=Gongshang", "HttpGongshang", "ToolButton3", "工商服务", false},
        {"ModalName=Guosui", "HttpGuosui", "ToolButton5", "国税服务", false},
        {"ModalName=Disui", "HttpDisui", "ToolButton7", "地税服务", false},
        {"ModalName=Zhifu", "HttpZhifu", "ToolButton9", "网上支付", false},
        {"ModalName=Zhengshu", "HttpZhengshu", "ToolButton11", "证书服务", false},
        {"ModalName=Youju", "HttpYouju", "ToolButton13", "企业电子邮局", false},
        {"ModalName=GSSY", "HttpGSSY", "ToolButton2", "工伤生育申报", true},
    };
    return words;
}

// A source without a host (empty, about:blank, relative) is refused before any file is read.
// BASIC/HttpSvr of Sys/Setting.ini gives the agency host. Otherwise the portal hosts come from the
// Download section of sys/update.ini. Any exception while reading counts as untrusted.
bool IsTrustedSteeringSource(const QString& pageUrl) {
    if (QUrl(pageUrl).host().isEmpty()) return false;
    try {
        const std::string agency =
            IniFile(ProgramPath("Sys/Setting.ini")).ReadString("BASIC", "HttpSvr", "");
        if (IsTrustedSteeringHost(pageUrl, {agency})) return true;
        std::vector<std::string> portals;
        IniFile update(ProgramPath("sys/update.ini"));
        for (const std::string& key : update.ReadSection("Download")) {
            const std::string upper = UpperAscii(key);
            // The rfind at 0 is a prefix test. "HttpGuosui" gives "HTTPGUOSUI" and is taken;
            // "HttpSvr" is skipped; "InfoUrl" is taken; "Version" is ignored.
            if ((upper.rfind("HTTP", 0) == 0 && upper != "HTTPSVR") || upper == "INFOURL")
                portals.push_back(update.ReadString("Download", key, ""));
        }
        return IsTrustedSteeringHost(pageUrl, portals);
    } catch (const std::exception&) {
        return false;
    }
}

// Characters are kept while the width stays within 10, and "..." marks a cut. Twelve ASCII letters
// give the first ten plus "...". Five wide characters (width 10) are kept whole with no mark, and
// a sixth gives five plus "...".
QString TForm_Desktop::AddressCaption(const QString& url) {
    QString caption;
    int bytes = 0;
    for (char32_t c : url.toUcs4()) {
        if (bytes + CharWidth(c) > 10) return caption + "...";
        bytes += CharWidth(c);
        caption += QString::fromUcs4(&c, 1);
    }
    return caption;
}

// Unlike AddressCaption, the character that reaches width 20 is kept before "..." is added.
// Nineteen ASCII letters followed by a wide character give width 21 plus "...".
QString TForm_Desktop::TitleCaption(const QString& title) {
    QString caption;
    int count = 0;
    for (char32_t c : title.toUcs4()) {
        caption += QString::fromUcs4(&c, 1);
        count += CharWidth(c);
        if (count >= 20) {
            caption += "...";
            break;
        }
    }
    // The width is recounted over the caption, "..." included (3). Every unit short of 20 adds two
    // spaces: "abc" (3) gets 17 pairs, 34 spaces.
    int bytes = 0;
    for (char32_t c : caption.toUcs4()) bytes += CharWidth(c);
    for (int i = bytes; i < 20; ++i) caption += "  ";
    return caption;
}

// Mouse tracking lets the filter receive MouseMove with no button held, so the hint follows the
// hovered tab.
TForm_Desktop::TForm_Desktop(QWidget* parent) : QWidget(parent), ui(new Ui::TForm_Desktop) {
    ui->setupUi(this);
    ui->PageControl1->tabBar()->setMouseTracking(true);
    ui->PageControl1->tabBar()->installEventFilter(this);
    // The hints hold the pages' titles and addresses.
    ShowToolTipsAsPlainText(ui->PageControl1);
    connect(ui->PageControl1, &QTabWidget::tabCloseRequested, this,
            &TForm_Desktop::CloseTabByButton);
    connect(ui->PageControl1, &QTabWidget::tabBarDoubleClicked, this,
            &TForm_Desktop::TabDoubleClick);
    // Index -1 comes when the last tab is removed; the hint is left unchanged then.
    connect(ui->PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index >= 0) SetPageHint(TabHint(index));
    });
    FormCreate();
}

TForm_Desktop::~TForm_Desktop() {
    if (Form_Desktop == this) Form_Desktop = nullptr;
    delete ui;
}

QTabWidget* TForm_Desktop::PageControl1() const { return ui->PageControl1; }
QString TForm_Desktop::PageHint() const { return ui->PageControl1->toolTip(); }
// "TS<n>" for address tabs and "Blank<n>" for placeholders; empty for an index out of range.
QString TForm_Desktop::TabName(int index) const {
    QWidget* page = ui->PageControl1->widget(index);
    return page ? page->objectName() : QString();
}
QString TForm_Desktop::TabHint(int index) const { return ui->PageControl1->tabToolTip(index); }
// The first WebBrowser found under the page, or null for a bad index.
WebBrowser* TForm_Desktop::TabBrowser(int index) const {
    QWidget* page = ui->PageControl1->widget(index);
    return page ? page->findChild<WebBrowser*>() : nullptr;
}
WebBrowser* TForm_Desktop::ActiveBrowser() const {
    return TabBrowser(ui->PageControl1->currentIndex());
}

void TForm_Desktop::SetPageHint(const QString& hint) { ui->PageControl1->setToolTip(hint); }

void TForm_Desktop::FormCreate() {
    // The floating-point control word and OLE set-up of the original have no
    // counterpart here; script-error windows do not exist in QtWebEngine.
    LastUrl.clear();
    // Browser menus stay enabled while a desktop exists; FormClose disables them again.
    if (Form_MainPWMT) Form_MainPWMT->SetBrowserMenusEnabled(true);
    // Only the activation of the subwindow that holds this widget runs FormActivate.
    if (Form_MainPWMT)
        connect(Form_MainPWMT->MdiArea(), &QMdiArea::subWindowActivated, this,
                [this](QMdiSubWindow* w) {
                    if (w && w->widget() == this) FormActivate();
                });
}

// Only the desktop's first appearance opens the current address: the MDI
// area shows the widget again when windows are stacked, maximised or closed
// over it, and a page must not be fetched again for that.
void TForm_Desktop::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (e->spontaneous() || shown_) return;
    shown_ = true;
    FormShow();
}

void TForm_Desktop::FormShow() {
    if (!Form_MainPWMT) return;
    // The comparison is trimmed, so an address that differs only in surrounding spaces is not
    // reopened. LastUrl keeps the trimmed form, and the untrimmed one is navigated.
    const std::string current = Trim(Form_MainPWMT->CurrentUrl);
    if (Trim(LastUrl) == current) return;
    LastUrl = current;
    WebBrowser1Navigate(QString::fromStdString(Form_MainPWMT->CurrentUrl));
}

// Keeps the desktop maximised on every activation. With the title 社保服务, the navigation area is set
// to 183 and BitBtn1 is shown.
void TForm_Desktop::FormActivate() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        if (!sub->isMaximized()) sub->showMaximized();
    }
    if (windowTitle() == "社保服务" && Form_MainPWMT) {
        Form_MainPWMT->SetNavigationWidth(183);
        Form_MainPWMT->BitBtn1()->show();
    }
}

void TForm_Desktop::closeEvent(QCloseEvent* e) {
    FormClose();
    e->accept();
}

// The global is cleared before the delete attributes are set, so nothing reaches this desktop
// through it while the subwindow and the widget are freed after the accepted close.
void TForm_Desktop::FormClose() {
    HidePageLoading();
    if (Form_Desktop == this) Form_Desktop = nullptr;
    if (Form_MainPWMT) Form_MainPWMT->SetBrowserMenusEnabled(false);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_DeleteOnClose);
}

void TForm_Desktop::HidePageLoading() {
    if (Form_MainPWMT) Form_MainPWMT->Panel1()->hide();
}

// The page gets a zero-margin vertical layout, filled later by AddBrowser or WebBrowser2Navigate.
QWidget* TForm_Desktop::AddTab(const QString& caption, const QString& hint, const QString& name) {
    auto* page = new QWidget(ui->PageControl1);
    page->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // Held as a QPointer, so a tab freed since then reads as null in DropDownloadTab.
    page->setProperty(kOpener,
                      QVariant::fromValue(QPointer<QWidget>(ui->PageControl1->currentWidget())));
    const int index = ui->PageControl1->addTab(page, caption);
    ui->PageControl1->setTabToolTip(index, hint);
    ui->PageControl1->setCurrentIndex(index);
    return page;
}

// The browser takes the page's name, so "TS<n>" identifies both.
WebBrowser* TForm_Desktop::AddBrowser(QWidget* page, const QString& origin) {
    WebBrowser* browser = CreateWebBrowser(page);
    browser->setObjectName(page->objectName());
    browser->setToolTip(QString());
    browser->setProperty(kOrigin, origin);
    page->layout()->addWidget(browser);
    // Direct connections run the handler before the browser reads cancel or target back; a queued
    // call would write them too late.
    connect(
        browser, &WebBrowser::BeforeNavigate, this,
        [this, browser](const QString& url, bool fromProgram, bool* cancel) {
            BrowserBeforeNavigate(browser, url, fromProgram, cancel);
        },
        Qt::DirectConnection);
    connect(
        browser, &WebBrowser::NewWindow, this,
        [this, browser](WebBrowser** target) { BrowserNewWindow(browser, target); },
        Qt::DirectConnection);
    connect(browser, &WebBrowser::TitleChange, this,
            [this, browser](const QString& title) { BrowserTitleChange(browser, title); });
    connect(browser, &WebBrowser::DocumentComplete, this, [this] { HidePageLoading(); });
    connect(browser, &WebBrowser::DownloadComplete, this, [this, browser] {
        HidePageLoading();
        DropDownloadTab(browser);
    });
    // The context is the page, so this second TitleChange connection ends when the page is freed.
    connect(browser, &WebBrowser::TitleChange, page,
            [page] { page->setProperty(kShowsPage, true); });
    connect(browser, &WebBrowser::ProgressChange, this, [](int percent) {
        if (Form_MainPWMT) Form_MainPWMT->ProgressBar1()->setValue(percent);
    });
    connect(browser, &WebBrowser::WindowClosing, this,
            [this, browser] { BrowserClosing(browser); });
    return browser;
}

void TForm_Desktop::WebBrowser1Navigate(const QString& url) {
    try {
        // When the only tab is a placeholder, it is dropped first, so the new address takes its
        // place.
        if (ui->PageControl1->count() == 1 && TabName(0).contains("Blank")) FreeTab(0);
        // With the counter at 3, the page is named "TS3", its caption comes from AddressCaption,
        // and the tab hint and control hint get the full address.
        const QString name = QString("TS%1").arg(tabCounter_);
        QWidget* page = AddTab(AddressCaption(url), url, name);
        SetPageHint(url);
        WebBrowser* browser = AddBrowser(page, QString());
        browser->Navigate(url);
        // The counter advances only after the navigation has started.
        ++tabCounter_;
    } catch (const std::exception&) {
        // A tab that cannot be made leaves the desktop as it was.
    }
}

// The browser here is not wired to the steering or title handlers; only DocumentComplete is
// connected.
void TForm_Desktop::WebBrowser2Navigate(const QString& url) {
    try {
        const QString name = QString("Blank%1").arg(tabCounter_);
        QWidget* page = AddTab(QString(), QString(), name);
        WebBrowser* browser = CreateWebBrowser(page);
        browser->setObjectName("about:blank");
        page->layout()->addWidget(browser);
        // It labels whichever tab is current when the load completes, and hides the loading panel.
        connect(browser, &WebBrowser::DocumentComplete, this, [this] {
            const int index = ui->PageControl1->currentIndex();
            if (index >= 0) {
                ui->PageControl1->setTabText(index, "about:blank");
                ui->PageControl1->setTabToolTip(index, "about:blank");
            }
            SetPageHint("about:blank");
            HidePageLoading();
        });
        browser->Navigate(url);
        ++tabCounter_;
    } catch (const std::exception&) {
    }
}

// Linear search; -1 when the browser's tab is already gone, which every caller treats as nothing
// to do.
int TForm_Desktop::TabOf(const WebBrowser* browser) const {
    for (int i = 0; i < ui->PageControl1->count(); ++i)
        if (TabBrowser(i) == browser) return i;
    return -1;
}

// The page goes later: its browser may be the one whose event is running.
void TForm_Desktop::FreeTab(int index) {
    // removeTab does not free the page, so it is hidden and freed from the event loop.
    QWidget* page = ui->PageControl1->widget(index);
    if (!page) return;
    ui->PageControl1->removeTab(index);
    page->hide();
    page->deleteLater();
}

void TForm_Desktop::CloseTabByButton(int index) {
    if (index < 0 || index >= ui->PageControl1->count()) return;
    QWidget* page = ui->PageControl1->widget(index);
    // The placeholder is added before the last tab is freed, so the control never becomes empty;
    // the page is then found again by pointer.
    if (ui->PageControl1->count() == 1) WebBrowser2Navigate("about:blank");
    FreeTab(ui->PageControl1->indexOf(page));
}

// Placeholders ignore double clicks. The hint, title and address, goes into the question.
void TForm_Desktop::TabDoubleClick(int index) {
    if (index < 0 || TabName(index).contains("Blank")) return;
    QWidget* page = ui->PageControl1->widget(index);
    ui->PageControl1->setCurrentIndex(index);
    const std::string question = "是否要关闭【" + TabHint(index).toStdString() + "】?";
    if (TUtilSystem::ShowQuestion(question) != mrYes) return;
    // The modal question lets tabs change, so the page is found again by pointer and nothing is
    // done if it is gone.
    const int now = ui->PageControl1->indexOf(page);
    if (now < 0) return;
    if (ui->PageControl1->count() == 1) {
        FreeTab(ui->PageControl1->currentIndex());
        WebBrowser2Navigate("about:blank");
    } else {
        FreeTab(now);
    }
}

// Freeing from the end keeps the indices of the remaining tabs valid.
void TForm_Desktop::CloseTabsButFirst() {
    while (ui->PageControl1->count() > 1) FreeTab(ui->PageControl1->count() - 1);
}

bool TForm_Desktop::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->PageControl1->tabBar() &&
        (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease)) {
        const auto* me = static_cast<QMouseEvent*>(event);
        const int index = ui->PageControl1->tabBar()->tabAt(me->position().toPoint());
        if (index >= 0) {
            SetPageHint(TabHint(index));
            // A click on a tab clears LastUrl, so the next FormShow opens the main window's
            // CurrentUrl even if it has not changed.
            if (event->type() == QEvent::MouseButtonRelease) LastUrl.clear();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm_Desktop::BrowserTitleChange(WebBrowser* browser, const QString& rawTitle) {
    const int index = TabOf(browser);
    if (index < 0) return;
    // Any title containing ":blank", in any case, shows as about:blank.
    const QString title = rawTitle.toLower().contains(":blank") ? QString("about:blank") : rawTitle;
    ui->PageControl1->setTabText(index, TitleCaption(title));
    const QString hint = title + "\r\n" + browser->LocationUrl();
    ui->PageControl1->setTabToolTip(index, hint);
    ui->PageControl1->widget(index)->setProperty(kHelpKeyword, browser->LocationUrl());
    SetPageHint(hint);
}

// The new tab becomes current, and its browser is returned through target for the page to load
// into. On an exception, target is left unset.
void TForm_Desktop::BrowserNewWindow(WebBrowser* opener, WebBrowser** target) {
    try {
        const QString name = QString("TS%1").arg(tabCounter_);
        QWidget* page = AddTab("about:blank", "about:blank", name);
        SetPageHint("about:blank");
        // The new window steers with its opener's standing.
        const QString origin = opener->LocationUrl().isEmpty()
                                   ? opener->property(kOrigin).toString()
                                   : opener->LocationUrl();
        WebBrowser* browser = AddBrowser(page, origin);
        ++tabCounter_;
        *target = browser;
    } catch (const std::exception&) {
    }
}

// A tab opened for an address whose answer was a file shows nothing once the
// file is saved (or refused): it goes, as a browser window opened for a
// download closes itself, and the tab it was opened from comes back.
void TForm_Desktop::DropDownloadTab(WebBrowser* browser) {
    const int index = TabOf(browser);
    if (index < 0) return;
    QWidget* page = ui->PageControl1->widget(index);
    // Any title change marks a tab as showing a page, so such a tab is kept.
    if (page->property(kShowsPage).toBool()) return;
    // The opener is only selected again if its QPointer is alive and it is still in the control.
    const auto opener = page->property(kOpener).value<QPointer<QWidget>>();
    const bool only = ui->PageControl1->count() == 1;
    FreeTab(index);
    if (only) {
        WebBrowser2Navigate("about:blank");
    } else if (opener && ui->PageControl1->indexOf(opener) >= 0) {
        ui->PageControl1->setCurrentWidget(opener);
    }
}

void TForm_Desktop::BrowserClosing(WebBrowser* browser) {
    const int index = TabOf(browser);
    if (index < 0) return;
    // The browser is stopped before its tab goes. LastUrl is cleared afterwards so the main
    // address can open again.
    browser->Stop();
    const bool only = ui->PageControl1->count() == 1;
    FreeTab(index);
    if (only) WebBrowser2Navigate("about:blank");
    LastUrl.clear();
    HidePageLoading();
}

void TForm_Desktop::BrowserBeforeNavigate(WebBrowser* browser, const QString& url, bool fromProgram,
                                          bool* cancel) {
    TForm_MainPWMT* main = Form_MainPWMT;
    if (!main) return;
    QString source = browser->LocationUrl();
    if (source.isEmpty()) source = browser->property(kOrigin).toString();
    // Navigations started by the program are always trusted. A browser with no location yet is
    // judged by the origin it inherited.
    const bool trusted = fromProgram || IsTrustedSteeringSource(source);
    const std::string address = url.toStdString();
    QPointer<TForm_MainPWMT> m(main);
    auto steered = [&] {
        LastUrl = address;
        *cancel = true;
        main->SetStatusText(1, kLoggedInStatus);
    };
    // SheBao is tested first and excludes the other words. Its switch runs only when the CA login
    // is already "1" or LoginByCaKey succeeds.
    if (trusted && url.contains("ModalName=SheBao")) {
        steered();
        // The switch runs from the event loop: it may close this desktop.
        QTimer::singleShot(0, main, [m] {
            Guarded([&] {
                if (m && (m->Login().CaLoggedIn == "1" || m->LoginByCaKey()))
                    m->SwitchBusiness("HttpSheBao", "ToolButton1", "社保服务", true);
            });
        });
    } else if (trusted) {
        // The main window is held as a QPointer because it may be gone when the deferred lambdas
        // run.
        for (const SteeringWord& w : SteeringWords()) {
            if (!url.contains(w.Word)) continue;
            steered();
            // The query is taken from the address now, while the address is still alive, and the
            // lambda carries a copy.
            const std::string query = w.WithQuery ? SteeringQuery(address) : std::string();
            QTimer::singleShot(0, main, [m, w, query] {
                Guarded([&] {
                    if (!m) return;
                    if (w.WithQuery)
                        m->SwitchBusinessWithQuery(w.Key, w.Button, query, w.Caption, false);
                    else
                        m->SwitchBusiness(w.Key, w.Button, w.Caption, false);
                });
            });
        }
    }
    // These last steps run for every navigation, steered or not: the loading panel appears unless
    // the address names Gongshang, and the progress bar starts again at 0.
    if (!url.contains("ModalName=Gongshang")) main->Panel1()->show();
    main->ProgressBar1()->setValue(0);
}

}  // namespace pwmt
