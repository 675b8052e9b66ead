/*
 * The dialog where a clerk enters one person's first-enrolment declaration, or re-edits or copies
 * one from the list. The constructor fills every dictionary list and wires the key filters, the
 * insurance boxes and the farmer-worker guards. SetUpNew or SetUpModify must fill the form before
 * it is first shown, because FirstShow reads mode_ and the row flags they leave behind. On OK the
 * dialog runs Validate, then BuildRecord, then SignAndSend, which signs with the key, uploads and
 * announces the change to the list. While filling_ is set, the pension date does not rewrite the
 * account month.
 */
#include "declarations/first_enrolments/Unit_AddEmployeePsnlInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "business/AgencyCode.h"
#include "business/ListDescription.h"
#include "business/SignedUpload.h"
#include "business/WindowSigning.h"
#include "declarations/common/DeclarationChanges.h"
#include "declarations/common/EntryChecks.h"
#include "declarations/common/InsuranceRules.h"
#include "foundation/DateText.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitCommonExp.h"
#include "foundation/UnitLog.h"
#include "foundation/UnitUtilBasicData.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/DateEdits.h"
#include "foundation/ui/InputNames.h"
#include "foundation/ui/UnitUtilForm.h"
#include "shell/LoginState.h"
#include "ui_Unit_AddEmployeePsnlInfo.h"

