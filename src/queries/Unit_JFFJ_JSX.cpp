#include "Unit_JFFJ_JSX.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "BreakdownRules.h"
#include "ContributionList.h"
#include "LoginState.h"
#include "QueryListWindow.h"
#include "QueryPrint.h"
#include "SignedUpload.h"
#include "TextUtil.h"
#include "UnitUtilForm.h"
#include "UnitUtilHttp.h"
#include "UnitUtilIni.h"
#include "UnitUtilSystem.h"
#include "Unit_JSXPrint.h"
#include "Unit_Print.h"
#include "Unit_SearchJFFJ.h"
#include "WindowSigning.h"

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
constexpr char kNote[] =
    "（记账分解）注意：\n"
    "1.请选择统计年份，点击“查询”按钮查询上一年度的缴费信息，核对缴费人数、缴费基数和缴费月数；\n"
    "2."
    "核对数据有误时，请携带相关资料到社保经办机构处理；核对无误后填写经办人姓名、电话，点击“提交确"
    "认”；\n"
    "3.社保经办机构审核记账后，点击“查看审核结果”查看记账结果，打印介绍信和个人账户对账单；\n"
    "4.审核不通过时，根据审核意见修改后重新提交确认；\n"
    "记账通过时，可以盖章导出个账信息表。";
}  // namespace

TForm_JFFJ_JSX::TForm_JFFJ_JSX(QWidget* parent)
    : TForm_JFFJ(parent, kWindowClass, QStringLiteral("个人账户记账分解")),
      SBQoRNEnAndSign1(NewSigningControl()) {
    DateTimePicker1->hide();
    ComboBox1 = new QComboBox;
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    AddFilterWidget(ComboBox1);

    Button1 = AddButton("Button1", QStringLiteral("信息查找"),
                        QStringLiteral("个人缴费信息查找，可快速定位到个人缴费信息！"));
    BitBtn1 = AddButton("BitBtn1", QStringLiteral("提交确认"),
                        QStringLiteral("确认缴费信息无误后点此按钮，发送确认。"));
    BitBtn2 = AddButton("BitBtn2", QStringLiteral("查看审核结果"),
                        QStringLiteral("需要查看审核结果或打印介绍信请点此按钮"));
    BitBtn3 = AddButton("BitBtn3", QStringLiteral("打印介绍信"));
    BitBtn4 = AddButton("BitBtn4", QStringLiteral("打印确认函"));
    btnOut->setText(QStringLiteral("导出个账信息"));
    // The form's order, before 退出.
    for (QWidget* b : std::initializer_list<QWidget*>{Button1, btnDetail, BitBtn1, BitBtn2, btnOut,
                                                      BitBtn_Detail(), BitBtn3, BitBtn4}) {
        if (QLayout* from = b->parentWidget()->layout()) from->removeWidget(b);
        BottomLayout()->insertWidget(BottomLayout()->indexOf(BitBtn_Quit()), b);
    }

    // The contact person and the note under the buttons.
    auto* contact = new QWidget(Content());
    contact->setObjectName(QStringLiteral("Panel_Contact"));
    auto* row = new QHBoxLayout(contact);
    auto* nameLabel = new QLabel(QStringLiteral("经办人姓名："), contact);
    edtName = new QLineEdit(contact);
    edtName->setObjectName(QStringLiteral("edtName"));
    auto* phoneLabel = new QLabel(QStringLiteral("经办人电话："), contact);
    edtPhone = new QLineEdit(contact);
    edtPhone->setObjectName(QStringLiteral("edtPhone"));
    nameLabel->setBuddy(edtName);
    phoneLabel->setBuddy(edtPhone);
    auto* note = new QLabel(QString::fromUtf8(kNote), contact);
    note->setObjectName(QStringLiteral("Label_Note"));
    note->setStyleSheet(QStringLiteral("color: blue;"));
    for (QWidget* w : std::initializer_list<QWidget*>{nameLabel, edtName, phoneLabel, edtPhone})
        row->addWidget(w);
    row->addWidget(note, 1);
    static_cast<QBoxLayout*>(Content()->layout())->addWidget(contact);
    KeyPressFilter::Install(edtName, &ContactNameKeyPress);
    KeyPressFilter::Install(edtPhone, &ContactPhoneKeyPress);

    // 打印 of this window refuses an empty grid first.
    disconnect(BitBtn_Detail(), &QPushButton::clicked, this, nullptr);
    connect(BitBtn_Detail(), &QPushButton::clicked, this, [this] { PrintClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

TForm_JFFJ_JSX::~TForm_JFFJ_JSX() = default;

void TForm_JFFJ_JSX::FirstShow() {
    const QDate lastYear = ServerDate().addMonths(-12);
    DateTimePicker1->setDate(lastYear);
    DateTimePicker2->setDate(lastYear);
    ComboBox1->addItem(QString::fromStdString(Year()));
    ComboBox1->setCurrentIndex(0);
    std::string areaCode;
    try {
        areaCode = TUtilIni::GetIniSetting("update.ini", "Download", "AreaCode", "");
    } catch (const std::exception&) {
        // Unreadable counts as empty.
    }
    unitInAreaCode_ = UnitInArea(LoginState().UnitNo, areaCode);
    try {
        SendLogged(kWindowClass, "GET_EDC_DQ",
                   {"UNIT_NO", LoginState().UnitNo, "YEAR", LoginState().BreakdownYear}, rtNested);
    } catch (const std::exception& e) {
        // Logged; shown as the application shows what no window caught. The
        // window stays.
        ShowUncaughtFailure(e);
    }
}

void TForm_JFFJ_JSX::QueryDone() { LoginState().BreakdownYear = Year(); }

void TForm_JFFJ_JSX::PrintClick() {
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
    if (Year() != year) {
        TUtilSystem::ShowInfo(kYearMismatch);
        return;
    }
    if (TUtilSystem::ShowServerQuestion("YL_OTHER_JZFJ_001", ConfirmationQuestion(year)) != mrYes)
        return;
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
    KeySession key(*SBQoRNEnAndSign1);
    if (!key.Open()) return;
    const std::string text = ConfirmationText(login.UnitNo, year, name, phone);
    const std::optional<SignatureRecord> signature =
        key.Sign(xxlx::kBreakdownConfirmation, text, ServerDate());
    if (!signature) return;
    try {
        RequestLogged(kWindowClass, "RECEIVE_JFFJ_INFO_NEW", [&] {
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
    TUtilSystem::ShowInfo(kSent);
}

void TForm_JFFJ_JSX::BitBtn2Click() { ShowJSXPrint(this); }

void TForm_JFFJ_JSX::OpenLetter(const char* kind, const char* code, const char* fallback) {
    if (!unitInAreaCode_) {
        TUtilSystem::ShowServerInfo(code, fallback);
        return;
    }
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
    TForm_SearchJFFJ search(this, this, Year());
    search.exec();
}

void OpenJFFJ_JSX() { OpenMdiChild(Form_JFFJ_JSX); }

}  // namespace pwmt
