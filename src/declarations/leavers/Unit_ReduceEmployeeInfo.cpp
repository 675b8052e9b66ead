/*
 * Implements the single-leaver entry dialog. SetUpNew prepares a blank declaration for a unit;
 * SetUpModify loads a listed row with its serial and locks the ID. When focus leaves the ID or
 * reason control, a server lookup fills the personal number and name, directly for a single match
 * or through the employee picker for several. Editing the ID clears both fields. Saving validates
 * the input, builds an entry-road wire record, signs it with the window's signing control, uploads
 * it, and announces the change so lists refresh. One of the setups must run before saving, because
 * they set mode_ and serial_.
 */
#include "declarations/leavers/Unit_ReduceEmployeeInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "business/AgencyCode.h"
#include "business/SignedUpload.h"
#include "business/WindowSigning.h"
#include "declarations/common/DeclarationChanges.h"
#include "declarations/leavers/LeaverInsuranceRule.h"
#include "declarations/leavers/LeaverRecord.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitLog.h"
#include "foundation/UnitUtilBasicData.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/DateEdits.h"
#include "foundation/ui/InputNames.h"
#include "foundation/ui/ModalWindows.h"
#include "foundation/ui/UnitUtilForm.h"
#include "shell/LoginState.h"
#include "shell/Unit_QueryEmployeeInfo.h"
#include "ui_Unit_ReduceEmployeeInfo.h"