namespace pwmt {

// The one open entry dialog; a QPointer goes null by itself once the dialog is destroyed.
QPointer<TForm_AddEmployeePsnlInfo> Form_AddEmployeePsnlInfo;

namespace {
const char kClass[] = "TForm_AddEmployeePsnlInfo";
// Sends the unit number and an ID number; a non-empty MSG in the reply is a refusal. It runs when
// the ID field loses focus and again just before a new entry is uploaded.
const char kCheckId[] = "CHECK_NEWADD_EMPLYEE_BY_IDD_NEW";
// The save request for a new entry; SignAndSend uses kSaveModify instead when mode_ is
// kModeModify.
const char kSaveNew[] = "RECEIVE_UPDATE_EMPLOYEE_INFO_NEW";
const char kSaveModify[] = "UPDATE_NEW_ADD_EMPLOYEE_INFO";
// mode_ holds one of these two texts, and every modify-only branch compares it with kModeModify.
const char kModeNew[] = "新增";
const char kModeModify[] = "修改";
// These texts are compared with what the lists show, so they must equal the dictionary item texts
// exactly.
const char kFarmerWorker[] = "农民工";
const char kNotFarmerWorker[] = "非农民工";
const char kFarmer[] = "农民";
const char kRuralHousehold[] = "农村（农业户口）";
const char kSaved[] = "保存数据成功！";
const char kPensionThisYear[] = "养老参保日期必须为当年且不能超过当前月份！";
const char kRegionNote[] =
    "参加工作时间、养老参保日期、建立个人帐户年月默认为当前日期，如有变动请到当地社保窗口进行变更，"
    "网上申报不能修改此信息。";
const char kRegionZeroNote[] = "如需参加工伤、生育保险，请勾选相应选项。否则请取消勾选！";
// A list row shows codes as texts; a code that is no item's text is tried as a code.
void SelectShown(QComboBox* box, const std::string& value) {
    const std::string v = Trim(value);
    int i = box->findText(QString::fromStdString(v), Qt::MatchExactly);
    if (i < 0 && !v.empty()) i = box->findData(QString::fromStdString(v));
    box->setCurrentIndex(i);
}

std::string Text(const QLineEdit* e) { return Trim(e->text().toStdString()); }
std::string Shown(const QComboBox* box) { return Trim(box->currentText().toStdString()); }
// A list with no shown text gives an empty code, whatever its index is.
std::string Code(const QComboBox* box) {
    return Shown(box).empty() ? std::string() : TUtilForm::ComboItemCode(box, box->currentIndex());
}
// Six digits, the year and then a zero-padded month, so two of these strings compare in time
// order.
std::string Month(const QDate& d) { return d.toString(QStringLiteral("yyyyMM")).toStdString(); }
// GBK stores ASCII in one byte and a Chinese character in two, so a limit of 50 bytes means 25
// Chinese characters, as the messages say.
int GbkBytes(const std::string& text) { return static_cast<int>(Utf8ToGbk(text).size()); }

// Work length: digits, backspace and one decimal point.
void WorkYearsKeyPress(QWidget* edit, QChar& key) {
    if (key.isDigit() || key == QChar('\b')) return;
    // A point is let through only while the text has none, so at most one point can be typed.
    if (key == QChar('.') && !static_cast<QLineEdit*>(edit)->text().contains('.')) return;
    // Setting the key to the null character makes the filter drop the keypress.
    key = QChar(0);
}
}  // namespace

TForm_AddEmployeePsnlInfo::TForm_AddEmployeePsnlInfo(QWidget* parent)
    : WithFirstShow<QDialog>(parent),
      ui(std::make_unique<Ui::TForm_AddEmployeePsnlInfo>()),
      signer_(NewSigningControl()) {
    ui->setupUi(this);
    // Each edit is announced by its own label, not by its group box.
    NameInputsByTheirLabels(this);
    // These dates are only a starting value; SetUpNew, SetUpModify and FirstShow all set them
    // again.
    const QDate today = ServerDateOrToday();
    for (QDateEdit* d : {ui->dtpAAC006, ui->dtpAAC007, ui->dtpBAEA78, ui->dtpBAEAF2}) {
        PrepareDateEdit(d);
        d->setDate(today);
    }
    // Each list is filled from the dictionary of the field it is paired with, and BuildRecord
    // later sends the item's code, not its text.
    const std::pair<QComboBox*, const char*> lists[] = {
        {ui->cbbAAC004, "AAC004"}, {ui->cbbAAC005, "AAC005"}, {ui->cbbAAC011, "AAC011"},
        {ui->cbbAAC012, "AAC012"}, {ui->cbbBAEAF7, "BAEAF7"}, {ui->cbbAAC013, "AAC013"},
        {ui->cbbAAC014, "AAC014"}, {ui->cbbAAC015, "AAC015"}, {ui->cbbAAC020, "AAC020"},
        {ui->cbbBIAA05, "BIAA05"}, {ui->cbbAAC009, "AAC009"}, {ui->cbbAAC017, "AAC017"},
        {ui->cbbAAC008, "AAC008"}, {ui->cbbAAB033, "AAB033"}, {ui->cbbBAEAI3, "BAEAI3"},
        {ui->cbbBAEAF1, "BAEAF1"}, {ui->cbbBAEAP1, "BAEAP1"}, {ui->cbbBAEAP3, "BAEAP3"},
        {ui->cbbBAEAP5, "BAEAP5"}, {ui->cbbBAEAP7, "BAEAP7"},
    };
    // The three names passed on every call are the table and column names that FillComboBox reads
    // from each dictionary.
    for (const auto& [box, field] : lists)
        TUtilForm::FillComboBox(box, DictionaryOf(field)(), "SJZD_LIST", "状态描述", "状态代码");
    // The farmer-worker flag has fixed items instead of a dictionary: a blank, then the two texts
    // that BuildRecord maps to "000" and "001".
    ui->cbbBAEA87->addItems(
        {QString(), QString::fromUtf8(kNotFarmerWorker), QString::fromUtf8(kFarmerWorker)});

    KeyPressFilter::Install(ui->edtBAEA97, &WorkYearsKeyPress);
    KeyPressFilter::Install(ui->edtAAE007, &TUtilForm::DigitKeyPress);
    for (QLineEdit* e : {ui->edtBICA01, ui->edtGsjs, ui->edtSyjs})
        KeyPressFilter::Install(e, &TUtilForm::DecimalKeyPress);
    // The event filter catches this edit's focus-out and calls edtAAC002Exit.
    ui->edtAAC002->installEventFilter(this);

    const TLoginState& login = LoginState();
    // Each insurance box is tied to its login permission, its flag list, its base edit and its
    // rule; WireInsuranceBoxes connects them.
    const InsuranceBox injury{ui->cbGs, login.HasInjuryInsurance, ui->cbbBAEAP3, ui->edtGsjs,
                              kInjuryRule};
    const InsuranceBox maternity{ui->cbSy, login.HasMaternityInsurance, ui->cbbBAEAP5, ui->edtSyjs,
                                 kMaternityRule};
    WireInsuranceBoxes(this, injury, maternity);
    // activated is emitted only when the user picks an item, so the SelectComboText calls in this
    // class do not start these handlers.
    connect(ui->cbbBAEAF7, &QComboBox::activated, this, &TForm_AddEmployeePsnlInfo::PostChanged);
    connect(ui->cbbAAC012, &QComboBox::activated, this, [this] {
        GuardFarmerWorker(ui->cbbAAC012, kFarmer, "职工岗位为农民工，个人身份必须为农民");
    });
    connect(ui->cbbAAC009, &QComboBox::activated, this, [this] {
        GuardFarmerWorker(ui->cbbAAC009, kRuralHousehold,
                          "职工岗位为农民工，户口性质必须为农业户口");
    });
    connect(ui->cbbBAEA87, &QComboBox::activated, this, [this] {
        GuardFarmerWorker(ui->cbbBAEA87, kFarmerWorker, "职工岗位为农民工，农民工标识必须为农民工");
    });
    // dateChanged also fires when code sets the date, so PensionDateChanged checks filling_.
    connect(ui->dtpBAEAF2, &QDateEdit::dateChanged, this,
            &TForm_AddEmployeePsnlInfo::PensionDateChanged);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm_AddEmployeePsnlInfo::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TForm_AddEmployeePsnlInfo::~TForm_AddEmployeePsnlInfo() = default;

// Shared by a new entry and a copy made with asNew. It overwrites the agency code, the default
// lists, the work and pension dates and the account month. It clears serial_ and sets the mode to
// new, so BuildRecord sends an empty BAEBA6.
void TForm_AddEmployeePsnlInfo::SetNewDefaults() {
    const std::string unit = Trim(LoginState().UnitNo);
    // The agency code comes from the login's unit number, and the area list is then chosen by
    // looking that code up in the BIAA05 status table.
    const std::string agency = NewAgencyCode(unit);
    ui->edtAAB034->setText(QString::fromStdString(agency));
    SelectComboText(ui->cbbBAEAF1, kInsuredText);
    SelectComboText(ui->cbbAAC008, "在职");
    SelectComboText(ui->cbbAAB033, "税务征收");
    SelectComboText(ui->cbbBIAA05, TUtilForm::LookupValue(TUtilBasicData::SystemStatu_BIAA05(),
                                                          agency, "STATUS_CODE", "STATUS_DESC"));
    const QDate today = ServerDate();
    ui->dtpAAC007->setDate(today);
    ui->dtpBAEAF2->setDate(today);
    ui->edtBAEAI6->setText(QString::fromStdString(Month(today)));
    serial_.clear();
    mode_ = kModeNew;
}

void TForm_AddEmployeePsnlInfo::SetUpNew() {
    // filling_ stays set while the pension date changes, so the account month set in
    // SetNewDefaults is kept.
    filling_ = true;
    ui->edtAAB001->setText(QString::fromStdString(LoginState().UnitNo));
    SetNewDefaults();
    ui->dtpAAC006->setDate(ServerDate());
    SelectComboText(ui->cbbAAC005, "汉族");
    SelectComboText(ui->cbbAAC013, "城镇合同制职工");
    SelectComboText(ui->cbbAAC020, "无");
    SelectComboText(ui->cbbAAC009, "城镇（非农业户口）");
    filling_ = false;
}

void TForm_AddEmployeePsnlInfo::SetUpModify(const TDataRecord& row, bool asNew) {
    filling_ = true;
    // Every cell is trimmed before use, so a field holding only blanks counts as empty.
    auto cell = [&row](const char* field) { return Trim(row.GetValue(field)); };
    const std::pair<QLineEdit*, const char*> edits[] = {
        {ui->edtAAB001, "AAB001"}, {ui->edtAAC002, "AAC002"}, {ui->edtAAC003, "AAC003"},
        {ui->edtBAEA97, "BAEA97"}, {ui->edtAAC010, "AAC010"}, {ui->edtAAE007, "AAE007"},
        {ui->edtAAE005, "AAE005"}, {ui->edtAAE006, "AAE006"}, {ui->edtBAEA74, "BAEA74"},
        {ui->edtAAB034, "AAB034"}, {ui->edtBICA01, "BICA01"}, {ui->edtBAEAE2, "BAEAE2"},
        {ui->edtBAEAI4, "BAEAI4"}, {ui->edtBAEAI5, "BAEAI5"}, {ui->edtBAEAI6, "BAEAI6"},
        {ui->edtBAEAJ0, "BAEAJ0"}, {ui->edtBAEAJ1, "BAEAJ1"}, {ui->edtBAEAJ2, "BAEAJ2"},
        {ui->edtBAEAQ1, "BAEAQ1"}, {ui->edtBAEAJ3, "BAEAJ3"}, {ui->edtBAEAJ4, "BAEAJ4"},
        {ui->edtBAEAJ5, "BAEAJ5"}, {ui->edtBAEAJ6, "BAEAJ6"}, {ui->edtBAEAJ7, "BAEAJ7"},
        {ui->edtBAEAJ8, "BAEAJ8"}, {ui->edtBAEAJ9, "BAEAJ9"}, {ui->edtBAEAK0, "BAEAK0"},
        {ui->edtBAEAK1, "BAEAK1"}, {ui->edtBAEAK2, "BAEAK2"}, {ui->edtBAEAX1, "BAEAX1"},
        {ui->edtBAEAX2, "BAEAX2"}, {ui->edtBAEAX3, "BAEAX3"}, {ui->edtBAEAX4, "BAEAX4"},
        {ui->edtBAEAX5, "BAEAX5"}, {ui->edtBAEAX6, "BAEAX6"}, {ui->edtBAEAX7, "BAEAX7"},
        {ui->edtBAEAX8, "BAEAX8"}, {ui->edtBAEAX9, "BAEAX9"},
    };
    for (const auto& [edit, field] : edits) edit->setText(QString::fromStdString(cell(field)));
    const std::pair<QComboBox*, const char*> lists[] = {
        {ui->cbbAAC004, "AAC004"}, {ui->cbbAAC005, "AAC005"}, {ui->cbbAAC011, "AAC011"},
        {ui->cbbAAC017, "AAC017"}, {ui->cbbAAC012, "AAC012"}, {ui->cbbBAEAF7, "BAEAF7"},
        {ui->cbbAAC013, "AAC013"}, {ui->cbbAAC014, "AAC014"}, {ui->cbbAAC015, "AAC015"},
        {ui->cbbAAC020, "AAC020"}, {ui->cbbAAC009, "AAC009"}, {ui->cbbBIAA05, "BIAA05"},
        {ui->cbbBAEAF1, "BAEAF1"}, {ui->cbbBAEAP1, "BAEAP1"}, {ui->cbbBAEAP3, "BAEAP3"},
        {ui->cbbBAEAP5, "BAEAP5"}, {ui->cbbBAEAP7, "BAEAP7"}, {ui->cbbAAC008, "AAC008"},
        {ui->cbbAAB033, "AAB033"}, {ui->cbbBAEAI3, "BAEAI3"},
    };
    // SelectShown is used because a row may hold either a list text or a code.
    for (const auto& [box, field] : lists) SelectShown(box, cell(field));
    // A blank or unreadable date leaves the picker at the server date.
    SetDateFromText(ui->dtpAAC006, cell("AAC006"));
    SetDateFromText(ui->dtpAAC007, cell("AAC007"));
    if (!cell("BAEA78").empty()) SetDateFromText(ui->dtpBAEA78, cell("BAEA78"));
    if (!cell("BAEAF2").empty()) SetDateFromText(ui->dtpBAEAF2, cell("BAEAF2"));
    // The row's insurance flags and farmer flag are only stored here. FirstShow applies them, and
    // only in modify mode, after PresetInsuranceBoxes has run.
    rowInjuryFlag_ = cell("BAEAP3");
    rowMaternityFlag_ = cell("BAEAP5");
    rowFarmerWorker_ = cell("BAEA87");
    // The serial names the stored declaration and goes back as BAEBA6 only in modify mode.
    serial_ = cell("BAEBA6");
    mode_ = kModeModify;
    // A copy keeps the person's data but becomes a new entry: the mode turns new, so FirstShow
    // ignores the stored flags and serial_ is cleared.
    if (asNew) SetNewDefaults();
    filling_ = false;
}

void TForm_AddEmployeePsnlInfo::FirstShow() {
    filling_ = true;
    const TLoginState& login = LoginState();
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui->edtAAB001, ui->edtAAC002, ui->edtAAC003, ui->cbbAAC004, ui->cbbAAC005,
             ui->dtpAAC006, ui->dtpAAC007, ui->cbbAAC012, ui->cbbAAC013, ui->edtAAB034,
             ui->cbbBIAA05, ui->cbbAAC008, ui->cbbBAEAF7, ui->dtpBAEAF2, ui->edtBAEAI6,
             ui->edtAAE007, ui->edtAAC010, ui->edtAAE005, ui->edtAAE006, ui->cbbAAC017,
             ui->cbbAAC011, ui->cbbAAC009, ui->cbbAAC020, ui->cbbAAC014, ui->cbbAAC015,
             ui->dtpBAEA78, ui->cbbAAB033, ui->cbbBAEAF1, ui->cbbBAEA87})
        MarkRequired(w);
    // A new entry gets all three dates set to the server date and defaults to not being a farmer
    // worker.
    const bool modify = mode_ == kModeModify;
    if (!modify) {
        const QDate today = ServerDate();
        ui->dtpBAEA78->setDate(today);
        ui->dtpAAC007->setDate(today);
        ui->dtpBAEAF2->setDate(today);
        ui->edtBAEAI6->setText(QString::fromStdString(Month(today)));
        SelectComboText(ui->cbbBAEA87, kNotFarmerWorker);
    }
    // Keeps the ID as it was loaded. edtAAC002Exit then skips the server check for an unchanged ID
    // in modify mode, and puts this ID back after a refusal.
    shownId_ = ui->edtAAC002->text().toStdString();
    ApplyRegionRules();
    // filling_ is cleared before the insurance boxes are set, so their rules run as they would for
    // a click.
    filling_ = false;

