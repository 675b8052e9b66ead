/*
 * Entry dialog for one staff addition, either a new one or the re-edit of an unsubmitted
 * declaration. SetUpNew or SetUpModify fills the fields and mode_ before exec. FirstShow then
 * marks required inputs and presets the injury and maternity tick boxes, using modify_ in modify
 * mode. Leaving the identity number runs a lookup: one match fills the person directly, several
 * open the shared search dialog, and none clears the person. On 确定 the save runs ValidateInput,
 * BuildRecord and SignAndSend in that order, then announces the change.
 */
#include "declarations/additions/Unit_EditAddEmpleyeeInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "business/SignedUpload.h"
#include "business/WindowSigning.h"
#include "declarations/additions/Unit_QueryEmployeeToPsnr.h"
#include "declarations/common/DeclarationChanges.h"
#include "declarations/common/EntryChecks.h"
#include "declarations/common/InsuranceRules.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitLog.h"
#include "foundation/UnitUtilBasicData.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/DateEdits.h"
#include "foundation/ui/InputNames.h"
#include "foundation/ui/UnitUtilForm.h"
#include "shell/LoginState.h"
#include "ui_Unit_EditAddEmpleyeeInfo.h"

namespace pwmt {

// Shared handle to the window; QPointer turns null when the window is destroyed.
QPointer<TForm_EditAddEmpleyeeInfo> Form_EditAddEmpleyeeInfo;

namespace {
const char kClass[] = "TForm_EditAddEmpleyeeInfo";
// The same lookup service is used by the search dialog; the two save services are chosen by mode_
// in SignAndSend.
const char kLookup[] = "QUERY_ADD_EMPLOYEE_INFO_NEW";
const char kSaveNew[] = "RECEIVE_ADD_EMPLOYEE_INFO_NEW";
const char kSaveModify[] = "UPDATE_NEW_EMPLOYEE_INFO";
// Trimmed text of an edit; every emptiness check below goes through it, so a field holding only
// spaces counts as empty.
std::string Text(const QLineEdit* e) { return Trim(e->text().toStdString()); }
}  // namespace

TForm_EditAddEmpleyeeInfo::TForm_EditAddEmpleyeeInfo(QWidget* parent)
    : WithFirstShow<QDialog>(parent),
      ui(std::make_unique<Ui::TForm_EditAddEmpleyeeInfo>()),
      signer_(NewSigningControl()) {
    ui->setupUi(this);
    // Each edit is announced by its own label, not by its group box.
    NameInputsByTheirLabels(this);
    // All six date edits start blank until a seed, a lookup or a tick box sets them.
    for (QDateEdit* d : {ui->DbDateYl, ui->DbDateSy, ui->DbDateGs, ui->DbDateBear, ui->DbDateMedic,
                         ui->DbDateAdd}) {
        PrepareDateEdit(d);
        SetDateBlank(d);
    }
    // Every flag box lists the same status table, showing 状态描述 and keeping 状态代码 as the item code
    // that BuildRecord's code() sends.
    for (QComboBox* box :
         {ui->DbCbxYlBs, ui->DbCbxSyBs, ui->DbCbxGsBs, ui->DbCbxBearBs, ui->DbcbxMedicBs})
        TUtilForm::FillRzComboBox(box, TUtilBasicData::SystemStatu_BAEAF1(), "SJZD_LIST",
                                  "状态描述", "状态代码");
    // Only the two base edits get the decimal key filter; the identity edit goes through this
    // window's own eventFilter instead.
    KeyPressFilter::Install(ui->edtGsjs, &TUtilForm::DecimalKeyPress);
    KeyPressFilter::Install(ui->edtSyjs, &TUtilForm::DecimalKeyPress);
    ui->edtIDD->installEventFilter(this);

    const TLoginState& login = LoginState();
    // Each tick box is paired with its login permission, its flag box, its base edit and its rule,
    // and WireInsuranceBoxes receives both pairs.
    const InsuranceBox injury{ui->cbGs, login.HasInjuryInsurance, ui->DbCbxGsBs, ui->edtGsjs,
                              kInjuryRule};
    const InsuranceBox maternity{ui->cbSy, login.HasMaternityInsurance, ui->DbCbxBearBs,
                                 ui->edtSyjs, kMaternityRule};
    WireInsuranceBoxes(this, injury, maternity);
    // A flag box of injury or maternity follows its tick box.
    for (auto [flag, box] :
         {std::pair{ui->DbCbxGsBs, ui->cbGs}, std::pair{ui->DbCbxBearBs, ui->cbSy}}) {
        // A pick in the injury or maternity flag box is overridden at once: ticked resets it to
        // the insured text and unticked empties it, so only the tick box decides that flag.
        connect(flag, &QComboBox::activated, this, [flag, box] {
            if (box->isChecked())
                SelectComboText(flag, kInsuredText);
            else
                flag->setCurrentIndex(-1);
        });
    }
    connect(ui->edtIDD, &QLineEdit::textEdited, this, &TForm_EditAddEmpleyeeInfo::IdEdited);
    connect(ui->SbBtnAdd, &QToolButton::clicked, this, &TForm_EditAddEmpleyeeInfo::SbBtnAddClick);
    connect(ui->btnOK, &QPushButton::clicked, this, &TForm_EditAddEmpleyeeInfo::btnOKClick);
    connect(ui->btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TForm_EditAddEmpleyeeInfo::~TForm_EditAddEmpleyeeInfo() = default;

void TForm_EditAddEmpleyeeInfo::SetUpNew(const AdditionRecord& seed) {
    // mode_ set to new makes SignAndSend use kSaveNew, and serial_ is cleared so the serial of an
    // earlier re-edit does not travel with it.
    mode_ = entry_mode::kNew;
    serial_.clear();
    ui->SbBtnAdd->setVisible(true);
    ui->edtUnitNo->setText(QString::fromStdString(seed.UnitNo));
    SetDateFromText(ui->DbDateAdd, seed.AddDate);
    SetDateFromText(ui->DbDateYl, seed.PensionDate);
    ui->edtSbjgCode->setText(QString::fromStdString(seed.AgencyCode));
}

void TForm_EditAddEmpleyeeInfo::SetUpModify(const ModifiedAddition& row) {
    const AdditionRecord& r = row.Record;
    mode_ = entry_mode::kModify;
    // modify_ keeps the whole row because FirstShow later reads its bases and flag texts; this
    // must therefore run before the window is shown.
    modify_ = row;
    ui->SbBtnAdd->setVisible(false);
    // The identity number is locked, so typing another number cannot replace the person of the
    // declaration being re-edited.
    ui->edtIDD->setEnabled(false);
    ui->edtUnitNo->setText(QString::fromStdString(r.UnitNo));
    ui->edtIDD->setText(QString::fromStdString(r.IdNumber));
    ui->edtName->setText(QString::fromStdString(r.Name));
    ui->edtPsnlNo->setText(QString::fromStdString(r.PersonalNo));
    // Both dates default to the server's today and are overwritten only when the row holds a
    // non-blank date.
    ui->DbDateYl->setDate(ServerDate());
    ui->DbDateAdd->setDate(ServerDate());
    if (!Trim(r.PensionDate).empty()) SetDateFromText(ui->DbDateYl, r.PensionDate);
    if (!Trim(r.AddDate).empty()) SetDateFromText(ui->DbDateAdd, r.AddDate);
    // What the window shows but does not let the user change travels back
    // unchanged: a re-edit must not blank the person's other insurances.
    SelectComboText(ui->DbCbxSyBs, Trim(row.UnemploymentFlagText));
    SelectComboText(ui->DbcbxMedicBs, Trim(row.MedicalFlagText));
    if (!Trim(r.UnemploymentDate).empty()) SetDateFromText(ui->DbDateSy, Trim(r.UnemploymentDate));
    if (!Trim(r.MedicalDate).empty()) SetDateFromText(ui->DbDateMedic, Trim(r.MedicalDate));
    ui->edtSbjgCode->setText(QString::fromStdString(Trim(r.AgencyCode)));
    // The serial identifies the declaration being re-edited, and BuildRecord sends it back.
    serial_ = Trim(r.Serial);
}

int TForm_EditAddEmpleyeeInfo::OpenNew(const AdditionRecord& seed) {
    SetUpNew(seed);
    // exec blocks until the dialog closes; in new mode btnOKClick leaves the dialog open, so
    // several people can be entered in one session.
    return exec();
}

int TForm_EditAddEmpleyeeInfo::OpenModify(const ModifiedAddition& row) {
    SetUpModify(row);
    return exec();
}

// The pension flag is always preset to the insured text. The tick boxes are preset first and, in
// modify mode, then replaced by the row's own flags, compared trimmed against kInsuredText.
void TForm_EditAddEmpleyeeInfo::FirstShow() {
    const TLoginState& login = LoginState();
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui->edtUnitNo, ui->edtSbjgCode, ui->edtIDD, ui->DbCbxYlBs})
        MarkRequired(w);
    SelectComboText(ui->DbCbxYlBs, kInsuredText);

    PresetInsuranceBoxes(ui->cbGs, ui->cbSy);
    if (mode_ == entry_mode::kModify) {
        ui->edtGsjs->setText(QString::fromStdString(modify_.Record.InjuryBase));
        ui->edtSyjs->setText(QString::fromStdString(modify_.Record.MaternityBase));
        ui->cbGs->setChecked(Trim(modify_.InjuryFlagText) == kInsuredText);
        ui->cbSy->setChecked(Trim(modify_.MaternityFlagText) == kInsuredText);
    }
    // This runs after the ticks are final, so each flag box and date matches its tick box.
    ApplyFlagsFromBoxes();
    // The allowed base range from the login is appended to each label's designed text.
    ui->Labelgs->setText(ui->Labelgs->text() + QString::fromStdString(BaseRangeText(
                                                   login.InjuryBaseMin, login.InjuryBaseMax)));
    ui->Labelsy->setText(
        ui->Labelsy->text() +
        QString::fromStdString(BaseRangeText(login.MaternityBaseMin, login.MaternityBaseMax)));
}

// Ticked puts the insured flag and the server's today on that insurance. Unticked puts the
// not-insured flag, and the date keeps whatever it held.
void TForm_EditAddEmpleyeeInfo::ApplyFlagsFromBoxes() {
    const QDate today = ServerDate();
    for (auto [box, flag, date] : {std::tuple{ui->cbGs, ui->DbCbxGsBs, ui->DbDateGs},
                                   std::tuple{ui->cbSy, ui->DbCbxBearBs, ui->DbDateBear}}) {
        if (box->isChecked()) {
            SelectComboText(flag, kInsuredText);
            date->setDate(today);
        } else {
            SelectComboText(flag, kNotInsuredText);
        }
    }
}

bool TForm_EditAddEmpleyeeInfo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->edtIDD) {
        if (event->type() == QEvent::FocusOut) {
            // Leaving the field for another control of this window, not a
            // message box or another window taking the focus.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
                !Text(ui->edtIDD).empty())
                edtIDDExit();
        } else if (event->type() == QEvent::KeyPress) {
            // Enter or Return with a number moves focus to the injury base with a tab reason. That
            // focus-out passes the check above and runs edtIDDExit, and returning true keeps the
            // key from reaching the dialog.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !Text(ui->edtIDD).empty()) {
                ui->edtGsjs->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    // Everything else, including a focus-out with an empty number, goes on to QDialog.
    return QDialog::eventFilter(watched, event);
}

