#include "Unit_UpdateZzygXx.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include "DateEdits.h"
#include "EntryChecks.h"
#include "LoginState.h"
#include "SignedUpload.h"
#include "TextUtil.h"
#include "UnitUtilBasicData.h"
#include "UnitUtilForm.h"
#include "UnitUtilHttp.h"
#include "UnitUtilSystem.h"
#include "WindowSigning.h"
#include "ui_Unit_UpdateZzygXx.h"

namespace pwmt {

QPointer<TForm_UpdateZzygXx> Form_UpdateZzygXx;
QPointer<TForm_UpdateTxygXx> Form_UpdateTxygXx;

namespace {

const ChangeEntryDescription kActive{PersonDeclarationKind::ChangeActive,
                                     "TForm_UpdateZzygXx",
                                     "在职参保人员信息更改",
                                     xxlx::kChangeActive,
                                     "CHECK_MODIFY_EMPLYEE_BY_IDD",
                                     "RECEIVE_UPDATE_EMPLOYEE_INFO_NEW",
                                     "UPDATE_NEW_ADD_EMPLOYEE_INFO",
                                     false,
                                     false};
const ChangeEntryDescription kRetiree{PersonDeclarationKind::ChangeRetiree,
                                      "TForm_UpdateTxygXx",
                                      "退休人员信息更改",
                                      xxlx::kChangeRetiree,
                                      "CHECK_MODIFY_TX_BY_IDD",
                                      "RECEIVE_UPDATE_TX_INFO_NEW",
                                      "UPDATE_TX_EMPLOYEE_INFO",
                                      true,
                                      true};

const char kSaved[] = "保存数据成功！";
const char kIdOnlyUpgrade[] = "只允许正常升位，不允许修改身份证号码！";

std::string Text(const QLineEdit* e) { return Trim(e->text().toStdString()); }
std::string Shown(const QComboBox* box) { return Trim(box->currentText().toStdString()); }
std::string Code(const QComboBox* box) {
    return Shown(box).empty() ? std::string() : TUtilForm::ComboItemCode(box, box->currentIndex());
}

// The colour of a field the user cannot change (clBtnFace).
void MarkPlain(QWidget* w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

}  // namespace

ChangeEntryState& ChangeState(PersonDeclarationKind kind) {
    static ChangeEntryState active, retiree;
    return kind == PersonDeclarationKind::ChangeRetiree ? retiree : active;
}

TChangeEntryWindow::TChangeEntryWindow(const ChangeEntryDescription& description, QWidget* parent)
    : WithFirstShow<QDialog>(parent),
      d_(description),
      ui(std::make_unique<Ui::TForm_UpdateZzygXx>()),
      SBQoRNEnAndSign1(NewSigningControl()) {
    ui->setupUi(this);
    setObjectName(QString::fromLatin1(d_.ClassName));
    setWindowTitle(QString::fromUtf8(d_.Caption));
    for (QDateEdit* date : findChildren<QDateEdit*>()) {
        PrepareDateEdit(date);
        SetDateBlank(date);
    }
    const std::pair<QComboBox*, TDataTable* (*)()> lists[] = {
        {ui->cbbAAC004, &TUtilBasicData::SystemStatu_AAC004},
        {ui->cbbAAC005, &TUtilBasicData::SystemStatu_AAC005},
        {ui->cbbAAC011, &TUtilBasicData::SystemStatu_AAC011},
        {ui->cbbAAC012, &TUtilBasicData::SystemStatu_AAC012},
        {ui->cbbBAEAF7, &TUtilBasicData::SystemStatu_BAEAF7},
        {ui->cbbAAC013, &TUtilBasicData::SystemStatu_AAC013},
        {ui->cbbAAC014, &TUtilBasicData::SystemStatu_AAC014},
        {ui->cbbAAC015, &TUtilBasicData::SystemStatu_AAC015},
        {ui->cbbAAC020, &TUtilBasicData::SystemStatu_AAC020},
        {ui->cbbAAC009, &TUtilBasicData::SystemStatu_AAC009},
        {ui->cbbAAC017, &TUtilBasicData::SystemStatu_AAC017},
        {ui->cbbBIAA05, &TUtilBasicData::SystemStatu_BIAA05},
        {ui->cbbBAEAF1, &TUtilBasicData::SystemStatu_BAEAF1},
        {ui->cbbBAEAP1, &TUtilBasicData::SystemStatu_BAEAF1},
        {ui->cbbBAEAP3, &TUtilBasicData::SystemStatu_BAEAF1},
        {ui->cbbBAEAP5, &TUtilBasicData::SystemStatu_BAEAF1},
        {ui->cbbBAEAP7, &TUtilBasicData::SystemStatu_BAEAF1},
        {ui->cbbAAC008, &TUtilBasicData::SystemStatu_AAC008},
        {ui->cbbAAB033, &TUtilBasicData::SystemStatu_AAB033},
        {ui->cbbBAEAI3, &TUtilBasicData::SystemStatu_BAEAI3},
    };
    for (const auto& [box, table] : lists)
        TUtilForm::FillComboBox(box, table(), "SJZD_LIST", "状态描述", "状态代码");
    ui->edtAAC001->setVisible(false);
    connect(ui->btn_Update, &QPushButton::clicked, this, &TChangeEntryWindow::btn_UpdateClick);
    connect(ui->btn1, &QPushButton::clicked, this, &QDialog::reject);
}

TChangeEntryWindow::~TChangeEntryWindow() = default;

void TChangeEntryWindow::FillByName(const TDataRecord& loaded) {
    for (int i = 0; i < loaded.Count(); ++i) {
        const std::string& field = loaded.GetName(i);
        const QString code = QString::fromStdString(field).toUpper();
        const std::string value = Trim(loaded.GetValue(field));
        if (auto* edit = findChild<QLineEdit*>(QStringLiteral("edt") + code)) {
            edit->setText(QString::fromStdString(value));
        } else if (auto* box = findChild<QComboBox*>(QStringLiteral("cbb") + code)) {
            SelectComboText(box, value);
        } else if (auto* date = findChild<QDateEdit*>(QStringLiteral("dtp") + code)) {
            if (!value.empty()) SetDateFromText(date, value);
        }
    }
}

void TChangeEntryWindow::OpenIdNumber() {
    MarkRequired(ui->edtAAC002);
    ui->edtAAC002->setEnabled(true);
}

void TChangeEntryWindow::ShowAsDetail() {
    ui->btn_Update->setVisible(false);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->edtAAC002, ui->cbbAAC013}) {
        MarkPlain(w);
        w->setEnabled(false);
    }
}