    // Each change of a box runs its click rules, messages included.
    PresetInsuranceBoxes(ui->cbGs, ui->cbSy);
    if (modify) {
        // A stored flag may hold the list text or the code, so both "001" and the insured text
        // count as insured.
        auto insured = [](const std::string& flag) {
            return flag == kInsuredText || flag == "001";
        };
        ui->cbGs->setChecked(insured(rowInjuryFlag_));
        ui->cbSy->setChecked(insured(rowMaternityFlag_));
    }
    SelectComboText(ui->cbbBAEAP3, ui->cbGs->isChecked() ? kInsuredText : kNotInsuredText);
    SelectComboText(ui->cbbBAEAP5, ui->cbSy->isChecked() ? kInsuredText : kNotInsuredText);
    if (modify) {
        // BuildRecord sends BAEAJ4 and BAEAJ5 from these base edits, so the loaded values must be
        // copied into them or they would be lost on save.
        ui->edtGsjs->setText(ui->edtBAEAJ4->text());
        ui->edtSyjs->setText(ui->edtBAEAJ5->text());
        // Only "001" shows as farmer worker; a blank or any other stored value shows as not a
        // farmer worker.
        SelectComboText(ui->cbbBAEA87,
                        rowFarmerWorker_ == "001" ? kFarmerWorker : kNotFarmerWorker);
    }
    // The base range from the login is added to the label's existing text.
    ui->Labelgs->setText(ui->Labelgs->text() + QString::fromStdString(BaseRangeText(
                                                   login.InjuryBaseMin, login.InjuryBaseMax)));
    ui->Labelsy->setText(
        ui->Labelsy->text() +
        QString::fromStdString(BaseRangeText(login.MaternityBaseMin, login.MaternityBaseMax)));
}