// The AC1A_LIST table decides the case: exactly one record fills the person here, more records let
// the clerk pick in the search dialog, and no table or an empty one clears the person and shows
// the server's MSG text if there is one.
void TForm_EditAddEmpleyeeInfo::edtIDDExit() {
    const std::string id = Text(ui->edtIDD);
    if (id.empty()) return;
    // Only lengths 15 and 18 go to the server; any other length stops here with the message and
    // keeps the typed number.
    if (CharCount(id) != 15 && CharCount(id) != 18) {
        TUtilSystem::ShowInfo("身份证号码必须是15位或者18位！");
        return;
    }
    std::unique_ptr<TDataTableList> reply =
        SendLogged(kClass, kLookup, {"DWBH", Text(ui->edtUnitNo), "SFZ", id}, rtPlain);
    TDataTable* persons = reply->FindTable("AC1A_LIST");
    // A list without records names no person.
    if (persons && persons->Count() == 0) persons = nullptr;
    if (persons && persons->Count() == 1) {
        const TDataRecord& p = *persons->GetRecord(0);
        ui->edtIDD->setText(QString::fromStdString(p.GetValue("AAC002")));
        ui->edtPsnlNo->setText(QString::fromStdString(p.GetValue("AAC001")));
        ui->edtName->setText(QString::fromStdString(p.GetValue("AAC003")));
        if (!p.GetValue("BAEAF2").empty()) {
            // BAEAF2 is formatted inside the table before it is read again, so SetDateFromText
            // receives the formatted text.
            TUtilForm::FormatDateField(persons, "BAEAF2");
            SetDateFromText(ui->DbDateYl, p.GetValue("BAEAF2"));
        }
        SelectComboText(ui->DbCbxSyBs, p.GetValue("BAEAP1"));
        SelectComboText(ui->DbCbxGsBs, p.GetValue("BAEAP3"));
        SelectComboText(ui->DbCbxBearBs, p.GetValue("BAEAP5"));
        SelectComboText(ui->DbcbxMedicBs, p.GetValue("BAEAP7"));
        // Marks the shown person as found under the current number, which IdEdited relies on.
        personFromLookup_ = true;
    } else if (persons) {
        // The search dialog is created once with this window as parent and reused; it is recreated
        // only after the QPointer has gone null.
        if (!Form_QueryEmployeeToPsnr)
            Form_QueryEmployeeToPsnr = new TForm_QueryEmployeeToPsnr(this);
        Form_QueryEmployeeToPsnr->Edt_Idd()->setText(QString::fromStdString(id));
        // The search runs for the same number first, so the dialog opens with the matches already
        // listed.
        Form_QueryEmployeeToPsnr->Button1Click();
        ui->edtGsjs->setFocus(Qt::OtherFocusReason);
        if (Form_QueryEmployeeToPsnr->exec() == QDialog::Accepted) FillFromSearch();
    }
    // Any non-empty list, whether a person was picked or not, re-applies the injury and maternity
    // flags from the tick boxes, because fills from the agency overwrite those flag boxes.
    if (persons) {
        ApplyFlagsFromBoxes();
        return;
    }
    // No person was found, so the previous person must not stay with this number.
    ClearPerson();
    if (const TDataTable* msg = reply->FindTable("MSG"); msg && msg->Count() > 0) {
        const std::string text = msg->GetRecord(0)->GetValue("MSG");
        if (!Trim(text).empty()) TUtilSystem::ShowInfo(text);
    }
}