namespace pwmt {

QPointer<TForm_ReduceEmployeeInfo> Form_ReduceEmployeeInfo;

namespace {
const char kClass[] = "TForm_ReduceEmployeeInfo";
// The lookup sends the unit, the ID and the selected reason code.
const char kLookup[] = "QUERY_AC1A_BY_AAB001_AND_AAC002_NEW";
const char kSaveNew[] = "RECEIVE_REDUCE_EMPLOYEE_INFO_NEW";
// Modify saves use this action instead of kSaveNew; SignAndSend makes the choice.
const char kSaveModify[] = "UPDATE_DELETE_EMPLOYEE_INFO";
const char kListQuery[] = "QUERY_AC6D";
const char kDefaultReason[] = "解除劳动关系(含调动)";
const char kNotStaff[] = "该员工不在本单位在职信息里！";
// Required fields: $00B4F1ED.
const QColor kRequired(237, 241, 180);

// Sets both the Base role, for edits, and the Button role, for the combo. Auto-fill must be on for
// the colour to show.
void MarkRequired(QWidget* w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, kRequired);
    p.setColor(QPalette::Button, kRequired);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

std::string Text(const QLineEdit* e) { return Trim(e->text().toStdString()); }

// The picker's current row in the column of this title.
std::string PickerCell(const TForm_QueryEmployeeInfo& picker, const char* title) {
    // Searches the picker grid's header row and returns the cell in the grid's current row.
    // Returns empty when no column has that title.
    const AdvStringGrid* grid = picker.Adv_Employee();
    for (int c = 0; c < grid->ColCount(); ++c)
        if (grid->Cells(c, 0) == title) return Trim(grid->Cells(c, grid->Row()));
    return {};
}
}  // namespace

TForm_ReduceEmployeeInfo::TForm_ReduceEmployeeInfo(QWidget* parent)
    : WithFirstShow<QDialog>(parent),
      ui(std::make_unique<Ui::TForm_ReduceEmployeeInfo>()),
      SBQoRNEnAndSign1(NewSigningControl()) {
    ui->setupUi(this);
    // Each edit is announced by its own label, not by its group box.
    NameInputsByTheirLabels(this);
    // The read-only fields carry no length limit: a limit only stops typing,
    // and would cut a number the lookup puts there.
    PrepareDateEdit(ui->dtpReduce);
    TUtilForm::FillRzComboBox(ui->cbbReduce, TUtilBasicData::SystemStatu_AAE161(), "SJZD_LIST",
                              "状态描述", "状态代码");
    InstallLeaverBoxRule(ui->cbGssy);
    // The filter reacts to focus leaving either control and to Enter in the ID edit.
    ui->edtIdd->installEventFilter(this);
    ui->cbbReduce->installEventFilter(this);
    // The person shown belongs to the ID that was there: never let it travel
    // with another one.
    connect(ui->edtIdd, &QLineEdit::textEdited, this, [this] {
        ui->edtPsnlNo->clear();
        ui->edtName->clear();
    });
    connect(ui->btnAdd, &QToolButton::clicked, this, &TForm_ReduceEmployeeInfo::btnAddClick);
    connect(ui->Button1, &QPushButton::clicked, this, &TForm_ReduceEmployeeInfo::Button1Click);
    // Cancel closes the dialog without saving.
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TForm_ReduceEmployeeInfo::~TForm_ReduceEmployeeInfo() = default;

// Clearing the serial makes a new save send an empty BAEBA8.
void TForm_ReduceEmployeeInfo::SetUpNew(const std::string& unitNo) {
    mode_ = leaver_mode::kNew;
    serial_.clear();
    ui->edtUnitNo->setText(QString::fromStdString(unitNo));
    ui->edtSbjgCode->setText(QString::fromStdString(NewAgencyCode(unitNo)));
    ui->edtIdd->setEnabled(true);
    ui->btnAdd->setEnabled(true);
    ui->btnAdd->setVisible(true);
    ui->dtpReduce->setDate(ServerDate());
    // Preselects the default reason by exact text. If that text is absent, findText returns -1 and
    // no item is selected.
    ui->cbbReduce->setCurrentIndex(
        ui->cbbReduce->findText(QString::fromUtf8(kDefaultReason), Qt::MatchExactly));
    ShowState(true);
}

void TForm_ReduceEmployeeInfo::SetUpModify(const TDataRecord& row) {
    mode_ = leaver_mode::kModify;
    serial_ = Trim(row.GetValue("BAEBA8"));
    ui->edtUnitNo->setText(QString::fromStdString(row.GetValue("AAB001")));
    ui->edtIdd->setText(QString::fromStdString(row.GetValue("AAC002")));
    ui->edtPsnlNo->setText(QString::fromStdString(row.GetValue("AAC001")));
    ui->edtName->setText(QString::fromStdString(row.GetValue("AAC003")));
    ui->edtSbjgCode->setText(QString::fromStdString(row.GetValue("AAB034")));
    // An unreadable date is the server date, as a blank one is.
    if (!SetDateFromText(ui->dtpReduce, Trim(row.GetValue("BAEA26"))))
        ui->dtpReduce->setDate(ServerDate());
    // AAE161 holds the reason text as the list shows it, so it is matched against item texts. A
    // text with no match leaves no item selected.
    ui->cbbReduce->setCurrentIndex(ui->cbbReduce->findText(
        QString::fromStdString(Trim(row.GetValue("AAE161"))), Qt::MatchExactly));
    ui->edtIdd->setEnabled(false);
    ui->btnAdd->setEnabled(false);
    ui->btnAdd->setVisible(false);
    // The box is restored from the stored BAEA87 mark ("1" means ticked).
    ShowState(Trim(row.GetValue("BAEA87")) == "1");
}

// In modify mode the stored mark wins. New mode passes true as the first LeaverBoxStart argument,
// whatever insurance the login holds. The same four controls are marked required on every setup.
void TForm_ReduceEmployeeInfo::ShowState(bool storedBox) {
    const TLoginState& login = LoginState();
    if (mode_ == leaver_mode::kModify)
        ui->cbGssy->setChecked(storedBox);
    else
        ui->cbGssy->setChecked(LeaverBoxStart(true, login.HaveToSgssy, login.HaveSelected));
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui->edtUnitNo, ui->edtSbjgCode, ui->cbbReduce, ui->edtIdd})
        MarkRequired(w);
}

