/*
 * Adapts the shared batch-import window to leavers. A description built once at start-up gives the
 * engine its server actions, grid titles, hidden column and error-workbook layout. The per-row
 * hooks then carry each row through the engine: sheet cells go into the grid, the reason code is
 * added to the check request, the server's verdict is written back, rows with unknown reasons are
 * flagged, and accepted rows become batch-road wire records. A hidden reason combo box serves only
 * as the table that turns reason texts into codes.
 */
#include "declarations/leavers/Unit_BatchImportReduceEmData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>

#include "business/AgencyCode.h"
#include "business/SignedUpload.h"
#include "declarations/leavers/LeaverInsuranceRule.h"
#include "declarations/leavers/LeaverRecord.h"
#include "foundation/DateText.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitUtilBasicData.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/UnitUtilForm.h"
#include "platform/workbook/Workbook.h"
#include "shell/LoginState.h"
#include "ui_Unit_BatchImportReduceEmData.h"

namespace pwmt {

// The open window, if any. The QPointer turns null when that window is destroyed.
QPointer<TForm_BatchImportReduceEmData> Form_BatchImportReduceEmData;

namespace {

namespace col = leaver_batch_col;

// The titles are indexed by leaver_batch_col: title 0 is the marker column and title 9 is the
// hidden reason-ID column. Adding or moving a column needs both lists changed together.
BatchImportDescription Description() {
    BatchImportDescription d{.WindowClass = "TForm_BatchImportReduceEmData",
                             .CheckAction = "CHECK_DELETE_EMPLYEE_BY_IDD_NEW",
                             .LogCheckFailure = true,
                             .UploadAction = "RECEIVE_REDUCE_EMPLOYEE_INFO_NEW",
                             .InfoType = xxlx::kLeaver,
                             .Kind = DeclarationKind::Leaver,
                             .TemplateWord = "jyb",
                             .LinkText = "批量减员表下载",
                             .OutdatedText = "",
                             .ErrorWorkbookName = "减员错误信息表.xlsx",
                             .Titles = {"", "序号", "单位编号", "身份证号码", "个人编号", "姓名",
                                        "减员时间", "减员原因", "检测结果", "减员原因ID"},
                             .HiddenFrom = col::ReasonId,
                             .HiddenTo = col::ReasonId,
                             .IdColumn = col::IdNumber,
                             .ResultColumn = col::Result,
                             .ErrorColumns = {col::UnitNo, col::IdNumber, col::PersonalNo,
                                              col::Name, col::LeaveDate, col::Reason, col::Result},
                             .FirstDataRow = 5,
                             .EndColumn = 2,
                             .LastColumn = 4};
    d.SelectTitle = "请选择减员文件";
    d.CheckFailedRowText = "后台服务器数据校验出错,请检查网络是否断开！";
    d.ErrorTitleRange = "A1:G1";
    d.ErrorColumnWidths = {{1, 13}, {2, 20}, {3, 11}, {5, 10}, {6, 25}, {7, 40}};
    d.EmptyGridOnQuery = true;
    return d;
}

// Built once during static initialization and handed to every window this file constructs.
const BatchImportDescription kDescription = Description();

}  // namespace

TForm_BatchImportReduceEmData::TForm_BatchImportReduceEmData(QWidget* parent)
    : TBatchImportWindow(kDescription, nullptr, parent),
      ui(std::make_unique<Ui::TForm_BatchImportReduceEmData>()) {
    ui->setupUi(this);
    // The reason list as the entry window has it: only the texts' codes are used.
    TUtilForm::FillComboBox(ui->cbbReduce, TUtilBasicData::SystemStatu_AAE161(), "SJZD_LIST",
                            "状态描述", "状态代码");
    ui->cbbReduce->hide();
    // Hands the designer's controls to the base window. The list ends with nullptr.
    AdoptForm({ui->EdtOpenFilePath, ui->btnOpen, ui->btnQuery, ui->btnInput, ui->btnOut,
               ui->btnQuit, ui->Adv_AddEmployee, ui->Label2, ui->cbGssy, nullptr});
}

TForm_BatchImportReduceEmData::~TForm_BatchImportReduceEmData() = default;

// Always true, so every workbook goes on to row reading whatever its top rows hold.
bool TForm_BatchImportReduceEmData::HeaderOk(const WorkbookReader&) const { return true; }

// Searches the combo's item texts for an exact match with the trimmed input and returns the first
// match's code. For example, a cell holding "  X " is compared as "X". When nothing matches it
// returns empty, and OwnChecks later reports that row.
std::string TForm_BatchImportReduceEmData::ReasonCode(const std::string& text) const {
    const QString wanted = QString::fromStdString(Trim(text));
    for (int i = 0; i < ui->cbbReduce->count(); ++i)
        if (ui->cbbReduce->itemText(i) == wanted) return TUtilForm::ComboItemCode(ui->cbbReduce, i);
    return {};
}

// Only the ID, name and reason come from the sheet, from columns 2, 3 and 4 of sheet row r. Every
// row gets the server's today as its leave date. The personal number is filled in later, from the
// verdict.
void TForm_BatchImportReduceEmData::ReadRow(const WorkbookReader& book, int r, int row) {
    SetCell(col::IdNumber, row, book.Cell(r, 2));
    SetCell(col::Name, row, book.Cell(r, 3));
    SetCell(col::LeaveDate, row, ServerDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString());
    // Shown as read; looked up trimmed.
    SetCell(col::Reason, row, book.Cell(r, 4));
    // Derived from the same cell as the shown reason, so the hidden column holds either its code
    // or empty.
    SetCell(col::ReasonId, row, ReasonCode(book.Cell(r, 4)));
}

// Every check request carries the row's reason code, which is empty when the text was not
// recognised.
void TForm_BatchImportReduceEmData::AddCheckFields(int row, TDataRecord& record) const {
    record.SetValue("AAE161", Cell(col::ReasonId, row));
}

// On an ID mismatch the method returns false before any cell is touched. The comparison is trimmed
// and ASCII-case-insensitive, so a trailing "x" matches "X". The personal number and result are
// always overwritten, even with empty values. The name and ID are replaced only when the verdict
// returns them non-empty.
bool TForm_BatchImportReduceEmData::TakeVerdict(int row, const TDataRecord& verdict) {
    // The record may name the person; when it does it must be this row's, or
    // one person's number would go out with another's ID.
    const std::string id = Trim(verdict.GetValue("AAC002"));
    if (!id.empty() && UpperAscii(id) != UpperAscii(Trim(Cell(col::IdNumber, row)))) return false;
    SetCell(col::PersonalNo, row, Trim(verdict.GetValue("AAC001")));
    SetCell(col::Result, row, Trim(verdict.GetValue("ERROR")));
    const std::string name = Trim(verdict.GetValue("AAC003"));
    if (!name.empty()) SetCell(col::Name, row, name);
    if (!id.empty()) SetCell(col::IdNumber, row, id);
    return true;
}

// An empty string means the row passes this check.
std::string TForm_BatchImportReduceEmData::OwnChecks(int row) {
    return Trim(Cell(col::ReasonId, row)).empty() ? kUnknownReasonText : "";
}

// Only the injury flag sets Insured; the maternity argument is ignored. The agency code comes from
// the logged-in unit, while the unit number comes from the row's cell. A leave date that does not
// parse leaves LeaveDate empty.
std::unique_ptr<TDataRecord> TForm_BatchImportReduceEmData::UploadRecord(int row, bool injury,
                                                                         bool) {
    auto cell = [&](int column) { return Trim(Cell(column, row)); };
    const std::string unitNo = Trim(LoginState().UnitNo);
    LeaverRecord r;
    r.UnitNo = cell(col::UnitNo);
    r.PersonalNo = cell(col::PersonalNo);
    r.IdNumber = cell(col::IdNumber);
    r.Name = cell(col::Name);
    r.AgencyCode = NewAgencyCode(unitNo);
    if (const std::optional<TDate> d = TryStrToDate(cell(col::LeaveDate)))
        r.LeaveDate = FormatTDate(*d, "yyyy-MM-dd");
    r.Reason = cell(col::ReasonId);
    r.Insured = injury;
    return r.ToWire(LeaverRecord::Road::BatchImport);
}

// Applies the untick rule to this window's one box.
void TForm_BatchImportReduceEmData::ConnectBoxes() { InstallLeaverBoxRule(ui->cbGssy); }

// The first argument is true when the login holds either injury or maternity insurance.
void TForm_BatchImportReduceEmData::PresetBoxes() {
    const TLoginState& login = LoginState();
    ui->cbGssy->setChecked(LeaverBoxStart(login.HasInjuryInsurance || login.HasMaternityInsurance,
                                          login.HaveToSgssy, login.HaveSelected));
}

// Always true.
bool TForm_BatchImportReduceEmData::BoxesAllowImport() const { return true; }

}  // namespace pwmt