// Clears everything a lookup fills except the identity number and the pension date; IdEdited
// resets the pension date itself.
void TForm_EditAddEmpleyeeInfo::ClearPerson() {
    ui->edtPsnlNo->clear();
    ui->edtName->clear();
    for (QComboBox* box : {ui->DbCbxSyBs, ui->DbCbxGsBs, ui->DbCbxBearBs, ui->DbcbxMedicBs})
        box->setCurrentIndex(-1);
    for (QDateEdit* d : {ui->DbDateSy, ui->DbDateGs, ui->DbDateBear, ui->DbDateMedic})
        SetDateBlank(d);
    personFromLookup_ = false;
}

// textEdited fires only on typing, not on setText, so fills by lookup or search do not clear what
// they just filled.
void TForm_EditAddEmpleyeeInfo::IdEdited() {
    // The person shown belongs to the number that was there before: never
    // let it travel with another number.
    if (!personFromLookup_) return;
    ClearPerson();
    ui->DbDateYl->setDate(ServerDate());
}

void TForm_EditAddEmpleyeeInfo::SbBtnAddClick() {
    // The number and grid of an earlier search are cleared so an old row cannot be confirmed by
    // mistake.
    if (!Form_QueryEmployeeToPsnr) Form_QueryEmployeeToPsnr = new TForm_QueryEmployeeToPsnr(this);
    Form_QueryEmployeeToPsnr->Edt_Idd()->clear();
    TUtilForm::ClearGrid(Form_QueryEmployeeToPsnr->Adv_Employee());
    if (Form_QueryEmployeeToPsnr->exec() == QDialog::Accepted) FillFromSearch();
}