bool TForm_ReduceEmployeeInfo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->edtIdd || watched == ui->cbbReduce) {
        if (event->type() == QEvent::FocusOut) {
            // Leaving for another control of this window, not a message box,
            // a popup or another window taking the focus.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                edtIddExit();
        } else if (watched == ui->edtIdd && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Enter with a non-empty ID moves focus to the reason combo, and that focus move fires
            // the lookup. The key is consumed so it travels no further.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !Text(ui->edtIdd).empty()) {
                ui->cbbReduce->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_ReduceEmployeeInfo::edtIddExit() {
    // No lookup runs in modify mode or for a blank ID. The person fields are cleared first, so any
    // failed lookup leaves them empty and ValidateInput stops the save.
    if (Text(ui->edtIdd).empty() || mode_ == leaver_mode::kModify) return;
    ui->edtPsnlNo->clear();
    ui->edtName->clear();
    const std::string typed = ui->edtIdd->text().toStdString();
    // Counts characters, not bytes. Only 15 and 18 are accepted.
    const int length = CharCount(typed);
    if (length != 15 && length != 18) {
        TUtilSystem::ShowInfo("身份证号码必须是15位或者18位！");
        return;
    }
    const std::string reason =
        Trim(TUtilForm::ComboItemCode(ui->cbbReduce, ui->cbbReduce->currentIndex()));
    std::unique_ptr<TDataTableList> reply = SendLogged(
        kClass, kLookup, {"AAB001", Text(ui->edtUnitNo), "AAC002", Trim(typed), "AAE161", reason},
        rtPlain);
    // A reply without AC5A_LIST means the person is not on the unit's staff.
    const TDataTable* persons = reply->FindTable("AC5A_LIST");
    if (!persons) {
        TUtilSystem::ShowInfo(kNotStaff);
        return;
    }
    // The server's reason comes before anything the window says itself.
    if (const TDataTable* msg = reply->FindTable("MSG"); msg && msg->Count() > 0) {
        const std::string text = msg->GetRecord(0)->GetValue("MSG");
        if (!Trim(text).empty()) {
            TUtilSystem::ShowInfo(text);
            return;
        }
    }
    // A list without records names no one: nothing to pick from.
    if (persons->Count() == 0) {
        TUtilSystem::ShowInfo(kNotStaff);
        return;
    }
    // A single match fills all three fields, replacing the typed ID with the server's trimmed one.
    if (persons->Count() == 1) {
        const TDataRecord& p = *persons->GetRecord(0);
        ui->edtIdd->setText(QString::fromStdString(Trim(p.GetValue("AAC002"))));
        ui->edtPsnlNo->setText(QString::fromStdString(Trim(p.GetValue("AAC001"))));
        ui->edtName->setText(QString::fromStdString(Trim(p.GetValue("AAC003"))));
        return;
    }
    // Several matches open the picker prefilled with the typed ID and run its query. The picker is
    // kept after closing, unlike in btnAddClick.
    if (!Form_QueryEmployeeInfo) Form_QueryEmployeeInfo = new TForm_QueryEmployeeInfo(this);
    Form_QueryEmployeeInfo->EdtIdd()->setText(QString::fromStdString(typed));
    TUtilForm::ResetGrid(Form_QueryEmployeeInfo->Adv_Employee());
    Form_QueryEmployeeInfo->Button1Click();
    if (Form_QueryEmployeeInfo->exec() == QDialog::Accepted) FillFromPicker();
}

void TForm_ReduceEmployeeInfo::btnAddClick() {
    // The picker is freed after its exec(): never while it still runs.
    if (FrontIfRunning(Form_QueryEmployeeInfo)) return;
    if (!Form_QueryEmployeeInfo) Form_QueryEmployeeInfo = new TForm_QueryEmployeeInfo(this);
    Form_QueryEmployeeInfo->EdtIdd()->clear();
    TUtilForm::ResetGrid(Form_QueryEmployeeInfo->Adv_Employee());
    if (Form_QueryEmployeeInfo->exec() == QDialog::Accepted) FillFromPicker();
    // The next use starts with a picker of its own.
    delete Form_QueryEmployeeInfo.data();
}

void TForm_ReduceEmployeeInfo::FillFromPicker() {
    const TForm_QueryEmployeeInfo& picker = *Form_QueryEmployeeInfo;
    ui->edtIdd->setText(QString::fromStdString(PickerCell(picker, "身份证号码")));
    ui->edtName->setText(QString::fromStdString(PickerCell(picker, "姓名")));
    ui->edtPsnlNo->setText(QString::fromStdString(PickerCell(picker, "个人编号")));
}

// If validation, signing or upload fails, nothing is cleared. A new entry keeps the unit, agency
// code and reason for the next leaver but resets the person and date. A modify closes the dialog.
void TForm_ReduceEmployeeInfo::Button1Click() {
    if (!ValidateInput()) return;
    if (!SignAndSend(BuildRecord())) return;

    const bool modify = mode_ == leaver_mode::kModify;
    if (!modify) {
        ui->edtIdd->clear();
        ui->edtPsnlNo->clear();
        ui->edtName->clear();
        ui->dtpReduce->setDate(ServerDate());
    }
    // The leaver is on the server: a list that fails to refresh must not
    // make the clerk believe it was not saved.
    try {
        DeclarationChanges::Announce(
            {DeclarationKind::Leaver,
             modify ? DeclarationEvent::EntryModified : DeclarationEvent::EntrySaved,
             ui->edtUnitNo->text().toStdString()});
    } catch (const std::exception& e) {
        // A failure to refresh is only logged, under the list's query action.
        TUtilLog::LogError(kClass, kClass, e.what(), kListQuery);
    }
    if (!modify) {
        TUtilSystem::ShowInfo("录入数据成功！");
        return;
    }
    TUtilSystem::ShowInfo("修改数据成功！");
    accept();
}

bool TForm_ReduceEmployeeInfo::ValidateInput() {
    // Moves focus only to a control that is enabled and visible; the ID edit is disabled in modify
    // mode.
    auto stop = [](const char* message, QWidget* focus) {
        TUtilSystem::ShowInfo(message);
        if (focus->isEnabled() && focus->isVisible()) focus->setFocus(Qt::OtherFocusReason);
        return false;
    };
    if (Text(ui->edtIdd).empty()) return stop("身份证号码不能为空！", ui->edtIdd);
    // Personal number and name come from the lookup, so focus goes back to the ID.
    if (Text(ui->edtPsnlNo).empty()) return stop("个人编号不能为空！", ui->edtIdd);
    if (Text(ui->edtName).empty()) return stop("姓名不能为空！", ui->edtIdd);
    if (Trim(ui->cbbReduce->currentText().toStdString()).empty())
        return stop("减员原因不能为空！", ui->cbbReduce);
    // Comparing yyyyMMdd strings matches date order. A future date asks, and any answer but Yes
    // stops the save.
    if (ui->dtpReduce->date().toString(QStringLiteral("yyyyMMdd")) >
            ServerDate().toString(QStringLiteral("yyyyMMdd")) &&
        TUtilSystem::ShowQuestion("当前的减员时间超过今天的日期,是否继续?") != mrYes)
        return false;
    return true;
}

std::unique_ptr<TDataRecord> TForm_ReduceEmployeeInfo::BuildRecord() const {
    LeaverRecord r;
    r.UnitNo = Text(ui->edtUnitNo);
    r.PersonalNo = Text(ui->edtPsnlNo);
    r.IdNumber = Text(ui->edtIdd);
    r.Name = Text(ui->edtName);
    r.AgencyCode = Text(ui->edtSbjgCode);
    r.LeaveDate = ui->dtpReduce->date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    r.Reason = TUtilForm::ComboItemCode(ui->cbbReduce, ui->cbbReduce->currentIndex());
    // Only a modify sends its serial; a new declaration sends it empty.
    r.Serial = mode_ == leaver_mode::kModify ? serial_ : std::string();
    r.Insured = ui->cbGssy->isChecked();
    return r.ToWire(LeaverRecord::Road::Entry);
}

// The server date goes into both the signed text's head and the signature. If the key fails to
// open or the signing fails, the method returns false and nothing is uploaded. The signed text's
// insurance part reads the same box as the record's XGBZ. The signature is appended to the record
// before the one-table AC6D payload is saved.
bool TForm_ReduceEmployeeInfo::SignAndSend(std::unique_ptr<TDataRecord> record) {
    const QDate today = ServerDate();
    KeySession key(*SBQoRNEnAndSign1);
    if (!key.Open()) return false;
    const std::string text =
        SignedText::Head(today, record->GetValue("AAB001")) +
        SignedText::PersonPart(xxlx::kLeaver, record->GetValue("AAC001"),
                               record->GetValue("AAC002"), ui->cbGssy->isChecked());
    std::optional<SignatureRecord> signature = key.Sign(xxlx::kLeaver, text, today);
    if (!signature) return false;
    signature->AppendTo(*record);
    SaveUpload(kClass, mode_ == leaver_mode::kModify ? kSaveModify : kSaveNew,
               OneTablePayload("AC6D", std::move(record)));
    return true;
}

}  // namespace pwmt