// Region "6" locks both dates and shows the note about them. Region "0" leaves both dates editable
// and shows the red injury and maternity note. Every other region leaves the work date editable
// and the pension date locked.
void TForm_AddEmployeePsnlInfo::ApplyRegionRules() {
    const std::string region = Trim(LoginState().RegionCode);
    if (region == "6") {
        ui->dtpAAC007->setEnabled(false);
        ui->dtpBAEAF2->setEnabled(false);
        ui->Label_RegionNote->setText(QString::fromUtf8(kRegionNote));
        ui->Label_RegionNote->setVisible(true);
    } else {
        ui->dtpAAC007->setEnabled(true);
        ui->dtpBAEAF2->setEnabled(false);
        ui->Label_RegionNote->setVisible(false);
    }
    // Runs after the first branch, so for region "0" it turns the pension date back on after that
    // branch disabled it.
    if (region == "0") {
        ui->dtpBAEAF2->setEnabled(true);
        ui->Label_GsSyNote->setText(QString::fromUtf8(kRegionZeroNote));
        ui->Label_GsSyNote->setStyleSheet(
            QStringLiteral("color: #FF0000; font-size: 11pt; font-weight: bold;"));
    }
}

// Picking farmer worker as the post forces identity, household type and the farmer flag to match.
// Any other post leaves them as they are.
void TForm_AddEmployeePsnlInfo::PostChanged() {
    if (Shown(ui->cbbBAEAF7) != kFarmerWorker) return;
    SelectComboText(ui->cbbAAC012, kFarmer);
    SelectComboText(ui->cbbAAC009, kRuralHousehold);
    SelectComboText(ui->cbbBAEA87, kFarmerWorker);
}

