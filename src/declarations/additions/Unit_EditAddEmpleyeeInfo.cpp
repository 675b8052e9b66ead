#include "Unit_EditAddEmpleyeeInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "AdditionsCommon.h"
#include "MainUnitPWMT.h"
#include "SignedUpload.h"
#include "TextUtil.h"
#include "UnitUtilBasicData.h"
#include "UnitUtilForm.h"
#include "UnitUtilHttp.h"
#include "UnitUtilSystem.h"
#include "Unit_AddEmployeeDetial.h"
#include "Unit_QueryEmployeeToPsnr.h"
#include "WindowError.h"
#include "WindowSigning.h"
#include "ui_Unit_EditAddEmpleyeeInfo.h"

namespace pwmt {

QPointer<TForm_EditAddEmpleyeeInfo> Form_EditAddEmpleyeeInfo;

namespace {
const char kClass[] = "TForm_EditAddEmpleyeeInfo";
const char kLookup[] = "QUERY_ADD_EMPLOYEE_INFO_NEW";
const char kSaveNew[] = "RECEIVE_ADD_EMPLOYEE_INFO_NEW";
const char kSaveModify[] = "UPDATE_NEW_EMPLOYEE_INFO";
const char kInsured[] = "参保缴费";
const char kNotInsured[] = "未参保";
// Required fields: $00B4F1ED.
const QColor kRequired(237, 241, 180);

void SelectText(QComboBox* box, const std::string& text) {
    box->setCurrentIndex(box->findText(QString::fromStdString(text), Qt::MatchExactly));
}

void MarkRequired(QWidget* w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, kRequired);
    p.setColor(QPalette::Button, kRequired);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

std::string Text(const QLineEdit* e) { return Trim(e->text().toStdString()); }
}  // namespace

struct TForm_EditAddEmpleyeeInfo::Insurance {
    QCheckBox* Box;
    bool Has;
    QComboBox* Flag;
    QLineEdit* Base;
    InsuranceRule Rule;
};

TForm_EditAddEmpleyeeInfo::TForm_EditAddEmpleyeeInfo(QWidget* parent)
    : QDialog(parent), ui(new Ui::TForm_EditAddEmpleyeeInfo), signer_(NewSigningControl()) {
    ui->setupUi(this);
    for (QDateEdit* d : {ui->DbDateYl, ui->DbDateSy, ui->DbDateGs, ui->DbDateBear, ui->DbDateMedic, ui->DbDateAdd}) {
        PrepareDateEdit(d);
        SetDateBlank(d);
    }
    for (QComboBox* box : {ui->DbCbxYlBs, ui->DbCbxSyBs, ui->DbCbxGsBs, ui->DbCbxBearBs, ui->DbcbxMedicBs})
        TUtilForm::FillRzComboBox(box, TUtilBasicData::SystemStatu_BAEAF1(), "SJZD_LIST", "状态描述", "状态代码");
    KeyPressFilter::Install(ui->edtGsjs, &TUtilForm::DecimalKeyPress);
    KeyPressFilter::Install(ui->edtSyjs, &TUtilForm::DecimalKeyPress);
    ui->edtIDD->installEventFilter(this);

    const TForm_MainPWMT& login = LoginState();
    const Insurance injury{ui->cbGs, login.HasInjuryInsurance, ui->DbCbxGsBs, ui->edtGsjs, kInjuryRule};
    const Insurance maternity{ui->cbSy, login.HasMaternityInsurance, ui->DbCbxBearBs, ui->edtSyjs, kMaternityRule};
    connect(ui->cbGs, &QCheckBox::toggled, this, [this, injury] { InsuranceClick(injury); });
    connect(ui->cbSy, &QCheckBox::toggled, this, [this, maternity] { InsuranceClick(maternity); });
    // A flag box of injury or maternity follows its tick box.
    for (auto [flag, box] : {std::pair{ui->DbCbxGsBs, ui->cbGs}, std::pair{ui->DbCbxBearBs, ui->cbSy}}) {
        connect(flag, &QComboBox::activated, this, [flag, box] {
            if (box->isChecked()) SelectText(flag, kInsured);
            else flag->setCurrentIndex(-1);
        });
    }
    connect(ui->edtIDD, &QLineEdit::textEdited, this, &TForm_EditAddEmpleyeeInfo::IdEdited);
    connect(ui->SbBtnAdd, &QToolButton::clicked, this, &TForm_EditAddEmpleyeeInfo::SbBtnAddClick);
    connect(ui->btnOK, &QPushButton::clicked, this, &TForm_EditAddEmpleyeeInfo::btnOKClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TForm_EditAddEmpleyeeInfo::~TForm_EditAddEmpleyeeInfo() { delete ui; }

QLineEdit* TForm_EditAddEmpleyeeInfo::edtUnitNo() const { return ui->edtUnitNo; }
QLineEdit* TForm_EditAddEmpleyeeInfo::edtIDD() const { return ui->edtIDD; }
QToolButton* TForm_EditAddEmpleyeeInfo::SbBtnAdd() const { return ui->SbBtnAdd; }
QLineEdit* TForm_EditAddEmpleyeeInfo::edtPsnlNo() const { return ui->edtPsnlNo; }
QLineEdit* TForm_EditAddEmpleyeeInfo::edtName() const { return ui->edtName; }
QDateEdit* TForm_EditAddEmpleyeeInfo::DbDateYl() const { return ui->DbDateYl; }
QComboBox* TForm_EditAddEmpleyeeInfo::DbCbxYlBs() const { return ui->DbCbxYlBs; }
QDateEdit* TForm_EditAddEmpleyeeInfo::DbDateSy() const { return ui->DbDateSy; }
QComboBox* TForm_EditAddEmpleyeeInfo::DbCbxSyBs() const { return ui->DbCbxSyBs; }
QDateEdit* TForm_EditAddEmpleyeeInfo::DbDateGs() const { return ui->DbDateGs; }
QComboBox* TForm_EditAddEmpleyeeInfo::DbCbxGsBs() const { return ui->DbCbxGsBs; }
QDateEdit* TForm_EditAddEmpleyeeInfo::DbDateBear() const { return ui->DbDateBear; }
QComboBox* TForm_EditAddEmpleyeeInfo::DbCbxBearBs() const { return ui->DbCbxBearBs; }
QDateEdit* TForm_EditAddEmpleyeeInfo::DbDateMedic() const { return ui->DbDateMedic; }
QComboBox* TForm_EditAddEmpleyeeInfo::DbcbxMedicBs() const { return ui->DbcbxMedicBs; }
QDateEdit* TForm_EditAddEmpleyeeInfo::DbDateAdd() const { return ui->DbDateAdd; }
QLineEdit* TForm_EditAddEmpleyeeInfo::edtSbjgCode() const { return ui->edtSbjgCode; }
QCheckBox* TForm_EditAddEmpleyeeInfo::cbGs() const { return ui->cbGs; }
QLineEdit* TForm_EditAddEmpleyeeInfo::edtGsjs() const { return ui->edtGsjs; }
QLabel* TForm_EditAddEmpleyeeInfo::Labelgs() const { return ui->Labelgs; }
QCheckBox* TForm_EditAddEmpleyeeInfo::cbSy() const { return ui->cbSy; }
QLineEdit* TForm_EditAddEmpleyeeInfo::edtSyjs() const { return ui->edtSyjs; }
QLabel* TForm_EditAddEmpleyeeInfo::Labelsy() const { return ui->Labelsy; }
QPushButton* TForm_EditAddEmpleyeeInfo::btnOK() const { return ui->btnOK; }
QPushButton* TForm_EditAddEmpleyeeInfo::btnClose() const { return ui->btnClose; }

void TForm_EditAddEmpleyeeInfo::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TForm_EditAddEmpleyeeInfo::FormShow() {
    const TForm_MainPWMT& login = LoginState();
    for (QWidget* w : std::initializer_list<QWidget*>{ui->edtUnitNo, ui->edtSbjgCode, ui->edtIDD, ui->DbCbxYlBs})
        MarkRequired(w);
    SelectText(ui->DbCbxYlBs, kInsured);

    PresetInsuranceBoxes(ui->cbGs, ui->cbSy);
    if (Mode == entry_mode::kModify) {
        ui->edtGsjs->setText(QString::fromStdString(Row.InjuryBase));
        ui->edtSyjs->setText(QString::fromStdString(Row.MaternityBase));
        ui->cbGs->setChecked(Trim(Row.InjuryFlag) == kInsured);
        ui->cbSy->setChecked(Trim(Row.MaternityFlag) == kInsured);
    }
    ApplyFlagsFromBoxes();
    ui->Labelgs->setText(ui->Labelgs->text() + QString::fromStdString("(" + ShortestDecimal(login.InjuryBaseMin) + "--" +
                                                                      ShortestDecimal(login.InjuryBaseMax) + ")"));
    ui->Labelsy->setText(ui->Labelsy->text() +
                         QString::fromStdString("(" + ShortestDecimal(login.MaternityBaseMin) + "--" +
                                                ShortestDecimal(login.MaternityBaseMax) + ")"));
}

void TForm_EditAddEmpleyeeInfo::ApplyFlagsFromBoxes() {
    const QDate today = ServerDate();
    for (auto [box, flag, date] : {std::tuple{ui->cbGs, ui->DbCbxGsBs, ui->DbDateGs},
                                   std::tuple{ui->cbSy, ui->DbCbxBearBs, ui->DbDateBear}}) {
        if (box->isChecked()) {
            SelectText(flag, kInsured);
            date->setDate(today);
        } else {
            SelectText(flag, kNotInsured);
        }
    }
}

void TForm_EditAddEmpleyeeInfo::InsuranceClick(const Insurance& ins) {
    EnforceInsuranceRule(ins.Box, ins.Has, ins.Rule);
    if (ins.Box->isChecked()) {
        SelectText(ins.Flag, kInsured);
    } else {
        SelectText(ins.Flag, kNotInsured);
        ins.Base->clear();
    }
}

bool TForm_EditAddEmpleyeeInfo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->edtIDD) {
        if (event->type() == QEvent::FocusOut) {
            // Leaving the field for another control of this window, not a
            // message box or another window taking the focus.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !Text(ui->edtIDD).empty())
                edtIDDExit();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !Text(ui->edtIDD).empty()) {
                ui->edtGsjs->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::unique_ptr<TDataTableList> TForm_EditAddEmpleyeeInfo::Lookup(const std::string& id) {
    try {
        return TASCUtilHttp::SendAndParse(kLookup, {"DWBH", Text(ui->edtUnitNo), "SFZ", id}, rtPlain);
    } catch (const EASCException& e) {
        LogAndRaise(kClass, kLookup, e);
    }
}

void TForm_EditAddEmpleyeeInfo::edtIDDExit() {
    const std::string id = Text(ui->edtIDD);
    if (id.empty()) return;
    if (CharCount(id) != 15 && CharCount(id) != 18) {
        TUtilSystem::ShowInfo("身份证号码必须是15位或者18位！");
        return;
    }
    std::unique_ptr<TDataTableList> reply = Lookup(id);
    TDataTable* persons = reply->FindTable("AC1A_LIST");
    // A list without records names no person.
    if (persons && persons->Count() == 0) persons = nullptr;
    if (persons && persons->Count() == 1) {
        const TDataRecord& p = *persons->GetRecord(0);
        ui->edtIDD->setText(QString::fromStdString(p.GetValue("AAC002")));
        ui->edtPsnlNo->setText(QString::fromStdString(p.GetValue("AAC001")));
        ui->edtName->setText(QString::fromStdString(p.GetValue("AAC003")));
        if (!p.GetValue("BAEAF2").empty()) {
            TUtilForm::FormatDateField(persons, "BAEAF2");
            SetDateFromText(ui->DbDateYl, p.GetValue("BAEAF2"));
        }
        SelectText(ui->DbCbxSyBs, p.GetValue("BAEAP1"));
        SelectText(ui->DbCbxGsBs, p.GetValue("BAEAP3"));
        SelectText(ui->DbCbxBearBs, p.GetValue("BAEAP5"));
        SelectText(ui->DbcbxMedicBs, p.GetValue("BAEAP7"));
        personFromLookup_ = true;
    } else if (persons) {
        if (!Form_QueryEmployeeToPsnr) Form_QueryEmployeeToPsnr = new TForm_QueryEmployeeToPsnr(this);
        Form_QueryEmployeeToPsnr->Edt_Idd()->setText(QString::fromStdString(id));
        Form_QueryEmployeeToPsnr->Button1Click();
        ui->edtGsjs->setFocus(Qt::OtherFocusReason);
        if (Form_QueryEmployeeToPsnr->exec() == QDialog::Accepted) FillFromSearch();
    }
    if (persons) {
        ApplyFlagsFromBoxes();
        return;
    }
    ClearPerson();
    if (const TDataTable* msg = reply->FindTable("MSG"); msg && msg->Count() > 0) {
        const std::string text = msg->GetRecord(0)->GetValue("MSG");
        if (!Trim(text).empty()) TUtilSystem::ShowInfo(text);
    }
}

void TForm_EditAddEmpleyeeInfo::ClearPerson() {
    ui->edtPsnlNo->clear();
    ui->edtName->clear();
    for (QComboBox* box : {ui->DbCbxSyBs, ui->DbCbxGsBs, ui->DbCbxBearBs, ui->DbcbxMedicBs}) box->setCurrentIndex(-1);
    for (QDateEdit* d : {ui->DbDateSy, ui->DbDateGs, ui->DbDateBear, ui->DbDateMedic}) SetDateBlank(d);
    personFromLookup_ = false;
}

void TForm_EditAddEmpleyeeInfo::IdEdited() {
    // The person shown belongs to the number that was there before: never
    // let it travel with another number.
    if (!personFromLookup_) return;
    ClearPerson();
    ui->DbDateYl->setDate(ServerDate());
}

void TForm_EditAddEmpleyeeInfo::SbBtnAddClick() {
    if (!Form_QueryEmployeeToPsnr) Form_QueryEmployeeToPsnr = new TForm_QueryEmployeeToPsnr(this);
    Form_QueryEmployeeToPsnr->Edt_Idd()->clear();
    TUtilForm::ClearGrid(Form_QueryEmployeeToPsnr->Adv_Employee());
    if (Form_QueryEmployeeToPsnr->exec() == QDialog::Accepted) FillFromSearch();
}

void TForm_EditAddEmpleyeeInfo::FillFromSearch() {
    TForm_QueryEmployeeToPsnr& search = *Form_QueryEmployeeToPsnr;
    ui->edtIDD->setText(QString::fromStdString(search.CurrentCell("公民身份号码")));
    ui->edtPsnlNo->setText(QString::fromStdString(search.CurrentCell("个人编号")));
    ui->edtName->setText(QString::fromStdString(Trim(search.CurrentCell("姓名"))));
    if (const std::string since = search.CurrentCell("养老参保日期"); !Trim(since).empty())
        SetDateFromText(ui->DbDateYl, since);
    SelectText(ui->DbCbxSyBs, search.CurrentCell("失业参保标志"));
    SelectText(ui->DbCbxGsBs, search.CurrentCell("工伤参保标志"));
    SelectText(ui->DbCbxBearBs, search.CurrentCell("生育参保标志"));
    SelectText(ui->DbcbxMedicBs, search.CurrentCell("医疗参保标志"));
    personFromLookup_ = true;
}

void TForm_EditAddEmpleyeeInfo::btnOKClick() {
    const TForm_MainPWMT& login = LoginState();
    auto stop = [](const char* message, QWidget* focus = nullptr) {
        TUtilSystem::ShowInfo(message);
        if (focus) focus->setFocus(Qt::OtherFocusReason);
    };
    if (Text(ui->edtUnitNo).empty()) return stop("单位编号不能为空！");
    if (Text(ui->edtIDD).empty()) return stop("身份证号码不能为空！", ui->edtIDD);
    if (Text(ui->edtPsnlNo).empty()) return stop("个人编号不能为空！");
    if (Trim(ui->DbCbxYlBs->currentText().toStdString()).empty()) return stop("养老标志不能为空！", ui->DbCbxYlBs);

    auto baseOutside = [](const QLineEdit* base, double min, double max) {
        const double value = StrToFloatStrict(base->text().toStdString());
        return value < min - 0.001 || value > max + 0.001;
    };
    if (ui->cbGs->isChecked()) {
        if (Text(ui->edtGsjs).empty()) return stop("工伤缴费基数不能为空！", ui->edtGsjs);
        if (baseOutside(ui->edtGsjs, login.InjuryBaseMin, login.InjuryBaseMax))
            return stop("工伤缴费基数不在规定范围！", ui->edtGsjs);
        if (login.HasMaternityInsurance && !ui->cbSy->isChecked()) return stop(kMaternityRequiredText);
    }
    if (ui->cbSy->isChecked()) {
        if (Text(ui->edtSyjs).empty()) return stop("生育缴费基数不能为空！", ui->edtSyjs);
        if (baseOutside(ui->edtSyjs, login.MaternityBaseMin, login.MaternityBaseMax))
            return stop("生育缴费基数不在规定范围！", ui->edtSyjs);
        if (login.HasInjuryInsurance && !ui->cbGs->isChecked()) return stop(kInjuryRequiredText);
    }
    if (login.HaveToSgssyJs && ui->cbGs->isChecked() && ui->cbSy->isChecked() && Text(ui->edtGsjs) != Text(ui->edtSyjs))
        return stop("工伤生育缴费基数必须一致！", ui->edtGsjs);
    const QDate today = ServerDate();
    if (DateEditText(ui->DbDateAdd, "yyyyMMdd") > today.toString(QStringLiteral("yyyyMMdd")).toStdString() &&
        TUtilSystem::ShowQuestion("当前的增员时间超过今天的日期,是否继续?") != mrYes) {
        ui->DbDateAdd->setFocus(Qt::OtherFocusReason);
        return;
    }

    const bool modify = Mode == entry_mode::kModify;
    const bool either = ui->cbGs->isChecked() || ui->cbSy->isChecked();
    KeySession key(*signer_);
    if (!key.Open()) return;

    auto record = std::make_unique<TDataRecord>();
    auto set = [&](const char* field, const std::string& value) { record->SetValue(field, value); };
    auto code = [](const QComboBox* box) {
        return Trim(box->currentText().toStdString()).empty() ? std::string()
                                                               : TUtilForm::ComboItemCode(box, box->currentIndex());
    };
    set("AAB001", Text(ui->edtUnitNo));
    set("AAC001", Text(ui->edtPsnlNo));
    set("AAC002", Text(ui->edtIDD));
    set("AAC003", Text(ui->edtName));
    set("BAEAF2", DateEditText(ui->DbDateYl));
    set("BAEAF1", code(ui->DbCbxYlBs));
    set("BAEAP2", DateEditText(ui->DbDateSy));
    set("BAEAP1", code(ui->DbCbxSyBs));
    set("BAEAP4", DateEditText(ui->DbDateGs));
    set("BAEAP3", ui->cbGs->isChecked() ? "001" : "000");
    set("BAEAP6", DateEditText(ui->DbDateBear));
    set("BAEAP5", ui->cbSy->isChecked() ? "001" : "000");
    set("BAEAP8", DateEditText(ui->DbDateMedic));
    set("BAEAP7", code(ui->DbcbxMedicBs));
    set("BAEAD0", DateEditText(ui->DbDateAdd));
    set("AAB034", Text(ui->edtSbjgCode));
    set("BAEA88", "2");
    set("BAEAQ6", "0");
    set("BAEBA7", Trim(BAEBA7));
    set("BAEA87", ui->edtGsjs->text().toStdString());
    set("BAEA89", ui->edtSyjs->text().toStdString());
    set("XGBZ", (either || modify) ? "1" : "0");

    const std::string text =
        SignedText::Head(today, record->GetValue("AAB001")) +
        SignedText::PersonPart(xxlx::kAddition, record->GetValue("AAC001"), record->GetValue("AAC002"), either, modify);
    std::optional<SignatureRecord> signature = key.Sign(xxlx::kAddition, text, today);
    if (!signature) return;
    signature->AppendTo(*record);
    TDataTableList payload;
    auto table = std::make_unique<TDataTable>("AC6C");
    table->AddRecord(std::move(record));
    payload.AddTable(std::move(table));
    SendUpload(kClass, modify ? kSaveModify : kSaveNew, payload);

    if (!modify) {
        ui->edtIDD->clear();
        ui->edtPsnlNo->clear();
        ui->edtName->clear();
        personFromLookup_ = false;
        ui->DbDateYl->setDate(today);
        ui->DbDateAdd->setDate(today);
    }
    if (Form_AddEmployeeDetial)
        Form_AddEmployeeDetial->QueryDeclarationList(Text(ui->edtUnitNo), "", "", "2",
                                                     Form_AddEmployeeDetial->CheckBox1()->isChecked());
    if (!modify) {
        TUtilSystem::ShowInfo("录入数据成功！");
        return;
    }
    TUtilSystem::ShowInfo("修改数据成功！");
    accept();
}

}  // namespace pwmt
