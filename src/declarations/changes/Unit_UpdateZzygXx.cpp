/*
 * Implements the change entry dialog for both kinds. The constructor fills the code lists and
 * blanks the dates. FillByName and SetCarried take the loaded person and the values carried along,
 * and FirstShow records the ID number shown when the dialog first appears. 确定 runs CheckInput and
 * IdChangeAllowed, builds the record from the controls named after its fields, signs it with the
 * key and uploads it. The change mode, serial number and loaded ID live in a static state per kind
 * from ChangeState, shared by every window of that kind.
 */
#include "declarations/changes/Unit_UpdateZzygXx.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include "business/ListDescription.h"
#include "business/SignedUpload.h"
#include "business/WindowSigning.h"
#include "declarations/common/EntryChecks.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitUtilBasicData.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/DateEdits.h"
#include "foundation/ui/InputNames.h"
#include "foundation/ui/UnitUtilForm.h"
#include "shell/LoginState.h"
#include "ui_Unit_UpdateZzygXx.h"

namespace pwmt {

QPointer<TForm_UpdateZzygXx> Form_UpdateZzygXx;
QPointer<TForm_UpdateTxygXx> Form_UpdateTxygXx;

namespace {

// The two trailing flags are IdClosedForSixUnits and LockFilledEmploymentForm: both false for
// active staff, both true for retirees.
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
// A combo showing blank text yields an empty code instead of the code at its current index.
std::string Code(const QComboBox* box) {
    return Shown(box).empty() ? std::string() : TUtilForm::ComboItemCode(box, box->currentIndex());
}

// The colour of a field the user cannot change (clBtnFace).
void MarkPlain(QWidget* w) {
    QPalette p = w->palette();
    // The field background takes the window colour; auto-fill makes the widget paint that palette.
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

}  // namespace

ChangeEntryState& ChangeState(PersonDeclarationKind kind) {
    // One static state per kind, living as long as the program; every kind other than
    // ChangeRetiree maps to the active state.
    static ChangeEntryState active, retiree;
    return kind == PersonDeclarationKind::ChangeRetiree ? retiree : active;
}

TChangeEntryWindow::TChangeEntryWindow(const ChangeEntryDescription& description, QWidget* parent)
    : WithFirstShow<QDialog>(parent),
      d_(description),
      ui(std::make_unique<Ui::TForm_UpdateZzygXx>()),
      SBQoRNEnAndSign1(NewSigningControl()) {
    // Must run first: every later step here reaches the controls it creates.
    ui->setupUi(this);
    // Each edit is announced by its own label, not by its group box.
    NameInputsByTheirLabels(this);
    setObjectName(QString::fromLatin1(d_.ClassName));
    setWindowTitle(QString::fromUtf8(d_.Caption));
    // An 18-character number is read whole, not scrolled.
    ui->edtAAC002->setMinimumWidth(
        ui->edtAAC002->fontMetrics().horizontalAdvance(QStringLiteral("00000000000000000X")) + 16);
    // Every date starts blank; FillByName later sets only the dates that have a value.
    for (QDateEdit* date : findChildren<QDateEdit*>()) {
        PrepareDateEdit(date);
        SetDateBlank(date);
    }
    const std::pair<QComboBox*, const char*> lists[] = {
        {ui->cbbAAC004, "AAC004"}, {ui->cbbAAC005, "AAC005"}, {ui->cbbAAC011, "AAC011"},
        {ui->cbbAAC012, "AAC012"}, {ui->cbbBAEAF7, "BAEAF7"}, {ui->cbbAAC013, "AAC013"},
        {ui->cbbAAC014, "AAC014"}, {ui->cbbAAC015, "AAC015"}, {ui->cbbAAC020, "AAC020"},
        {ui->cbbAAC009, "AAC009"}, {ui->cbbAAC017, "AAC017"}, {ui->cbbBIAA05, "BIAA05"},
        {ui->cbbBAEAF1, "BAEAF1"}, {ui->cbbBAEAP1, "BAEAP1"}, {ui->cbbBAEAP3, "BAEAP3"},
        {ui->cbbBAEAP5, "BAEAP5"}, {ui->cbbBAEAP7, "BAEAP7"}, {ui->cbbAAC008, "AAC008"},
        {ui->cbbAAB033, "AAB033"}, {ui->cbbBAEAI3, "BAEAI3"},
    };
    // Each combo gets the dictionary of its field from SJZD_LIST, showing 状态描述 and keyed by 状态代码;
    // Code reads that key back when the record is built.
    for (const auto& [box, field] : lists)
        TUtilForm::FillComboBox(box, DictionaryOf(field)(), "SJZD_LIST", "状态描述", "状态代码");
    // Hidden but still found by its name, so FillByName and BuildRecord still reach it.
    ui->edtAAC001->setVisible(false);
    connect(ui->btn_Update, &QPushButton::clicked, this, &TChangeEntryWindow::btn_UpdateClick);
    // The second button closes the dialog as rejected, with nothing saved.
    connect(ui->btn1, &QPushButton::clicked, this, &QDialog::reject);
}

TChangeEntryWindow::~TChangeEntryWindow() = default;

// A field's name is upper-cased and looked up as an edit, then a combo, then a date; for example
// "aac003" finds edtAAC003. Fields with no such control are skipped, combos are matched by text,
// and an empty date value leaves the date blank.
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

// A 用工形式 that is still empty stays editable, so it can be set once.
void TChangeEntryWindow::LockFilledEmploymentForm() {
    if (Shown(ui->cbbAAC013).empty()) return;
    MarkPlain(ui->cbbAAC013);
    ui->cbbAAC013->setEnabled(false);
}

void TChangeEntryWindow::FirstShow() {
    // The ID as loaded; IdChangeAllowed compares the edited ID against it.
    State().LoadedIdNumber = Text(ui->edtAAC002);
    // The unit number is trimmed and tested for a leading "6"; only the kinds with the flag close
    // the edit.
    if (d_.IdClosedForSixUnits && Trim(LoginState().UnitNo).rfind('6', 0) == 0)
        ui->edtAAC002->setEnabled(false);
}

bool TChangeEntryWindow::CheckInput() {
    QLineEdit* idEdit = ui->edtAAC002;
    // Shows the message, moves focus only to an enabled widget, and returns false, so each check
    // can return it directly.
    auto stop = [](const std::string& message, QWidget* focus = nullptr) {
        TUtilSystem::ShowInfo(message);
        if (focus && focus->isEnabled()) focus->setFocus(Qt::OtherFocusReason);
        return false;
    };
    // The checks run in this order, and only the first one that fails is reported.
    if (Text(ui->edtAAB001).empty()) return stop("单位编号不能为空！");
    if (Text(idEdit).empty()) return stop("公民身份证号码不能为空！", idEdit);
    // The format check tells the user itself.
    if (!TUtilForm::CheckIdCardFormat(Text(idEdit))) {
        if (idEdit->isEnabled()) idEdit->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // A trailing lowercase x of an 18-character number becomes X, so the check digit below tests
    // the corrected text.
    if (const std::string id = Text(idEdit); CharCount(id) == 18 && id.back() == 'x')
        idEdit->setText(QString::fromStdString(id.substr(0, 17) + "X"));
    if (!TUtilForm::CheckIdCardCheckDigit(Text(idEdit)))
        return stop("身份证号码规则出错，您输入的是无效身份证号码！", idEdit);
    if (Text(ui->edtAAC003).empty()) return stop("姓名不能为空！");
    if (Shown(ui->cbbAAC004).empty()) return stop("性别不能为空！");
    if (Shown(ui->cbbAAC012).empty()) return stop("个人身份不能为空！");
    if (Text(ui->edtAAB034).empty()) return stop("社保机构代码不能为空！");
    if (Shown(ui->cbbBIAA05).empty()) return stop("地区编号不能为空");
    if (Shown(ui->cbbAAC008).empty()) return stop("工作状态不能为空！");
    return true;
}

void TChangeEntryWindow::btn_UpdateClick() {
    // Each step stops on failure; the dialog is accepted only after the upload has been made.
    if (!CheckInput()) return;
    if (!IdChangeAllowed()) return;
    if (!SignAndSend(BuildRecord())) return;
    TUtilSystem::ShowInfo(kSaved);
    accept();
}

bool TChangeEntryWindow::IdChangeAllowed() {
    // A 15-character number may only become its 18-character form: the
    // area code, the two century digits, the other nine, a check digit.
    const std::string loaded = State().LoadedIdNumber;
    // Only a loaded 15-character ID is limited; any other ID may be edited freely here.
    if (CharCount(loaded) != 15) return true;
    const std::string id = Text(ui->edtAAC002);
    // An 18-character entry drops characters 6–7 and 17. For example, loaded "110105491231002" and
    // entered "11010519491231002X" give "110105" + "491231002", which matches. A 15-character
    // entry must equal the loaded ID unchanged.
    const std::string compared = CharCount(id) == 18 ? id.substr(0, 6) + id.substr(8, 9) : id;
    if (compared == loaded) return true;
    TUtilSystem::ShowInfo(kIdOnlyUpgrade);
    return false;
}

PersonDeclarationRecord TChangeEntryWindow::BuildRecord() const {
    // Every field the kind sends, by the control named after it; the blanks
    // and the order are the record's.
    PersonDeclarationRecord r(d_.Kind);
    // The record decides which fields are sent and in what order; a field with no matching control
    // keeps the record's own value.
    for (const std::string& field : r.Fields()) {
        const QString code = QString::fromStdString(field);
        if (const auto* edit = findChild<QLineEdit*>(QStringLiteral("edt") + code))
            r.Set(field, Text(edit));
        else if (const auto* box = findChild<QComboBox*>(QStringLiteral("cbb") + code))
            r.Set(field, Code(box));
        else if (const auto* date = findChild<QDateEdit*>(QStringLiteral("dtp") + code))
            r.Set(field, DateEditText(date));
    }
    // The carried values are set last, so they replace anything a control of the same name gave.
    r.Set("BAEA85", carried_.BAEA85);
    r.Set("BAEA92", carried_.BAEA92);
    r.Set("BAEA94", carried_.BAEA94);
    r.Set("BAEAP9", carried_.BAEAP9);
    const ChangeEntryState& state = State();
    // Only a re-edit sends the serial number of the declaration it changes; a new declaration
    // sends it empty.
    r.Set("BAEBA6", state.ChangeMode == kChangeModeModify ? state.ChangeSerialNo : std::string());
    return r;
}

bool TChangeEntryWindow::SignAndSend(const PersonDeclarationRecord& record) {
    const ChangeEntryState& state = State();
    const bool modify = state.ChangeMode == kChangeModeModify;
    const QDate today = ServerDate();
    // The key is opened and the text signed before the duplicate check, so a new person the check
    // refuses has already been signed.
    KeySession key(*SBQoRNEnAndSign1);
    if (!key.Open()) return false;
    std::unique_ptr<TDataRecord> wire = record.ToWire();
    // The signed text is built from the wire record before it is moved into the AC6A table; after
    // the move only record is read. Head and Sign use the same server date.
    const std::string text =
        SignedText::Head(d_.InfoType, today, record.Get("AAB001")) + SignedText::ChangePart(*wire);
    std::optional<SignatureRecord> signature = key.Sign(d_.InfoType, text, today);
    if (!signature) return false;
    // The payload holds the AC6A table with its one record, then the signature table.
    TDataTableList payload;
    auto data = std::make_unique<TDataTable>("AC6A");
    data->AddRecord(std::move(wire));
    payload.AddTable(std::move(data));
    payload.AddTable(signature->AsTable());
    if (!modify) {
        std::unique_ptr<TDataTableList> reply =
            SendLogged(d_.ClassName, d_.CheckAction,
                       {"DWBH", record.Get("AAB001"), "IDD", record.Get("AAC002")}, rtPlain);
        // A reply without a MSG table, or with only empty messages, lets the upload go on; the
        // first non-empty message refuses it and returns focus to the ID edit.
        if (const TDataTable* msg = reply->FindTable("MSG")) {
            for (int i = 0; i < msg->Count(); ++i) {
                const std::string refusal = msg->GetRecord(i)->GetValue("MSG");
                if (refusal.empty()) continue;
                TUtilSystem::ShowInfo(refusal);
                ui->edtAAC002->setFocus(Qt::OtherFocusReason);
                return false;
            }
        }
    }
    // A re-edit goes to the kind's modify action, a new declaration to its new action.
    SaveUpload(d_.ClassName, modify ? d_.SaveModifyAction : d_.SaveNewAction, payload);
    return true;
}

// The two windows differ only by the description they pass.
TForm_UpdateZzygXx::TForm_UpdateZzygXx(QWidget* parent) : TChangeEntryWindow(kActive, parent) {}

TForm_UpdateTxygXx::TForm_UpdateTxygXx(QWidget* parent) : TChangeEntryWindow(kRetiree, parent) {}

}  // namespace pwmt
