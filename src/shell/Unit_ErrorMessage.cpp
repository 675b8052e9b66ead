#include "shell/Unit_ErrorMessage.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTimer>

#include "foundation/ui/QtPrompter.h"
#include "platform/web/WebBrowser.h"
#include "shell/MainUnitPWMT.h"
#include "shell/MainWindowServices.h"
#include "shell/NoticeMarkup.h"
#include "shell/Unit_Desktop.h"
#include "ui_Unit_ErrorMessage.h"

namespace pwmt {

QPointer<TForm_ErrorMessage> Form_ErrorMessage;

namespace {

// Swallows right-button presses, releases and context menus aimed at the page
// area of any browser of the program.
class RightClickFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        const bool right = ((t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
                             t == QEvent::MouseButtonDblClick) &&
                            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) ||
                           t == QEvent::ContextMenu;
        if (!right || !watched->isWidgetType()) return false;
        for (auto* w = static_cast<QWidget*>(watched); w; w = w->parentWidget())
            if (qobject_cast<WebBrowser*>(w)) return true;
        return false;
    }
};

bool g_filterInstalled = false;

}  // namespace

void InstallBrowserRightClickFilter() {
    if (g_filterInstalled || !qApp) return;
    qApp->installEventFilter(new RightClickFilter(qApp));
    g_filterInstalled = true;
}

bool BrowserRightClickFilterInstalled() { return g_filterInstalled; }

TForm_ErrorMessage::TForm_ErrorMessage(QWidget* parent)
    : QDialog(parent), ui(new Ui::TForm_ErrorMessage) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(362, 206);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->WebBrowser1, &QTextBrowser::anchorClicked, this, &TForm_ErrorMessage::OpenLink);
    // Forgotten when closed and freed by Qt's close handling, which waits for
    // exec() to return: freed from a loop nested in the notice's own (a box
    // opened over it), it would take that box from under its loop.
    setAttribute(Qt::WA_DeleteOnClose);
    connect(this, &QDialog::finished, this, [this] {
        if (Form_ErrorMessage == this) Form_ErrorMessage = nullptr;
    });
    FormCreate();
}

TForm_ErrorMessage::~TForm_ErrorMessage() { delete ui; }

QTextBrowser* TForm_ErrorMessage::WebBrowser1() const { return ui->WebBrowser1; }
QPushButton* TForm_ErrorMessage::BitBtn1() const { return ui->BitBtn1; }

void TForm_ErrorMessage::SetPlainMessage(const std::string& text) {
    plain_ = true;
    plainText_ = text;
}

void TForm_ErrorMessage::FormCreate() { InstallBrowserRightClickFilter(); }

void TForm_ErrorMessage::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (QWidget* p = parentWidget()) move(p->geometry().center() - rect().center());
    FormShow();
}

void TForm_ErrorMessage::FormShow() {
    ui->WebBrowser1->clear();
    AppendMessageHtml();
    StylePage();
}

void TForm_ErrorMessage::AppendMessageHtml() {
    if (plain_) {
        ui->WebBrowser1->setPlainText(DisplayLineBreaks(plainText_));
        return;
    }
    NoticeText = RewriteNoticeMarkup(NoticeText);
    ui->WebBrowser1->setHtml(NoticeToHtml(NoticeText));
}

void TForm_ErrorMessage::StylePage() {
    ui->WebBrowser1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->WebBrowser1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui->WebBrowser1->setStyleSheet("QTextBrowser { background-color: #ECE9D8; border: none; }");
}

// A link opens in a new tab of the desktop, behind the window the user is in.
void TForm_ErrorMessage::OpenLink(const QUrl& url) {
    // The link keeps the keyboard focus after a click, so Enter would open
    // it again: Enter answers 确定 from now on.
    ui->WebBrowser1->setTextCursor(QTextCursor(ui->WebBrowser1->document()));
    ui->BitBtn1->setFocus(Qt::OtherFocusReason);
    if (url.scheme() != "http" && url.scheme() != "https") return;
    if (!Form_MainPWMT) return;
    {
        KeepFrontWindow front;
        TForm_Desktop* desktop = Form_MainPWMT->EnsureDesktop();
        if (desktop) desktop->WebBrowser1Navigate(url.toString());
    }
    // The control moves its focus link after reporting the click.
    QTimer::singleShot(0, this, [this] {
        ui->WebBrowser1->setTextCursor(QTextCursor(ui->WebBrowser1->document()));
        ui->BitBtn1->setFocus(Qt::OtherFocusReason);
    });
}

}  // namespace pwmt