void TChangeEntryWindow::LockFilledEmploymentForm() {
    if (Shown(ui->cbbAAC013).empty()) return;
    MarkPlain(ui->cbbAAC013);
    ui->cbbAAC013->setEnabled(false);
}

void TChangeEntryWindow::FirstShow() {
    State().LoadedIdNumber = Text(ui->edtAAC002);
    if (d_.IdClosedForSixUnits && Trim(LoginState().UnitNo).rfind('6', 0) == 0)
        ui->edtAAC002->setEnabled(false);
}

bool TChangeEntryWindow::CheckInput() {
    // Not yet checked: the save is still to come.
    return true;
}

void TChangeEntryWindow::btn_UpdateClick() {
    if (!CheckInput()) return;
}

bool TChangeEntryWindow::IdChangeAllowed() { return true; }

PersonDeclarationRecord TChangeEntryWindow::BuildRecord() const {
    // Every field the kind sends, by the control named after it; the blanks
    // and the order are the record's.
    PersonDeclarationRecord r(d_.Kind);
    for (const std::string& field : r.Fields()) {
        const QString code = QString::fromStdString(field);
        if (const auto* edit = findChild<QLineEdit*>(QStringLiteral("edt") + code))
            r.Set(field, Text(edit));
        else if (const auto* box = findChild<QComboBox*>(QStringLiteral("cbb") + code))
            r.Set(field, Code(box));
        else if (const auto* date = findChild<QDateEdit*>(QStringLiteral("dtp") + code))
            r.Set(field, DateEditText(date));
    }
    r.Set("BAEA85", carried_.BAEA85);
    r.Set("BAEA92", carried_.BAEA92);
    r.Set("BAEA94", carried_.BAEA94);
    r.Set("BAEAP9", carried_.BAEAP9);
    const ChangeEntryState& state = State();
    r.Set("BAEBA6", state.ChangeMode == kChangeModeModify ? state.ChangeSerialNo : std::string());
    return r;
}

bool TChangeEntryWindow::SignAndSend(const PersonDeclarationRecord&) { return false; }

TForm_UpdateZzygXx::TForm_UpdateZzygXx(QWidget* parent) : TChangeEntryWindow(kActive, parent) {}
const ChangeEntryDescription& TForm_UpdateZzygXx::Kind() { return kActive; }

TForm_UpdateTxygXx::TForm_UpdateTxygXx(QWidget* parent) : TChangeEntryWindow(kRetiree, parent) {}
const ChangeEntryDescription& TForm_UpdateTxygXx::Kind() { return kRetiree; }

}  // namespace pwmt
