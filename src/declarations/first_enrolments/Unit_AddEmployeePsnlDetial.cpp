/*
 * Lists first-enrolment declarations (kind "1" in the server's shared store) in an MDI child built
 * on TDeclarationListWindow. It queries with filters kept for the whole run and colours rows by
 * status. Its buttons open the entry, modify, delete, submit, batch import, print and export
 * paths. The column and export descriptions are static and built once. Hidden columns carry the
 * values that the buttons and prints read by column title. The window listens for first-enrolment
 * changes and re-queries in a way that depends on the event.
 */
#include "declarations/first_enrolments/Unit_AddEmployeePsnlDetial.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "declarations/common/DeclarationPrints.h"
#include "declarations/common/DeclarationStatus.h"
#include "declarations/first_enrolments/FirstEnrolmentBatchOpen.h"
#include "declarations/first_enrolments/FirstEnrolmentEntryOpen.h"
#include "declarations/first_enrolments/Unit_SendAddEmployeePsnlInfo.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitUtilBasicData.h"
#include "foundation/UnitUtilEntity.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/DateEdits.h"
#include "foundation/ui/GridHelpers.h"
#include "foundation/ui/UnitUtilForm.h"
#include "shell/LoginState.h"
#include "ui_Unit_AddEmployeePsnlDetial.h"