// Reads the search grid's current row by column title, so these titles must match those set in the
// search dialog; the pension date is kept when the row has none.
void TForm_EditAddEmpleyeeInfo::FillFromSearch() {
    TForm_QueryEmployeeToPsnr& search = *Form_QueryEmployeeToPsnr;
    ui->edtIDD->setText(QString::fromStdString(search.CurrentCell("公民身份号码")));
    ui->edtPsnlNo->setText(QString::fromStdString(search.CurrentCell("个人编号")));
    ui->edtName->setText(QString::fromStdString(Trim(search.CurrentCell("姓名"))));
    if (const std::string since = search.CurrentCell("养老参保日期"); !Trim(since).empty())
        SetDateFromText(ui->DbDateYl, since);
    SelectComboText(ui->DbCbxSyBs, search.CurrentCell("失业参保标志"));
    SelectComboText(ui->DbCbxGsBs, search.CurrentCell("工伤参保标志"));
    SelectComboText(ui->DbCbxBearBs, search.CurrentCell("生育参保标志"));
    SelectComboText(ui->DbcbxMedicBs, search.CurrentCell("医疗参保标志"));
    personFromLookup_ = true;
}

void TForm_EditAddEmpleyeeInfo::btnOKClick() {
    // Nothing else runs when a check fails or signing stops; the record is built from the fields
    // before any of them is cleared.
    if (!ValidateInput()) return;
    if (!SignAndSend(BuildRecord())) return;

    const bool modify = mode_ == entry_mode::kModify;
    const QDate today = ServerDate();
    // A new entry keeps the unit, agency code, flags and bases for the next person; it only clears
    // the person and resets both dates.
    if (!modify) {
        ui->edtIDD->clear();
        ui->edtPsnlNo->clear();
        ui->edtName->clear();
        personFromLookup_ = false;
        ui->DbDateYl->setDate(today);
        ui->DbDateAdd->setDate(today);
    }
    // The declaration is on the server: a list that fails to refresh must not
    // make the clerk believe it was not saved.
    try {
        DeclarationChanges::Announce(
            {DeclarationKind::Addition,
             modify ? DeclarationEvent::EntryModified : DeclarationEvent::EntrySaved,
             Text(ui->edtUnitNo)});
    } catch (const std::exception& e) {
        TUtilLog::LogError(kClass, kClass, e.what(), "QUERY_AC6C");
    }
    // New mode stays open for the next entry, while modify mode closes with Accepted, which
    // OpenModify returns.
    if (!modify) {
        TUtilSystem::ShowInfo("录入数据成功！");
        return;
    }
    TUtilSystem::ShowInfo("修改数据成功！");
    accept();
}