void TForm_AddEmployeePsnlInfo::GuardFarmerWorker(QComboBox* box, const char* required,
                                                  const char* message) {
    // The guard does nothing unless the post is farmer worker and the list no longer shows the
    // required value; otherwise the user's pick is undone.
    if (Shown(ui->cbbBAEAF7) != kFarmerWorker || Shown(box) == required) return;
    TUtilSystem::ShowInfo(message);
    SelectComboText(box, required);
    box->setFocus(Qt::OtherFocusReason);
}

void TForm_AddEmployeePsnlInfo::PensionDateChanged() {
    // The account month follows the pension date's year and month, except while the form is being
    // filled.
    if (filling_) return;
    ui->edtBAEAI6->setText(QString::fromStdString(Month(ui->dtpBAEAF2->date())));
}

bool TForm_AddEmployeePsnlInfo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->edtAAC002 && event->type() == QEvent::FocusOut) {
        // Only when the focus goes to another control of this window, not to
        // a message box, a popup or another window.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            edtAAC002Exit();
    }
    // The base result is passed on, so the event is not consumed and the edit still gets its
    // focus-out.
    return QDialog::eventFilter(watched, event);
}

void TForm_AddEmployeePsnlInfo::edtAAC002Exit() {
    const std::string id = Text(ui->edtAAC002);
    // An empty or unchanged ID does no check at all, so the clerk can leave the field and come
    // back to it.
    if (id.empty()) return;
    if (mode_ == kModeModify && id == Trim(shownId_)) return;
    if (!TUtilForm::CheckIdCardFormat(id)) {
        ui->edtAAC002->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (CharCount(id) != 18) {
        TUtilSystem::ShowInfo("身分证号码必须为18位！");
        return;
    }
    // A lowercase final check character becomes uppercase. The 18-character check above makes sure
    // that the first 17 characters are the rest of the number.
    if (id.back() == 'x') ui->edtAAC002->setText(QString::fromStdString(id.substr(0, 17) + "X"));
    // The ID is read again after the x is made uppercase, so the server check sees the uppercase
    // form.
    const std::string checked = Text(ui->edtAAC002);
    std::unique_ptr<TDataTableList> reply =
        SendLogged(kClass, kCheckId, {"DWBH", Text(ui->edtAAB001), "IDD", checked}, rtPlain);
    if (const TDataTable* msg = reply->FindTable("MSG"); msg && msg->Count() > 0) {
        const std::string text = msg->GetRecord(0)->GetValue("MSG");
        if (!text.empty()) {
            TUtilSystem::ShowInfo(text);
            // After a refusal the loaded ID is put back. With no loaded ID, the refused number
            // stays in the field for the clerk to correct.
            if (!shownId_.empty()) ui->edtAAC002->setText(QString::fromStdString(shownId_));
            return;
        }
    }
    // An impossible birth date in a well-formed number leaves the date to the save's checks.
    try {
        const TDate birth = TUtilForm::BirthDateFromIdCard(checked);
        // On success the birth date and sex are taken from the ID number, and Validate later
        // checks that the birth date still matches it.
        ui->dtpAAC006->setDate(QDate(birth.Year, birth.Month, birth.Day));
        SelectComboText(ui->cbbAAC004, TUtilForm::SexFromIdCard(checked));
    } catch (const EConvertError&) {
    }
}

void TForm_AddEmployeePsnlInfo::BitBtn1Click() {
    // The record is built only from fields that passed every check.
    if (!Validate()) return;
    if (!SignAndSend(BuildRecord())) return;
}

bool TForm_AddEmployeePsnlInfo::Validate() {
    const TLoginState& login = LoginState();
    const std::string region = Trim(login.RegionCode);
    const QDate today = ServerDate();
    const std::string todayMonth = Month(today);
    // stop shows the message and moves focus only to an enabled widget. It returns false, so every
    // check can end Validate with a single return.
    auto stop = [](const std::string& message, QWidget* focus = nullptr) {
        TUtilSystem::ShowInfo(message);
        if (focus && focus->isEnabled()) focus->setFocus(Qt::OtherFocusReason);
        return false;
    };
    // A pension date outside the allowed months is set back to today, and the account month is
    // reset to match it.
    auto resetPension = [&] {
        ui->dtpBAEAF2->setDate(today);
        if (ui->dtpBAEAF2->isEnabled()) ui->dtpBAEAF2->setFocus(Qt::OtherFocusReason);
        ui->edtBAEAI6->setText(QString::fromStdString(todayMonth));
        return false;
    };

    // Checks run in screen order; the first one that fails shows its message and ends Validate.
    if (Text(ui->edtAAB001).empty()) return stop("单位编号不能为空！");
    QLineEdit* idEdit = ui->edtAAC002;
    if (Text(idEdit).empty()) return stop("公民身份证号码不能为空！", idEdit);
    if (CharCount(Text(idEdit)) != 18) return stop("身份证号码必须是18位！", idEdit);
    if (!TUtilForm::CheckIdCardFormat(Text(idEdit))) {
        if (idEdit->isEnabled()) idEdit->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // The ID is made uppercase before the birth-date and check-digit checks, so those checks see
    // the same text the save will send.
    if (std::string id = Text(idEdit); id.back() == 'x')
        idEdit->setText(QString::fromStdString(id.substr(0, 17) + "X"));
    const std::string id = Text(idEdit);
    const QDate birth = ui->dtpAAC006->date();
    // The date checked is the picker's date, so a birth date changed by hand after edtAAC002Exit
    // filled it is caught here.
    if (!TUtilForm::CheckIdCardBirthDate(id, TDate{birth.year(), birth.month(), birth.day()})) {
        if (idEdit->isEnabled()) idEdit->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (!TUtilForm::CheckIdCardCheckDigit(id))
        return stop("身份证号码规则出错，您输入的是无效身份证号码！", idEdit);

    const std::pair<QWidget*, const char*> blanks[] = {
        {ui->edtAAC003, "姓名不能为空！"},     {ui->cbbAAC004, "性别不能为空！"},
        {ui->cbbAAC005, "民族不能为空！"},     {ui->cbbAAC013, "用工形式不能为空！"},
        {ui->cbbBAEAF7, "职工岗位不能为空！"}, {ui->cbbAAC011, "文化程度不能为空！"},
        {ui->cbbAAC012, "个人身份不能为空！"}, {ui->cbbAAC017, "婚姻状态不能为空！"},
        {ui->cbbAAC009, "户口性质不能为空！"}, {ui->edtAAC010, "户口所在地不能为空！"},
    };
    // Each widget in the list is either a line edit or a combo box; for a combo box, blank means
    // no shown text.
    auto blank = [](QWidget* w) {
        if (auto* e = qobject_cast<QLineEdit*>(w)) return Text(e).empty();
        return Shown(static_cast<QComboBox*>(w)).empty();
    };
    for (const auto& [w, message] : blanks)
        if (blank(w)) return stop(message, w);
    if (GbkBytes(Text(ui->edtAAC010)) > 50)
        return stop("户口所在地不能超过50个字符（汉字不能超过25个）！");
    const std::string postcode = Text(ui->edtAAE007);
    if (postcode.empty()) return stop("邮政编码不能为空！");
    // A postcode must have 3 or 6 characters, and region "7" accepts only 6.
    if (CharCount(postcode) != 3 && CharCount(postcode) != 6) return stop("邮政编码长度不正确！");
    if (region == "7" && CharCount(postcode) != 6) return stop("邮政编码长度应为6位！");
    if (Text(ui->edtAAE005).empty()) return stop("联系电话不能为空！");
    const std::string address = Text(ui->edtAAE006);
    if (address.empty()) return stop("通讯地址不能为空！");
    if (GbkBytes(address) > 50) return stop("通讯地址不能超过50个字符（汉字不能超过25个）！");
    if (region == "7" && CharCount(address) < 6) return stop("通讯地址不能少于6个汉字！");
    if (Text(ui->edtAAB034).empty()) return stop("社保机构代码不能为空！");
    if (Shown(ui->cbbBIAA05).empty()) return stop("地区编号不能为空");

    const QDate pension = ui->dtpBAEAF2->date();
    const QDate work = ui->dtpAAC007->date();
    // Dates become yyyyMMdd integers so they compare in time order; a pension date equal to the
    // work date passes.
    auto day = [](const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")).toInt(); };
    if (day(pension) < day(work)) return stop("养老保险日期应该大等于参加工作日期!", ui->dtpBAEAF2);
    // Outside region "6" the pension date must fall in the current year and no later than the
    // current month; a date in next month is reset to today.
    if (region != "6" && (pension.year() != today.year() || Month(pension) > todayMonth)) {
        TUtilSystem::ShowInfo(kPensionThisYear);
        return resetPension();
    }
    // Region "0" also allows no date earlier than three months back. In the fifth month of a year,
    // months two to five pass and month one is reset.
    if (region == "0") {
        if (Month(pension) > todayMonth) {
            TUtilSystem::ShowInfo(kPensionThisYear);
            return resetPension();
        }
        if (Month(pension) < Month(today.addMonths(-3))) {
            TUtilSystem::ShowInfo("养老参保日期只允许向后推三个月！");
            return resetPension();
        }
    }
    if (Shown(ui->cbbAAC008).empty()) return stop("工作状态不能为空！", ui->cbbAAC008);
    if (Shown(ui->cbbAAB033).empty()) return stop("缴费方式不能为空！", ui->cbbAAB033);
    if (Shown(ui->cbbBAEA87).empty()) return stop("农民工标识不能为空！", ui->cbbBAEA87);

    const std::string account = Text(ui->edtBAEAI6);
    if (account.empty()) return stop("建立个人帐户年月不能为空");
    bool number = false;
    const int accountNumber = QString::fromStdString(account).toInt(&number);
    // toInt fails on any non-digit, so the value must be six digits that read as a number.
    if (CharCount(account) != 6 || !number)
        return stop("建立个人帐户年月为6位，4位年份2位月份，例：199301");
    if (accountNumber < QString::fromStdString(Month(work)).toInt())
        return stop("建立个人帐户年月应该大等于参加工作日期!");
    // Both strings are six digits long, so comparing them as text compares them in time order.
    if (account < "199301" || account > todayMonth)
        return stop("建立个人帐户年月只能在199301-" + todayMonth + "的范围之内");
    // Catches a month part such as 13 or 00 that the range check above would let through.
    if (const std::string m = account.substr(4, 2); m < "01" || m > "12")
        return stop("建立个人帐户年月中日期月份只能在01-12的范围之内");
    // On this failure the account month is reset from the pension date, not from today.
    if (region != "6" &&
        (account.substr(0, 4) != today.toString(QStringLiteral("yyyy")).toStdString() ||
         account > todayMonth)) {
        TUtilSystem::ShowInfo(kPensionThisYear);
        ui->edtBAEAI6->setText(QString::fromStdString(Month(pension)));
        return false;
    }
    if (Shown(ui->cbbBAEAF1).empty()) return stop("养老参保标志不能为空！", ui->cbbBAEAF1);

    // The shared injury and maternity checks report through stop, so their messages and focus work
    // like the checks above.
    if (!CheckInjuryAndMaternity(
            ui->cbGs, ui->cbSy, ui->edtGsjs, ui->edtSyjs,
            [&](const std::string& m, QWidget* focus) { return stop(m, focus); }))
        return false;
    return true;
}

PersonDeclarationRecord TForm_AddEmployeePsnlInfo::BuildRecord() const {
    PersonDeclarationRecord r(PersonDeclarationKind::FirstEnrolment);
    // BAEAJ4 and BAEAJ5 are read from the visible base edits, not from the edits of the same name.
    const std::pair<const char*, const QLineEdit*> texts[] = {
        {"AAB001", ui->edtAAB001}, {"AAC002", ui->edtAAC002}, {"AAC003", ui->edtAAC003},
        {"BAEA97", ui->edtBAEA97}, {"AAC010", ui->edtAAC010}, {"AAE007", ui->edtAAE007},
        {"AAE005", ui->edtAAE005}, {"AAE006", ui->edtAAE006}, {"BAEA74", ui->edtBAEA74},
        {"AAB034", ui->edtAAB034}, {"BICA01", ui->edtBICA01}, {"BAEAE2", ui->edtBAEAE2},
        {"BAEAI4", ui->edtBAEAI4}, {"BAEAI5", ui->edtBAEAI5}, {"BAEAI6", ui->edtBAEAI6},
        {"BAEAJ0", ui->edtBAEAJ0}, {"BAEAJ1", ui->edtBAEAJ1}, {"BAEAJ2", ui->edtBAEAJ2},
        {"BAEAQ1", ui->edtBAEAQ1}, {"BAEAJ3", ui->edtBAEAJ3}, {"BAEAJ4", ui->edtGsjs},
        {"BAEAJ5", ui->edtSyjs},   {"BAEAJ6", ui->edtBAEAJ6}, {"BAEAJ7", ui->edtBAEAJ7},
        {"BAEAJ8", ui->edtBAEAJ8}, {"BAEAJ9", ui->edtBAEAJ9}, {"BAEAK0", ui->edtBAEAK0},
        {"BAEAK1", ui->edtBAEAK1}, {"BAEAK2", ui->edtBAEAK2}, {"BAEAX1", ui->edtBAEAX1},
        {"BAEAX2", ui->edtBAEAX2}, {"BAEAX3", ui->edtBAEAX3}, {"BAEAX4", ui->edtBAEAX4},
        {"BAEAX5", ui->edtBAEAX5}, {"BAEAX6", ui->edtBAEAX6}, {"BAEAX7", ui->edtBAEAX7},
        {"BAEAX8", ui->edtBAEAX8}, {"BAEAX9", ui->edtBAEAX9},
    };
    for (const auto& [field, edit] : texts) r.Set(field, Text(edit));
    const std::pair<const char*, const QComboBox*> codes[] = {
        {"AAC004", ui->cbbAAC004}, {"AAC012", ui->cbbAAC012}, {"AAC005", ui->cbbAAC005},
        {"AAC011", ui->cbbAAC011}, {"AAC017", ui->cbbAAC017}, {"BAEAF7", ui->cbbBAEAF7},
        {"AAC013", ui->cbbAAC013}, {"AAC014", ui->cbbAAC014}, {"AAC015", ui->cbbAAC015},
        {"AAC020", ui->cbbAAC020}, {"AAC009", ui->cbbAAC009}, {"BIAA05", ui->cbbBIAA05},
        {"BAEAF1", ui->cbbBAEAF1}, {"BAEAP1", ui->cbbBAEAP1}, {"BAEAP7", ui->cbbBAEAP7},
        {"AAC008", ui->cbbAAC008}, {"AAB033", ui->cbbAAB033}, {"BAEAI3", ui->cbbBAEAI3},
    };
    // List fields go out as codes; a list with no shown text goes out as an empty code.
    for (const auto& [field, box] : codes) r.Set(field, Code(box));
    r.Set("AAC006", DateEditText(ui->dtpAAC006));
    r.Set("AAC007", DateEditText(ui->dtpAAC007));
    r.Set("BAEA78", DateEditText(ui->dtpBAEA78));
    r.Set("BAEAF2", DateEditText(ui->dtpBAEAF2));
    // Only the exact non-farmer text gives "000"; anything else gives "001". Validate has already
    // rejected a blank flag.
    r.Set("BAEA87", Shown(ui->cbbBAEA87) == kNotFarmerWorker ? "000" : "001");
    r.Set("BAEBA6", mode_ == kModeModify ? Trim(serial_) : std::string());
    const bool injury = ui->cbGs->isChecked();
    const bool maternity = ui->cbSy->isChecked();
    // The insurance flags come from the check boxes, not from the flag lists.
    r.Set("BAEAP3", injury ? "001" : "000");
    r.Set("BAEAP5", maternity ? "001" : "000");
    // XGBZ is "0" only for a new entry with neither injury nor maternity insurance ticked.
    r.Set("XGBZ", (injury || maternity || mode_ == kModeModify) ? "1" : "0");
    return r;
}

bool TForm_AddEmployeePsnlInfo::SignAndSend(const PersonDeclarationRecord& record) {
    const bool modify = mode_ == kModeModify;
    const bool either = ui->cbGs->isChecked() || ui->cbSy->isChecked();
    const QDate today = ServerDate();
    {
        // The block ends the key session before the list refresh and the success message.
        KeySession key(*signer_);
        // If the key cannot be opened or the signing fails, nothing is sent and the dialog stays
        // open with its data.
        if (!key.Open()) return false;
        // The signed text is built from the server date, the unit number, the ID, whether either
        // insurance is ticked, and whether this is a modification.
        const std::string text =
            SignedText::Head(today, record.Get("AAB001")) +
            SignedText::PersonPart(xxlx::kFirstEnrolment, "", record.Get("AAC002"), either, modify);
        std::optional<SignatureRecord> signature = key.Sign(xxlx::kFirstEnrolment, text, today);
        if (!signature) return false;
        TDataTableList payload;
        // The payload holds one AC6A record followed by the signature table.
        auto data = std::make_unique<TDataTable>("AC6A");
        data->AddRecord(record.ToWire());
        payload.AddTable(std::move(data));
        payload.AddTable(signature->AsTable());
        if (!modify) {
            // A new entry's ID is checked again right before upload, because the focus-out check
            // is skipped for unchanged or empty IDs and for some focus changes.
            std::unique_ptr<TDataTableList> reply =
                SendLogged(kClass, kCheckId,
                           {"DWBH", record.Get("AAB001"), "IDD", record.Get("AAC002")}, rtPlain);
            if (const TDataTable* msg = reply->FindTable("MSG"); msg && msg->Count() > 0) {
                const std::string refusal = msg->GetRecord(0)->GetValue("MSG");
                if (!refusal.empty()) {
                    TUtilSystem::ShowInfo(refusal);
                    ui->edtAAC002->setFocus(Qt::OtherFocusReason);
                    return false;
                }
            }
        }
        SaveUpload(kClass, modify ? kSaveModify : kSaveNew, payload);
    }
    RefreshList();
    TUtilSystem::ShowInfo(kSaved);
    // A modification closes the dialog. A new entry stays open, reset for the next person of the
    // same unit.
    if (modify)
        accept();
    else
        ResetForNext();
    return true;
}

void TForm_AddEmployeePsnlInfo::RefreshList() {
    // The declaration is on the server: a list that fails to refresh must not
    // make the clerk believe it was not saved.
    try {
        // The event carries the declaration kind, saved or modified, and the unit number.
        DeclarationChanges::Announce(
            {DeclarationKind::FirstEnrolment,
             mode_ == kModeModify ? DeclarationEvent::EntryModified : DeclarationEvent::EntrySaved,
             Text(ui->edtAAB001)});
    } catch (const EASCException& e) {
        // Both kinds of failure are only logged, under the list query's request name, and the save
        // still counts as done.
        TUtilLog::LogError(kClass, kClass, e.Message(), "QUERY_AC6A");
    } catch (const std::exception& e) {
        TUtilLog::LogError(kClass, kClass, e.what(), "QUERY_AC6A");
    }
}

void TForm_AddEmployeePsnlInfo::ResetForNext() {
    filling_ = true;
    // Only the person's own edits are cleared; the unit number, the agency code and the other
    // extended fields keep their values for the next entry.
    for (QLineEdit* e : {ui->edtAAC002, ui->edtAAC003, ui->edtBAEA97, ui->edtAAC010, ui->edtAAE007,
                         ui->edtAAE005, ui->edtAAE006, ui->edtBAEA74, ui->edtBICA01})
        e->clear();
    for (QComboBox* box : {ui->cbbAAC004, ui->cbbAAC011, ui->cbbAAC012, ui->cbbAAC017,
                           ui->cbbBAEAF7, ui->cbbBAEAI3, ui->cbbAAC014, ui->cbbAAC015})
        box->setCurrentIndex(box->count() > 0 ? 0 : -1);
    SelectComboText(ui->cbbAAC005, "汉族");
    SelectComboText(ui->cbbAAC013, "城镇合同制职工");
    SelectComboText(ui->cbbAAC020, "无");
    SelectComboText(ui->cbbAAC009, "城镇（非农业户口）");
    SelectComboText(ui->cbbBAEAF1, kInsuredText);
    SelectComboText(ui->cbbAAC008, "在职");
    SelectComboText(ui->cbbAAB033, "税务征收");
    // The area is looked up from the agency code as it now stands in its edit.
    SelectComboText(ui->cbbBIAA05,
                    TUtilForm::LookupValue(TUtilBasicData::SystemStatu_BIAA05(),
                                           Text(ui->edtAAB034), "STATUS_CODE", "STATUS_DESC"));
    const QDate today = ServerDate();
    ui->dtpAAC006->setDate(today);
    ui->dtpAAC007->setDate(today);
    ui->dtpBAEAF2->setDate(today);
    ui->edtBAEAI6->setText(QString::fromStdString(Month(today)));
    // The account month edit is left disabled after a reset, so the pension date is the only way
    // to change it.
    ui->edtBAEAI6->setEnabled(false);
    ApplyRegionRules();
    // Clearing the loaded ID means a later refusal cannot restore the previous person's number.
    shownId_.clear();
    filling_ = false;
}

}  // namespace pwmt
