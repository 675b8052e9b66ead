/*
 * Turns the wage-statistics window into the posting-breakdown window. It keeps the base class's
 * paging and grid, puts a year list where the year picker was, moves its own buttons into the
 * bottom bar and adds the contact panel. FirstShow sets the pickers to one year before the server
 * date, records whether the unit is in the configured area, and sends GET_EDC_DQ. Each completed
 * page query stores its year in LoginState().BreakdownYear. The confirmation checks that stored
 * year against the picker year before it asks, checks the status, signs with the key and sends.
 * The two letter buttons open the print window only for units in the area.
 */
#include "queries/Unit_JFFJ_JSX.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include "business/SignedUpload.h"
#include "business/WindowSigning.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilIni.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/UnitUtilForm.h"
#include "queries/BreakdownRules.h"
#include "queries/ContributionList.h"
#include "queries/QueryPrint.h"
#include "queries/Unit_JSXPrint.h"
#include "queries/Unit_SearchJFFJ.h"
#include "shell/LoginState.h"
#include "shell/QueryListWindow.h"
#include "shell/Unit_Print.h"
#include "ui_Unit_JFFJ_JSX.h"

namespace pwmt {

QPointer<TForm_JFFJ_JSX> Form_JFFJ_JSX;

namespace {
constexpr char kWindowClass[] = "TForm_JFFJ_JSX";
constexpr char kNoRows[] = "没有数据,请点击查询！";
constexpr char kYearMismatch[] = "统计年份与确认的缴费数据不相符，请重新查询!";
constexpr char kNoName[] = "经办人姓名不能为空!";
constexpr char kNoPhone[] = "经办人电话不能为空!";
constexpr char kSubmitted[] = "记录已提交,不能再提交!";
constexpr char kApproved[] = "记录已审核通过,不能再提交!";
constexpr char kSent[] = "发送确认信息成功！";
constexpr char kNothingToPrint[] = "没有数据,请选择日期点击查询后打印！";
}  // namespace

TForm_JFFJ_JSX::TForm_JFFJ_JSX(QWidget* parent)
    : TForm_JFFJ(parent, kWindowClass, QStringLiteral("个人账户记账分解")),
      ui(std::make_unique<Ui::TForm_JFFJ_JSX>()),
      SBQoRNEnAndSign1(NewSigningControl()) {
    // The designer form is built on a hidden holder widget, and its controls are then moved one by
    // one into the base window's layouts.
    auto* form = new QWidget(Content());
    ui->setupUi(form);
    form->hide();
    ComboBox1 = ui->ComboBox1;
    Button1 = ui->Button1;
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    BitBtn3 = ui->BitBtn3;
    BitBtn4 = ui->BitBtn4;
    edtName = ui->edtName;
    edtPhone = ui->edtPhone;
    // The year list stands where the hidden year picker is.
    UseYearField(ComboBox1);
    btnOut->setText(QStringLiteral("导出个账信息"));
    // The form's order, before 退出.
    for (QWidget* b : std::initializer_list<QWidget*>{Button1, btnDetail, BitBtn1, BitBtn2, btnOut,
                                                      BitBtn_Detail(), BitBtn3, BitBtn4}) {
        // Each button is taken out of its form layout, if it has one, and inserted just before 退出,
        // so the list order is the left-to-right order in the bar.
        if (QLayout* from = b->parentWidget()->layout()) from->removeWidget(b);
        BottomLayout()->insertWidget(BottomLayout()->indexOf(BitBtn_Quit()), b);
    }
    // The contact person and the note under the buttons.
    static_cast<QBoxLayout*>(Content()->layout())->addWidget(ui->Panel_Contact);
    // Nine buttons fill the bottom panel: the page bar goes above them, the
    // note wraps beside the contact fields (small screens).
    PageBarOnOwnRow();
    // The note is allowed to wrap, and its stretch factor of 1 gives it the spare width beside the
    // contact fields.
    ui->Label_Note->setWordWrap(true);
    ui->Panel_ContactLayout->setStretchFactor(ui->Label_Note, 1);
    // Key presses in the contact fields pass through ContactNameKeyPress and ContactPhoneKeyPress.
    KeyPressFilter::Install(edtName, &ContactNameKeyPress);
    KeyPressFilter::Install(edtPhone, &ContactPhoneKeyPress);

    // 打印 of this window refuses an empty grid first.
    disconnect(BitBtn_Detail(), &QPushButton::clicked, this, nullptr);
    // The base class's slots for this button were removed just above, so a click runs only
    // PrintClick.
    connect(BitBtn_Detail(), &QPushButton::clicked, this, [this] { PrintClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

TForm_JFFJ_JSX::~TForm_JFFJ_JSX() = default;

void TForm_JFFJ_JSX::FirstShow() {
    // Uses one year before the server's date, not the local clock. Both pickers get the same date,
    // and Year() takes its yyyy.
    const QDate lastYear = ServerDate().addMonths(-12);
    DateTimePicker1->setDate(lastYear);
    DateTimePicker2->setDate(lastYear);
    // The list's first item is the picker's year, and it is selected.
    ComboBox1->addItem(QString::fromStdString(Year()));
    ComboBox1->setCurrentIndex(0);
    std::string areaCode;
    try {
        // A missing or unreadable setting leaves the area code empty, and UnitInArea decides from
        // that empty code.
        areaCode = TUtilIni::GetIniSetting("update.ini", "Download", "AreaCode", "");
    } catch (const std::exception&) {
        // Unreadable counts as empty.
    }
    // This result decides, in OpenLetter, whether either letter can be opened.
    unitInAreaCode_ = UnitInArea(LoginState().UnitNo, areaCode);
    try {
        // The reply is discarded; a failure is shown but does not stop the window from opening.
        SendLogged(kWindowClass, "GET_EDC_DQ",
                   {"UNIT_NO", LoginState().UnitNo, "YEAR", LoginState().BreakdownYear}, rtNested);
    } catch (const std::exception& e) {
        // Logged; shown as the application shows what no window caught. The
        // window stays.
        ShowUncaughtFailure(e);
    }
}

// Runs after each page query that did not fail, so BreakdownYear always names the year last
// queried, not the year last picked.
void TForm_JFFJ_JSX::QueryDone() { LoginState().BreakdownYear = Year(); }

void TForm_JFFJ_JSX::PrintClick() {
    // An empty cell at column 1 of row 1 counts as nothing queried.
    if (AdvStringGrid_Main()->Cells(1, 1).empty()) {
        TUtilSystem::ShowInfo(kNothingToPrint);
        return;
    }
    PrintPage();
}

void TForm_JFFJ_JSX::BitBtn1Click() {
    TLoginState& login = LoginState();
    if (AdvStringGrid_Main()->Cells(1, 1).empty()) {
        TUtilSystem::ShowInfo(kNoRows);
        return;
    }
    const std::string year = login.BreakdownYear;
    // Year() is the picker's year, while year is the one stored by the last query. Changing the
    // year without querying again stops the confirmation here.
    if (Year() != year) {
        TUtilSystem::ShowInfo(kYearMismatch);
        return;
    }
    // Anything but Yes stops before the contact fields are checked, so the question comes first.
    if (TUtilSystem::ShowServerQuestion("YL_OTHER_JZFJ_001", ConfirmationQuestion(year)) != mrYes)
        return;
    // Each empty contact field is reported and given the focus, name before phone.
    const std::string name = Trim(edtName->text().toStdString());
    if (name.empty()) {
        TUtilSystem::ShowInfo(kNoName);
        edtName->setFocus();
        return;
    }
    const std::string phone = Trim(edtPhone->text().toStdString());
    if (phone.empty()) {
        TUtilSystem::ShowInfo(kNoPhone);
        edtPhone->setFocus();
        return;
    }
    // The server status is asked for only after every local check passes. Per the messages below,
    // STATUS 1 means already submitted and 2 means already approved.
    const std::unique_ptr<TDataTableList> status = SendLogged(
        kWindowClass, "QUERY_YLJF_STATUS", {"UNIT_NO", login.UnitNo, "YEAR", year}, rtNested);
    const std::string sent = FirstValue(status->FindTable("STATUS"), "STATUS");
    if (Trim(sent) == "1") {
        TUtilSystem::ShowInfo(kSubmitted);
        return;
    }
    if (Trim(sent) == "2") {
        TUtilSystem::ShowInfo(kApproved);
        return;
    }
    // The key is opened only at this point; failing to open it or to sign returns without a
    // message from this method.
    KeySession key(*SBQoRNEnAndSign1);
    if (!key.Open()) return;
    // The same text is signed and then sent as textOriginData, alongside the certificate and
    // signature.
    const std::string text = ConfirmationText(login.UnitNo, year, name, phone);
    const std::optional<SignatureRecord> signature =
        key.Sign(xxlx::kBreakdownConfirmation, text, ServerDate());
    if (!signature) return;
    try {
        // The status just read is sent back as STATUS. Only EASCException is caught here, and any
        // other exception goes to the caller.
        RequestStoring(kWindowClass, "RECEIVE_JFFJ_INFO_NEW", "确认", [&] {
            return TUtilHttp::SendAndParse(
                "RECEIVE_JFFJ_INFO_NEW",
                {"SBCODE", login.UnitNo, "YEAR", year, "STATUS", sent, "UNITNAME", login.UnitName,
                 "XXLX", xxlx::kBreakdownConfirmation, "SignDate", signature->SignDate,
                 "textOriginData", text, "textCert", signature->textCert, "textSignData",
                 signature->textSignData},
                rtNested);
        });
    } catch (const EASCException& e) {
        // Logged; the clerk is told and may send again.
        TUtilSystem::ShowInfo(e.Message());
        return;
    }
    // Shown only after the request returned without an exception.
    TUtilSystem::ShowInfo(kSent);
}

// ShowJSXPrint raises when its opening query fails, and this click does not catch it.
void TForm_JFFJ_JSX::BitBtn2Click() { ShowJSXPrint(this); }

void TForm_JFFJ_JSX::OpenLetter(const char* kind, const char* code, const char* fallback) {
    // A unit outside the area gets the message for code, with fallback as its text, instead of the
    // print window.
    if (!unitInAreaCode_) {
        TUtilSystem::ShowServerInfo(code, fallback);
        return;
    }
    // Both years are read into locals before the call, because the lambda captures them by
    // reference: one from the list and one from the hidden picker.
    const std::string year = ComboBox1->currentText().toStdString();
    const std::string pickerYear = Year();
    ShowPrintWindow(this, [&](TForm_Print& print) {
        print.PrintKind = kind;
        print.PrintYear = year;
        print.BreakdownPickerYear = pickerYear;
    });
}

void TForm_JFFJ_JSX::BitBtn3Click() {
    OpenLetter("jsx2", "YL_OTHER_JZFJ_002", "需要社保审批后方可打印，请点击'查看审核结果'按钮！");
}

void TForm_JFFJ_JSX::BitBtn4Click() {
    OpenLetter("qrx", "YL_OTHER_JZFJ_003", "无需打印确认函，详情请点击'查看审核结果'按钮！");
}

void TForm_JFFJ_JSX::Button1Click() {
    // The search dialog gets this window both as its parent and as its second argument, plus the
    // picker year, and runs modally on the stack.
    TForm_SearchJFFJ search(this, this, Year());
    search.exec();
}

void OpenJFFJ_JSX() { OpenMdiChild(Form_JFFJ_JSX); }

}  // namespace pwmt