bool TForm_EditAddEmpleyeeInfo::ValidateInput() {
    // Stops at the first rule that fails, shows its message and focuses the field when one is
    // given; the injury and maternity rules use this same stop.
    auto stop = [](const char* message, QWidget* focus = nullptr) {
        TUtilSystem::ShowInfo(message);
        if (focus) focus->setFocus(Qt::OtherFocusReason);
        return false;
    };
    if (Text(ui->edtUnitNo).empty()) return stop("单位编号不能为空！");
    if (Text(ui->edtIDD).empty()) return stop("身份证号码不能为空！", ui->edtIDD);
    if (Text(ui->edtPsnlNo).empty()) return stop("个人编号不能为空！");
    if (Trim(ui->DbCbxYlBs->currentText().toStdString()).empty())
        return stop("养老标志不能为空！", ui->DbCbxYlBs);

    if (!CheckInjuryAndMaternity(
            ui->cbGs, ui->cbSy, ui->edtGsjs, ui->edtSyjs,
            [&](const std::string& m, QWidget* focus) { return stop(m.c_str(), focus); }))
        return false;
    const QDate today = ServerDate();
    // Both sides are fixed-width yyyyMMdd text, so string order equals date order; an add date
    // later than today needs an explicit yes to go on.
    if (DateEditText(ui->DbDateAdd, "yyyyMMdd") >
            today.toString(QStringLiteral("yyyyMMdd")).toStdString() &&
        TUtilSystem::ShowQuestion("当前的增员时间超过今天的日期,是否继续?") != mrYes) {
        ui->DbDateAdd->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

AdditionRecord TForm_EditAddEmpleyeeInfo::BuildRecord() const {
    // A box showing blank text sends an empty code, so ComboItemCode is never asked about a box
    // that shows nothing.
    auto code = [](const QComboBox* box) {
        return Trim(box->currentText().toStdString()).empty()
                   ? std::string()
                   : TUtilForm::ComboItemCode(box, box->currentIndex());
    };
    const bool either = ui->cbGs->isChecked() || ui->cbSy->isChecked();
    AdditionRecord r;
    r.UnitNo = Text(ui->edtUnitNo);
    r.PersonalNo = Text(ui->edtPsnlNo);
    r.IdNumber = Text(ui->edtIDD);
    r.Name = Text(ui->edtName);
    r.PensionDate = DateEditText(ui->DbDateYl);
    r.PensionFlag = code(ui->DbCbxYlBs);
    r.UnemploymentDate = DateEditText(ui->DbDateSy);
    r.UnemploymentFlag = code(ui->DbCbxSyBs);
    r.InjuryDate = DateEditText(ui->DbDateGs);
    // The injury and maternity flags come from the tick boxes, not from their flag boxes.
    r.InjuryFlag = ui->cbGs->isChecked() ? kDeclaredFlag : kNotDeclaredFlag;
    r.MaternityDate = DateEditText(ui->DbDateBear);
    r.MaternityFlag = ui->cbSy->isChecked() ? kDeclaredFlag : kNotDeclaredFlag;
    r.MedicalDate = DateEditText(ui->DbDateMedic);
    r.MedicalFlag = code(ui->DbcbxMedicBs);
    r.AddDate = DateEditText(ui->DbDateAdd);
    r.AgencyCode = Text(ui->edtSbjgCode);
    r.Serial = Trim(serial_);
    r.InjuryBase = ui->edtGsjs->text().toStdString();
    r.MaternityBase = ui->edtSyjs->text().toStdString();
    // ChangeMark is "1" when either insurance is ticked or this is a re-edit; a new entry with
    // neither ticked sends "0".
    r.ChangeMark = (either || mode_ == entry_mode::kModify) ? "1" : "0";
    return r;
}

// Returns false before anything is sent if the key does not open or signing yields no signature.
// The signed text repeats the date, the unit, the person's numbers and the same either/modify
// choices.
bool TForm_EditAddEmpleyeeInfo::SignAndSend(AdditionRecord record) {
    const bool modify = mode_ == entry_mode::kModify;
    const bool either = ui->cbGs->isChecked() || ui->cbSy->isChecked();
    const QDate today = ServerDate();
    KeySession key(*signer_);
    if (!key.Open()) return false;
    std::unique_ptr<TDataRecord> wire = record.ToWire(AdditionRecord::Road::Entry);
    const std::string text =
        SignedText::Head(today, record.UnitNo) +
        SignedText::PersonPart(xxlx::kAddition, record.PersonalNo, record.IdNumber, either, modify);
    std::optional<SignatureRecord> signature = key.Sign(xxlx::kAddition, text, today);
    if (!signature) return false;
    // The signature travels inside the same record as table AC6C, to kSaveModify in modify mode
    // and to kSaveNew otherwise.
    signature->AppendTo(*wire);
    SaveUpload(kClass, modify ? kSaveModify : kSaveNew, OneTablePayload("AC6C", std::move(wire)));
    return true;
}

}  // namespace pwmt
