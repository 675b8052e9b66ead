/*
 * The batch import of staff additions, built on TBatchImportWindow with a fixed description. The
 * description sets where the workbook's data sits, the server check and upload actions, the
 * template link and the error workbook. The steps given here carry a row along its way: HeaderOk
 * accepts the template, ReadRow fills a grid row from a workbook row, TakeVerdict writes the
 * server's check back, OwnChecks adds checks of the two bases, and UploadRecord builds the wire
 * record through AdditionRecord. Tick-box states of the last complete reading stay in g_readBoxes
 * for the whole run.
 */
#include "declarations/additions/Unit_BatchImportAddEmData.h"

#include <QCheckBox>
#include <QDate>

#include "business/SignedUpload.h"
#include "declarations/additions/AdditionRecord.h"
#include "foundation/DateText.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitUtilBasicData.h"
#include "foundation/ui/UnitUtilForm.h"
#include "platform/workbook/Workbook.h"
#include "shell/LoginState.h"
#include "ui_Unit_BatchImportAddEmData.h"

namespace pwmt {

QPointer<TForm_BatchImportAddEmData> Form_BatchImportAddEmData;

namespace {

// Display text and code of the insured state, always written as a pair so the text and ID columns
// agree.
const char kInsured[] = "参保缴费";
const char kInsuredCode[] = "001";

namespace col = batch_col;

// 单位编号 to 检测结果.
std::vector<int> ErrorColumns() {
    std::vector<int> columns;
    // Relies on the batch_col order: the hidden flag-ID columns after 检测结果 are left out.
    for (int c = col::UnitNo; c <= col::Result; ++c) columns.push_back(c);
    return columns;
}

// The tick boxes at the end of the last complete reading, for the whole run.
RememberedBoxes g_readBoxes;

// Built at static initialisation; ErrorColumns() runs once here. HiddenFrom and HiddenTo hide the
// five flag-ID columns. FirstDataRow and the column bounds tell the base where the workbook rows
// are.
const BatchImportDescription kDescription{.WindowClass = "TForm_BatchImportAddEmData",
                                          .CheckAction = "CHECK_ADD_EMPLYEE_BY_IDD_NEW",
                                          .LogCheckFailure = true,
                                          .UploadAction = "RECEIVE_ADD_EMPLOYEE_INFO_NEW",
                                          .InfoType = xxlx::kAddition,
                                          .Kind = DeclarationKind::Addition,
                                          .TemplateWord = "zyb",
                                          .LinkText = "批量增员表下载",
                                          .OutdatedText = "批量增员表格不是最新，请下载最新表格。",
                                          .ErrorWorkbookName = "增员错误信息表.xlsx",
                                          .Titles = {"",
                                                     "序号",
                                                     "单位编号",
                                                     "身份证号码",
                                                     "个人编号",
                                                     "姓名",
                                                     "增员时间",
                                                     "养老参保日期",
                                                     "养老参保标志",
                                                     "失业参保日期",
                                                     "失业参保标志",
                                                     "工伤参保日期",
                                                     "工伤参保标志",
                                                     "生育参保日期",
                                                     "生育参保标志",
                                                     "工伤缴费基数",
                                                     "生育缴费基数",
                                                     "检测结果",
                                                     "养老参保标志ID",
                                                     "失业参保标志ID",
                                                     "工伤参保标志ID",
                                                     "生育参保标志ID",
                                                     "医疗参保标志ID"},
                                          .HiddenFrom = col::PensionFlagId,
                                          .HiddenTo = col::MedicalFlagId,
                                          .IdColumn = col::IdNumber,
                                          .ResultColumn = col::Result,
                                          .ErrorColumns = ErrorColumns(),
                                          .FirstDataRow = 5,
                                          .EndColumn = 2,
                                          .LastColumn = 11};

// A date cell as "yyyy-MM-dd"; blank stays blank, a text that is no date as it is.
std::string DateCell(const std::string& text) {
    // "  " gives empty; a text TryStrToDate reads is rewritten as yyyy-MM-dd; "abc" comes back as
    // "abc".
    const std::string t = Trim(text);
    if (t.empty()) return {};
    const std::optional<TDate> d = TryStrToDate(t);
    if (!d) return t;
    return FormatTDate(*d, "yyyy-MM-dd");
}

bool SameIdNumber(const std::string& a, const std::string& b) {
    // Ignores surrounding spaces and ASCII case, so an ID ending in "x" matches one ending in "X".
    return UpperAscii(Trim(a)) == UpperAscii(Trim(b));
}

}  // namespace

TForm_BatchImportAddEmData::TForm_BatchImportAddEmData(QWidget* parent)
    : TBatchImportWindow(kDescription, &g_readBoxes, parent),
      ui(std::make_unique<Ui::TForm_BatchImportAddEmData>()) {
    ui->setupUi(this);
    AdoptForm({ui->EdtOpenFilePath, ui->btnSelect, ui->btnQuery, ui->btnImport, ui->btnErrorExport,
               ui->btnClose, ui->Adv_AddEmployee, ui->lblDownload, ui->cbGs, ui->cbSy});
}

TForm_BatchImportAddEmData::~TForm_BatchImportAddEmData() = default;

bool TForm_BatchImportAddEmData::HeaderOk(const WorkbookReader& book) const {
    // Row 4 must title columns 10 and 11 as the two bases; any other layout is rejected.
    return Trim(book.Cell(4, 10)) == "工伤缴费基数" && Trim(book.Cell(4, 11)) == "生育缴费基数";
}

void TForm_BatchImportAddEmData::ReadRow(const WorkbookReader& book, int r, int row) {
    const TLoginState& login = LoginState();
    // "Today" is the server date, not the PC clock.
    const std::string today = ServerDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    // Workbook columns 2 and 4 give ID and name; columns 10 and 11, the bases, are copied as
    // typed, with or without the unit's insurance.
    SetCell(col::IdNumber, row, book.Cell(r, 2));
    SetCell(col::Name, row, book.Cell(r, 4));
    SetCell(col::AddDate, row, today);
    // Injury and maternity dates and flags are pre-filled only when the unit has that insurance.
    if (login.HasInjuryInsurance) {
        SetCell(col::InjuryDate, row, today);
        SetCell(col::InjuryFlag, row, kInsured);
        SetCell(col::InjuryFlagId, row, kInsuredCode);
    }
    SetCell(col::InjuryBase, row, book.Cell(r, 10));
    if (login.HasMaternityInsurance) {
        SetCell(col::MaternityDate, row, today);
        SetCell(col::MaternityFlag, row, kInsured);
        SetCell(col::MaternityFlagId, row, kInsuredCode);
    }
    SetCell(col::MaternityBase, row, book.Cell(r, 11));
}

bool TForm_BatchImportAddEmData::TakeVerdict(int row, const TDataRecord& r) {
    // A record for another person never lets the row go out.
    if (!SameIdNumber(r.GetValue("AAC002"), Cell(col::IdNumber, row))) return false;
    SetCell(col::PersonalNo, row, r.GetValue("AAC001"));
    // The ID is replaced by the server's form, which can differ from the cell only in case or
    // surrounding spaces.
    SetCell(col::IdNumber, row, r.GetValue("AAC002"));
    // Name and pension date keep the workbook's values when the server sends them blank.
    if (!r.GetValue("AAC003").empty()) SetCell(col::Name, row, r.GetValue("AAC003"));
    if (!r.GetValue("BAEAF2").empty())
        SetCell(col::PensionDate, row, DateCell(r.GetValue("BAEAF2")));
    // The pension flag is set to insured on every accepted verdict.
    SetCell(col::PensionFlag, row, kInsured);
    SetCell(col::PensionFlagId, row, kInsuredCode);
    const TDataTable* flags = TUtilBasicData::SystemStatu_BAEAF1();
    const std::tuple<const char*, int, int> coded[] = {
        {"BAEAP1", col::UnemploymentFlag, col::UnemploymentFlagId},
        {"BAEAP3", col::InjuryFlag, col::InjuryFlagId},
        {"BAEAP5", col::MaternityFlag, col::MaternityFlagId}};
    // Each non-empty code is stored in the ID column and shown as its description from the BAEAF1
    // status table. An empty code leaves the row's cells alone, so an injury flag filled by
    // ReadRow stays.
    for (const auto& [field, textCol, idCol] : coded) {
        const std::string code = r.GetValue(field);
        if (code.empty()) continue;
        SetCell(textCol, row, TUtilForm::LookupValue(flags, code, "STATUS_CODE", "STATUS_DESC"));
        SetCell(idCol, row, code);
    }
    SetCell(col::Result, row, Trim(r.GetValue("ERROR")));
    return true;
}

std::string TForm_BatchImportAddEmData::OwnChecks(int row) {
    return BaseChecks(row, col::InjuryBase, col::MaternityBase);
}

AdditionRecord TForm_BatchImportAddEmData::RowRecord(int row, bool injury, bool maternity,
                                                     const std::string& unitNo) const {
    // Every cell is trimmed before use.
    auto cell = [&](int column) { return Trim(Cell(column, row)); };
    AdditionRecord r;
    r.UnitNo = cell(col::UnitNo);
    r.PersonalNo = cell(col::PersonalNo);
    r.IdNumber = cell(col::IdNumber);
    r.Name = cell(col::Name);
    r.PensionDate = DateCell(cell(col::PensionDate));
    // An empty pension text sends the insured code; otherwise the ID column is sent. An empty
    // unemployment text sends an empty flag.
    r.PensionFlag = cell(col::PensionFlag).empty() ? kInsuredCode : cell(col::PensionFlagId);
    r.UnemploymentDate = DateCell(cell(col::UnemploymentDate));
    r.UnemploymentFlag =
        cell(col::UnemploymentFlag).empty() ? std::string() : cell(col::UnemploymentFlagId);
    r.InjuryDate = DateCell(cell(col::InjuryDate));
    // Injury and maternity follow the tick parameters, not the cells: injury=true with
    // maternity=false sends "001" with the injury base, and "000" with no maternity base, even if
    // the row holds one.
    r.InjuryFlag = injury ? kDeclaredFlag : kNotDeclaredFlag;
    r.MaternityDate = DateCell(cell(col::MaternityDate));
    r.MaternityFlag = maternity ? kDeclaredFlag : kNotDeclaredFlag;
    r.InjuryBase = injury ? cell(col::InjuryBase) : std::string();
    r.MaternityBase = maternity ? cell(col::MaternityBase) : std::string();
    r.AddDate = DateCell(cell(col::AddDate));
    // The agency code comes from the login unit, not the row's unit cell; medical fields and the
    // serial stay empty.
    r.AgencyCode = NewAgencyCode(unitNo);
    // ChangeMark is "1" when either box is ticked, "0" when neither is.
    r.ChangeMark = injury || maternity ? "1" : "0";
    return r;
}

std::unique_ptr<TDataRecord> TForm_BatchImportAddEmData::UploadRecord(int row, bool injury,
                                                                      bool maternity) {
    // The batch-import road sends no serial number.
    return RowRecord(row, injury, maternity, Trim(LoginState().UnitNo))
        .ToWire(AdditionRecord::Road::BatchImport);
}

}  // namespace pwmt
