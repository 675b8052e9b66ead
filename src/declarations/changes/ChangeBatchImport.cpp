/*
 * Builds the active-staff and retiree change imports from one table. kChangeBatches holds the
 * values the two kinds differ in. Describe turns each row into a BatchImportDescription, which is
 * kept for the run. The window's overrides tell the shared import engine how to read a sheet row
 * into the grid, what to add to the check request, how to take each verdict, and how to build each
 * upload record. MaritalStatusCode maps a marital-status text to its dictionary code.
 */
#include "declarations/changes/ChangeBatchImport.h"

#include <QLabel>

#include "business/SignedUpload.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitUtilBasicData.h"
#include "platform/workbook/Workbook.h"
#include "ui_ChangeBatchImport.h"

namespace pwmt {

namespace col = change_batch_col;

// Scans the AAC017 dictionary in order and takes the first record whose STATUS_DESC equals the
// trimmed text. Matching is exact, so any difference in spelling or width gives an empty code.
std::string MaritalStatusCode(const std::string& text) {
    const TDataTable* codes = TUtilBasicData::SystemStatu_AAC017();
    // Without a dictionary every text maps to the empty code, just as an unknown text does.
    if (!codes) return {};
    const std::string wanted = Trim(text);
    for (int i = 0; i < codes->Count(); ++i)
        if (codes->GetRecord(i)->GetValue("STATUS_DESC") == wanted)
            return codes->GetRecord(i)->GetValue("STATUS_CODE");
    return {};
}

namespace {

// What the active-staff and the retiree imports do not share.
struct ChangeBatchRow {
    const char* WindowClass;
    const char* CheckAction;
    const char* UploadAction;
    const char* InfoType;
    DeclarationKind Kind;
    const char* ErrorWorkbookName;
    // The window binds a reference to these values, which works because the array lives for the
    // whole program.
    ChangeBatchValues Values;
};

// By ChangeBatch.
const ChangeBatchRow kChangeBatches[] = {
    {"TForm_BatchImportUpdateEmData",
     "CHECK_UPDATE_EMPLYEE_PL",
     "RECEIVE_MODIFY_EMPLOYEE_INFO",
     xxlx::kChangeActive,
     DeclarationKind::ChangeActive,
     "在职人员信息修改错误信息表.xlsx",
     {"在职人员信息修改批量导入", "批量在职人员信息修改表下载", "2"}},
    {"TForm_BatchImportUpdateTxData",
     "CHECK_UPDATE_EMPLYEE_TX_PL",
     "RECEIVE_UPDATE_TX_INFO_NEW",
     xxlx::kChangeRetiree,
     DeclarationKind::ChangeRetiree,
     "退休人员信息修改错误信息表.xlsx",
     {"退休人员信息修改批量导入", "批量退休人员信息修改表下载", "3"}},
};

// Indexes by the enum's value (Active 0, Retiree 1), so kChangeBatches must stay in ChangeBatch
// order.
const ChangeBatchRow& RowOf(ChangeBatch which) { return kChangeBatches[static_cast<int>(which)]; }

BatchImportDescription Describe(const ChangeBatchRow& row) {
    // Titles has 13 entries, one for each change_batch_col index from the row marker at 0 to
    // PersonalNo at 12. HiddenFrom/HiddenTo therefore hide grid columns 11 and 12, the marital
    // code and the personal number. LastColumn 8 is the last sheet column that ReadRow reads.
    BatchImportDescription d{
        .WindowClass = row.WindowClass,
        .CheckAction = row.CheckAction,
        .LogCheckFailure = false,
        .UploadAction = row.UploadAction,
        .InfoType = row.InfoType,
        .Kind = row.Kind,
        .TemplateWord = "plxgb",
        .LinkText = "批量修改表下载",
        .OutdatedText = "",
        .ErrorWorkbookName = row.ErrorWorkbookName,
        .Titles = {"", "序号", "单位编号", "身份证号码", "姓名", "婚姻状态", "户口所在地", "邮编",
                   "联系电话", "通讯地址", "检测结果", "婚姻状态ID", "个人编号"},
        .HiddenFrom = col::MaritalId,
        .HiddenTo = col::PersonalNo,
        .IdColumn = col::IdNumber,
        .ResultColumn = col::Result,
        .ErrorColumns = {col::UnitNo, col::IdNumber, col::Name, col::Marital, col::Household,
                         col::Postcode, col::Phone, col::Address, col::Result},
        .FirstDataRow = 2,
        .EndColumn = 2,
        .LastColumn = 8};
    d.SelectTitle = "请选择修改文件";
    d.EmptyGridOnQuery = true;
    // These are sheet columns. ReadRow puts sheet column 2 into the ID column, column 6 into
    // Postcode (grid 7) and column 7 into Phone (grid 8).
    d.ExactColumns = {{2, "身份证号码"}, {6, "邮编"}, {7, "联系电话"}};
    return d;
}

// The window keeps a reference: made once, kept for the run.
const BatchImportDescription& DescriptionOf(ChangeBatch which) {
    // A function-local static, so it is built on the first call and never rebuilt. The base window
    // can keep the reference it is given for as long as the program runs.
    static const BatchImportDescription descriptions[] = {Describe(kChangeBatches[0]),
                                                          Describe(kChangeBatches[1])};
    return descriptions[static_cast<int>(which)];
}

}  // namespace

// The null second argument and the reference into kChangeBatches both go to the base unchanged.
// values_ stays valid because it points into the static table.
TChangeBatchImportWindow::TChangeBatchImportWindow(ChangeBatch which, QWidget* parent)
    : TBatchImportWindow(DescriptionOf(which), nullptr, parent),
      ui(std::make_unique<Ui::TForm_ChangeBatchImport>()),
      values_(RowOf(which).Values) {
    ui->setupUi(this);
    setWindowTitle(QString::fromUtf8(values_.Caption));
    ui->Label2->setText(QString::fromUtf8(values_.LinkCaption));
    AdoptForm({ui->EdtOpenFilePath, ui->btnOpen, ui->btnQuery, ui->btnInput, ui->btnOut,
               ui->btnQuit, ui->Adv_AddEmployee, ui->Label2, nullptr, nullptr});
    // Qt::Window makes the dialog a top-level window even when it has a parent. WA_DeleteOnClose
    // frees it when it is closed.
    setWindowFlags(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    // 退出 ends the dialog; the window goes with it.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
}

TChangeBatchImportWindow::~TChangeBatchImportWindow() = default;

// Any sheet is accepted; the rows alone are checked.
bool TChangeBatchImportWindow::HeaderOk(const WorkbookReader&) const { return true; }

// Sheet column 2 goes to the ID, upper-cased. Columns 3 to 8 then land at IdNumber+1 to
// IdNumber+6. For example, c=3 gives grid 4 (Name), c=5 gives 6 (Household) and c=8 gives 9
// (Address).
void TChangeBatchImportWindow::ReadRow(const WorkbookReader& book, int sheetRow, int gridRow) {
    SetCell(col::IdNumber, gridRow, UpperAscii(book.Cell(sheetRow, 2)));
    for (int c = 3; c <= 8; ++c) SetCell(col::IdNumber + c - 2, gridRow, book.Cell(sheetRow, c));
    // Looked up afresh for every row: an unknown text leaves the code empty.
    SetCell(col::MaritalId, gridRow, MaritalStatusCode(book.Cell(sheetRow, 4)));
}

// Upper-casing here affects only what is sent for checking. The grid cells keep the text as it was
// read.
void TChangeBatchImportWindow::AddCheckFields(int row, TDataRecord& record) const {
    record.SetValue("AAC010", UpperAscii(Cell(col::Household, row)));
    record.SetValue("AAE007", UpperAscii(Cell(col::Postcode, row)));
    record.SetValue("AAE005", UpperAscii(Cell(col::Phone, row)));
    record.SetValue("AAE006", UpperAscii(Cell(col::Address, row)));
}

// The agency's error text goes to the result column and its personal number to the hidden column
// that UploadRecord later sends as AAC001. Every verdict is accepted.
bool TChangeBatchImportWindow::TakeVerdict(int row, const TDataRecord& verdict) {
    SetCell(col::Result, row, verdict.GetValue("ERROR"));
    SetCell(col::PersonalNo, row, verdict.GetValue("AAC001"));
    return true;
}

// There are no local checks, so the only row errors are the agency's.
std::string TChangeBatchImportWindow::OwnChecks(int) { return {}; }

// Every grid value is trimmed before it is sent. BAEA86 is "2" for active staff and "3" for
// retirees. AAC017 is empty whenever MaritalStatusCode found no match. The injury and maternity
// flags play no part.
std::unique_ptr<TDataRecord> TChangeBatchImportWindow::UploadRecord(int row, bool, bool) {
    auto r = std::make_unique<TDataRecord>();
    auto cell = [&](int c) { return Trim(Cell(c, row)); };
    r->SetValue("BAEA86", values_.DeclarationKind);
    r->SetValue("BAEA88", "2");
    r->SetValue("AAB001", cell(col::UnitNo));
    r->SetValue("AAC002", cell(col::IdNumber));
    r->SetValue("AAC003", cell(col::Name));
    r->SetValue("AAC001", cell(col::PersonalNo));
    r->SetValue("AAC017", cell(col::MaritalId));
    r->SetValue("AAC010", cell(col::Household));
    r->SetValue("AAE007", cell(col::Postcode));
    r->SetValue("AAE005", cell(col::Phone));
    r->SetValue("AAE006", cell(col::Address));
    r->SetValue("BAEAQ6", "0");
    return r;
}

std::string TChangeBatchImportWindow::SignedPart(const TDataRecord& wire, bool) const {
    return SignedText::ChangePart(wire);
}

// There are no insurance boxes, so there is nothing to wire or preset, and BoxesAllowImport never
// blocks an import.
void TChangeBatchImportWindow::ConnectBoxes() {}
void TChangeBatchImportWindow::PresetBoxes() {}
bool TChangeBatchImportWindow::BoxesAllowImport() const { return true; }

}  // namespace pwmt
