/*
 * Shows a page the server renders for printing inside an embedded web browser. The caller sets
 * PrintKind and the year or detail fields, then shows the window. The first program-requested show
 * calls ShowPrintPage, which sets the title, builds the address with PrintAddress and navigates.
 * For "jffj", it first asks the server for the sealed file path. When nothing can be shown, the
 * window rejects itself once events run. It deletes itself on close and clears Form_Print if that
 * points to it.
 */
#include "shell/Unit_Print.h"

#include <QKeySequence>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>

#include "foundation/Prompter.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitLog.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilSystem.h"
#include "platform/web/WebBrowser.h"
#include "shell/MainUnitPWMT.h"
#include "shell/WindowLook.h"
#include "ui_Unit_Print.h"

namespace pwmt {

QPointer<TForm_Print> Form_Print;

// Each other byte becomes % plus two upper-case hex digits, high nibble first: a space (0x20)
// gives "%20", and a byte 0xB2 gives "%B2".
std::string PercentEncodeGbk(const std::string& utf8) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : Utf8ToGbk(utf8)) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

TForm_Print::TForm_Print(QWidget* parent) : QDialog(parent), ui(new Ui::TForm_Print) {
    ui->setupUi(this);
    setWindowFlags(Qt::Window);
    MaximiseOnScreen(this);
    browser_ = CreateWebBrowser(ui->BrowserPanel);
    browser_->setObjectName("WebBrowser1");
    ui->BrowserLayout->addWidget(browser_);
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { browser_->Print(); });
    connect(ui->BitBtn4, &QPushButton::clicked, this, [this] { browser_->PageSetup(); });
    connect(ui->BitBtn2, &QPushButton::clicked, this, [this] { browser_->SaveAs(); });
    connect(ui->BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    // Escape closes the window also while the page has the focus.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QDialog::reject);
    // A page that closes its own window closes this window; the desktop's
    // tabs keep their own handling.
    connect(browser_, &WebBrowser::WindowClosing, this, &QDialog::reject);
    // Freed by Qt's close handling, after exec() has returned (never from a
    // loop nested in it, where a box over the window would go with it).
    setAttribute(Qt::WA_DeleteOnClose);
    // Clears the global on any finish, before the deferred delete, so nothing reaches a closing
    // window through Form_Print.
    connect(this, &QDialog::finished, this, [this] {
        if (Form_Print == this) Form_Print = nullptr;
    });
}

TForm_Print::~TForm_Print() { delete ui; }

QWidget* TForm_Print::Panel1() const { return ui->Panel1; }
QPushButton* TForm_Print::BitBtn1() const { return ui->BitBtn1; }
QPushButton* TForm_Print::BitBtn2() const { return ui->BitBtn2; }
QPushButton* TForm_Print::BitBtn3() const { return ui->BitBtn3; }
QPushButton* TForm_Print::BitBtn4() const { return ui->BitBtn4; }

void TForm_Print::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Runs once per window and never on a restore from minimised, so the page is fetched only at
    // the first program show.
    if (shown_ || e->spontaneous()) return;
    shown_ = true;
    FormShow();
}

void TForm_Print::FormShow() {
    bool shown = false;
    try {
        // A thrown failure is logged and shown, and shown stays false, so the window then closes.
        shown = ShowPrintPage(PrintKind);
    } catch (const std::exception& e) {
        // As the application shows a failure no window caught.
        CurrentPrompter().Message(PromptIcon::Error, "捷申宝",
                                  ClerkMessageLogged(e, "TForm_Print", "FormShow"));
    }
    // Nothing to show: the user has been told why, and an empty window
    // would only stand in the way.
    if (!shown) QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

// Unit number and name come from the main window's login state, or are empty without it. Each
// value is GBK percent-encoded and appended to ServerPageBaseAddress. An unknown kind gives the
// bare base address.
std::string TForm_Print::PrintAddress(const std::string& kind,
                                      const std::string& edcFilePath) const {
    std::string unitNo, unitName;
    if (Form_MainPWMT) {
        unitNo = Form_MainPWMT->Login().UnitNo;
        unitName = Form_MainPWMT->Login().UnitName;
    }
    const auto e = [](const std::string& v) { return PercentEncodeGbk(v); };
    std::string address = ServerPageBaseAddress();
    if (kind == "jsx2") {
        address +=
            "sbjsxprint2.jsp?dwmc=" + e(unitName) + "&sbbm=" + e(unitNo) + "&nd=" + e(PrintYear);
    } else if (kind == "qrx") {
        // The range covers the picker year's months: year yyyy gives beginDate yyyy01 and endDate
        // yyyy12.
        const std::string y = BreakdownPickerYear;
        address += "sbqrxprint.jsp?dwmc=" + e(unitName) + "&sbbm=" + e(unitNo) +
                   "&nd=" + e(PrintYear) + "&beginDate=" + e(y + "01") + "&endDate=" + e(y + "12");
    } else if (kind == "lnjfDetail") {
        address += "lnjfDetail.jsp?sbh=" + e(DetailIdentityNo) + "&idd=" + e(DetailPersonNo) +
                   "&name=" + e(DetailName);
    } else if (kind == "jffj") {
        address += "showJffj.jsp?filename=" + e(edcFilePath);
    }
    return address;
}

bool TForm_Print::ShowPrintPage(const std::string& kind) {
    if (kind == "lnjfDetail")
        setWindowTitle("个人历年缴费明细表");
    else if (kind == "jffj")
        setWindowTitle("个人账户记账分解盖章信息");
    else
        setWindowTitle("打印");
    // Every kind except "jffj" navigates at once, without a server call.
    if (kind != "jffj") {
        browser_->Navigate(QString::fromStdString(PrintAddress(kind)));
        return true;
    }
    // The page is printed with the browser's own commands; only 退出 stays.
    ui->BitBtn1->hide();
    ui->BitBtn4->hide();
    ui->BitBtn2->hide();
    std::string path;
    try {
        auto reply = TASCUtilHttp::SendAndParse(
            "GET_EDC_FILE_PATH",
            {"UNIT_NO", Form_MainPWMT ? Form_MainPWMT->Login().UnitNo : "", "YEAR", PrintYear},
            rtNested);
        const TDataTable* table = reply->FindTable("EDC_FILE_PATH");
        // Only the first record's path is used.
        if (table && table->Count() > 0) path = table->GetRecord(0)->GetValue("EDC_FILE_PATH");
        // A table with no path means there is no sealed file: the clerk is told, and false makes
        // FormShow close the window.
        if (table && path.empty()) {
            TUtilSystem::ShowInfo("盖章文件不存在,请确认是否使用盖章申报！");
            return false;
        }
    } catch (const EASCException& e) {
        const std::string text = TUtilSystem::GetErrorMessage(e.Code());
        try {
            TASCUtilLog::LogError("TForm_Print", "TForm_Print", text, "GET_EDC_FILE_PATH");
        } catch (const std::exception&) {
        }
        throw EASCException(e.Message(), e.Code());
    }
    browser_->Navigate(QString::fromStdString(PrintAddress(kind, path)));
    return true;
}

}  // namespace pwmt