namespace pwmt {

// A QPointer, so it reads null once the window has been destroyed.
QPointer<TForm_AddEmployeePsnlDetial> Form_AddEmployeePsnlDetial;

namespace {
const char kClass[] = "TForm_AddEmployeePsnlDetial";
const char kQuery[] = "QUERY_AC6A";
const char kDelete[] = "DELETE_NEW_ADD_EMPLOYEE_INFO";
// The server keeps every person declaration in one store; "1" is a first enrolment.
const char kKind[] = "1";

// Kept for the whole run: the filters of the last query or export.
StoredDeclarationFilters g_filters;
}  // namespace

// Built once by the lambda. The order of the appends fixes the column order: the visible columns,
// then the hidden block, then the person detail columns, two more hidden columns, and the
// insurance history. The buttons find cells by these titles, so a title renamed here is renamed
// for them too.
const ListDescription& TForm_AddEmployeePsnlDetial::Columns() {
    using K = ColumnKind;
    static const ListDescription d = [&] {
        ListDescription d{
            .ListName = "AC1A_LIST",
            .Columns = {{""},
                        {"序号"},
                        {"单位编号"},
                        {"身份证号码"},
                        {"姓名"},
                        CodeColumn("性别", "AAC004"),
                        CodeColumn("民族", "AAC005"),
                        DateColumn("出生日期", "AAC006"),
                        DateColumn("参加工作时间", "AAC007"),
                        {"邮政编码"},
                        {"联系电话"},
                        {"通讯地址"},
                        {.Title = "社保处理状态", .Kind = K::Status, .Field = "BAEA88"},
                        DateColumn("养老参保日期", "BAEAF2"),
                        {"增员时间"},
                        // Hidden from here on: filled, read by 修改, 删除 and the prints.
                        HiddenColumn("建立个帐年月"),
                        Hidden(CodeColumn("个人身份", "AAC012")),
                        HiddenColumn("流水号"),
                        HiddenColumn("未通过原因"),
                        HiddenColumn("异常处理原因"),
                        HiddenColumn("传送日期"),
                        HiddenColumn("数据状态"),
                        HiddenColumn("个人编号")},
            .ColourByStatus = true};
        // Appended after the hidden block, so the visible columns keep their places.
        AppendPersonDetailColumns(d.Columns);
        d.Columns.insert(d.Columns.end(), {Hidden(CodeColumn("养老参保标志", "BAEAF1")),
                                           HiddenColumn("养老缴费工资")});
        AppendInsuranceHistoryColumns(d.Columns);
        return d;
    }();
    return d;
}

// One description serves both exports; its pairs limit the export to kind "1".
const SealedExportDescription& TForm_AddEmployeePsnlDetial::ExportDescription() {
    static const SealedExportDescription d{
        .SealedAction = "CREATE_SCCBZY_FILE",
        .PlainAction = "EXP_SCCBZY_DATA",
        .DataType = "08",
        .SignType = "01",
        .DocumentKind = "首次参保增员信息",
        .CityStatement = true,
        .FilePrefix = "首次参保增员信息表_",
        .OfferOpen = true,
        .ReaderMissingText = "您没有安装 SecSeal安全阅览器 ，请在首页软件下载频道下载安装软件包！",
        .RowLimit = 2048,
        .RowLimitText =
            "单次盖章导出记录数不能超过2048条！请调整查询条件，减少单次盖章导出记录数！",
        .PairsAfterStatus = {"BAEA86", kKind}};
    return d;
}

// The .ui form is set up on its own widget and handed to the base window. The filters are tied to
// the stored set, the query action and the kind pair before the buttons are connected.
// OpeningFilters runs last.
TForm_AddEmployeePsnlDetial::TForm_AddEmployeePsnlDetial(QWidget* parent)
    : TDeclarationListWindow(kClass, Columns(), parent),
      ui(std::make_unique<Ui::TForm_AddEmployeePsnlDetial>()) {
    auto form = std::make_unique<QWidget>();
    ui->setupUi(form.get());
    AdoptForm(std::move(form), ui->GroupBox_Filter, ui->AdvStringGrid_Main, ui->Panel_Buttons,
              ui->Label_Note);
    CreateSigningControl();
    UseDeclarationFilters({ui->edtUnit_Code, ui->edt_Idd, ui->edt_Name, ui->cbb_CheckStatus,
                           ui->CheckBox1, ui->dtpBDate, ui->dtpEDate},
                          g_filters, kQuery, {"BAEA86", kKind});
    // Word wrap lets long cells such as the address take several lines.
    Grid()->setWordWrap(true);

    SelectRowsOnClick();
    connect(ui->btnAdd, &QPushButton::clicked, this, &TForm_AddEmployeePsnlDetial::btnAddClick);
    connect(ui->btnModify, &QPushButton::clicked, this,
            &TForm_AddEmployeePsnlDetial::btnModifyClick);
    connect(ui->btnDelete, &QPushButton::clicked, this,
            &TForm_AddEmployeePsnlDetial::btnDeleteClick);
    connect(ui->btnSubmit, &QPushButton::clicked, this,
            &TForm_AddEmployeePsnlDetial::btnSubmitClick);
    connect(ui->btnSeal, &QPushButton::clicked, this, &TForm_AddEmployeePsnlDetial::btnSealClick);
    connect(ui->btnOut, &QPushButton::clicked, this, &TForm_AddEmployeePsnlDetial::btnOutClick);
    connect(ui->btnBatchAdd, &QPushButton::clicked, this,
            &TForm_AddEmployeePsnlDetial::btnBatchAddClick);
    connect(ui->btnPrint, &QPushButton::clicked, this, &TForm_AddEmployeePsnlDetial::btnPrintClick);
    connect(ui->btnRegPrint, &QPushButton::clicked, this,
            &TForm_AddEmployeePsnlDetial::btnRegPrintClick);
    ListenFor(DeclarationKind::FirstEnrolment,
              [this](const DeclarationChange& change) { Refresh(change); });
    OpeningFilters();
}

TForm_AddEmployeePsnlDetial::~TForm_AddEmployeePsnlDetial() = default;

// The opening filters are set before the window is shown: the area
// activates a new child before its first show event, and that activation
// already queries with them.
void TForm_AddEmployeePsnlDetial::OpeningFilters() { SetOpeningDateFilters(); }

// The described hidden columns are hidden once the window is first shown.
void TForm_AddEmployeePsnlDetial::FirstShow() { HideDescribedColumns(); }

// What a change elsewhere asks of this list: after an entry save the unit's
// unsubmitted declarations (a failure reaches the entry window); after a
// batch import the same with the list's own filters; after a submission the
// query on screen. The last two never fail their announcer.
void TForm_AddEmployeePsnlDetial::Refresh(const DeclarationChange& change) {
    // Read once before the switch, so each branch queries with the date state at the time of the
    // change.
    const bool dates = DatesChecked();
    switch (change.Event) {
        case DeclarationEvent::EntrySaved:
        case DeclarationEvent::EntryModified:
            // Queries by the change's unit with empty id and name and only unsubmitted rows, so
            // the list shows what the entry just saved.
            QueryDeclarations(change.UnitNo, "", "", declaration_status::kUnsubmitted, dates);
            break;
        case DeclarationEvent::Imported:
            QuietRefresh([this, dates] {
                QueryDeclarations(FilterText(ui->edtUnit_Code), FilterText(ui->edt_Idd),
                                  FilterText(ui->edt_Name), declaration_status::kUnsubmitted,
                                  dates);
            });
            break;
        // After a submission the query on screen runs again, with the same filters.
        case DeclarationEvent::Submitted: QuietRefresh([this] { BitBtn_QueryClick(); }); break;
    }
}

void TForm_AddEmployeePsnlDetial::Activated() { FormActivate(); }

void TForm_AddEmployeePsnlDetial::FormActivate() {
    // Each activation sets the unit filter back to the login unit before the filters are stored
    // and queried.
    ui->edtUnit_Code->setText(QString::fromStdString(Trim(LoginState().UnitNo)));
    StoreFilters();
    QueryStored();
    // The described columns are hidden again once the query has filled the grid.
    HideDescribedColumns();
}

void TForm_AddEmployeePsnlDetial::BitBtn_QueryClick() { StandardQueryClick(); }

void TForm_AddEmployeePsnlDetial::btnAddClick() { OpenFirstEnrolmentEntry(nullptr, false); }

void TForm_AddEmployeePsnlDetial::btnModifyClick() {
    // Without a data row, nothing happens and nothing is shown.
    if (!HasDataRow(Grid())) return;
    // The grid holds translated texts, so the comparison is against the shown texts: approved and
    // submitted are refused, a refused declaration reopens as new, and anything else is modified
    // in place.
    const std::string status = Trim(CurrentCell("社保处理状态"));
    if (status == declaration_status::kApprovedText ||
        status == declaration_status::kSubmittedText) {
        TUtilSystem::ShowInfo("已提交或已审核的不能修改！");
        return;
    }
    // A refused declaration comes back as a new one.
    const std::unique_ptr<TDataRecord> row = CurrentRowByField();
    OpenFirstEnrolmentEntry(row.get(), status == declaration_status::kRejectedText);
}

void TForm_AddEmployeePsnlDetial::btnDeleteClick() {
    if (!HasDataRow(Grid())) return;
    const std::string status = Trim(CurrentCell("社保处理状态"));
    // Only a text outside these three, such as 未提交, goes on to the question.
    if (status == declaration_status::kApprovedText ||
        status == declaration_status::kRejectedText ||
        status == declaration_status::kSubmittedText) {
        TUtilSystem::ShowInfo("已提交或已审核的记录不能删除！");
        return;
    }
    // Any answer but yes cancels the delete.
    if (TUtilSystem::ShowQuestion("是否要删除选择的记录！") != mrYes) return;
    // Serial, unit, person number, id and name are read from the current row by column title, so
    // the hidden 流水号 and 个人编号 columns must be filled by the query.
    SendStoringLogged(
        kClass, kDelete, "删除",
        {"BAEBA6", Trim(CurrentCell("流水号")), "AAB001", Trim(CurrentCell("单位编号")), "AAC001",
         Trim(CurrentCell("个人编号")), "AAC002", Trim(CurrentCell("身份证号码")), "AAC003",
         Trim(CurrentCell("姓名")), "XGBZ", InsuranceChangeMark()},
        rtNested);
    // The stored filters are queried again before the success message, so the deleted row is gone
    // when it shows.
    QueryStored();
    TUtilSystem::ShowInfo("删除数据成功！");
}

void TForm_AddEmployeePsnlDetial::btnSubmitClick() { OpenSendAddEmployeePsnlInfo(); }

void TForm_AddEmployeePsnlDetial::btnBatchAddClick() { OpenFirstEnrolmentBatchImport(); }

void TForm_AddEmployeePsnlDetial::btnPrintClick() {
    // This list prints 1989年缴费基数 as the base column and 新增 as the reason instead of the defaults;
    // the end date comes from the end-date filter.
    PrintDeclarationList(*Grid(), ui->dtpEDate->date(), {"1989年缴费基数", "新增"});
}

void TForm_AddEmployeePsnlDetial::btnRegPrintClick() {
    FormPrintValues values;
    // The grid shows the region's description; the BIAA05 table turns it into its code through a
    // lookup from STATUS_DESC to STATUS_CODE.
    values.Region = [](const std::string& regionText) {
        return TUtilForm::LookupValue(TUtilBasicData::SystemStatu_BIAA05(), regionText,
                                      "STATUS_DESC", "STATUS_CODE");
    };
    PrintRegistrationForms(*Grid(), values);
}

void TForm_AddEmployeePsnlDetial::btnSealClick() { StandardSealedExport(ExportDescription()); }

void TForm_AddEmployeePsnlDetial::btnOutClick() { StandardPlainExport(ExportDescription()); }

// OpenMdiChild is handed the QPointer of this window.
TForm_AddEmployeePsnlDetial* OpenAddEmployeePsnlDetial() {
    return OpenMdiChild(Form_AddEmployeePsnlDetial);
}

}  // namespace pwmt
