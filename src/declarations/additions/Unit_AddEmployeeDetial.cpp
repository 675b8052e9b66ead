/*
 * The staff-addition list window: it queries the unit's addition declarations into a grid laid out
 * by Columns. It opens the entry, batch-import and submission windows, deletes unsubmitted rows,
 * prints, and exports plain or sealed. Filters live in a file-level store for the whole run, so
 * each activation stores and re-runs the query with them. Entry and batch-import windows are
 * single modal instances in QPointers: a running one is brought to front, otherwise one is
 * created, run and deleted. Changes announced for addition declarations come back through
 * ListenFor into Refresh.
 */
#include "declarations/additions/Unit_AddEmployeeDetial.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "declarations/additions/AdditionRecord.h"
#include "declarations/additions/Unit_BatchImportAddEmData.h"
#include "declarations/additions/Unit_EditAddEmpleyeeInfo.h"
#include "declarations/additions/Unit_SendAddEmployeeInfo.h"
#include "declarations/common/DeclarationPrints.h"
#include "declarations/common/DeclarationStatus.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitUtilBasicData.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/DateEdits.h"
#include "foundation/ui/GridHelpers.h"
#include "foundation/ui/ModalWindows.h"
#include "foundation/ui/UnitUtilForm.h"
#include "shell/LoginState.h"
#include "ui_Unit_AddEmployeeDetial.h"

namespace pwmt {

// QPointer becomes null when the window is destroyed, so a later open finds no window.
QPointer<TForm_AddEmployeeDetial> Form_AddEmployeeDetial;

namespace {
// Passed to the base window and used as the log class of the delete.
const char kClass[] = "TForm_AddEmployeeDetial";
const char kQuery[] = "QUERY_AC6C";
const char kDelete[] = "DELETE_NEW_EMPLOYEE_INFO";

// Kept for the whole run: the filters of the last query or export.
StoredDeclarationFilters g_filters;
}  // namespace

const ListDescription& TForm_AddEmployeeDetial::Columns() {
    using K = ColumnKind;
    // Built once, on the first call, by an immediately run lambda; every later call returns the
    // same description.
    static const ListDescription d = [&] {
        ListDescription d{
            .ListName = "AC6C_LIST",
            .Columns = {{""},
                        {"序号"},
                        {"单位编号"},
                        {"身份证号码"},
                        {"姓名"},
                        {"个人编号"},
                        DateColumn("增员时间", "BAEAD0"),
                        DateColumn("养老参保日期", "BAEAF2"),
                        CodeColumn("养老参保标志", "BAEAF1"),
                        {.Title = "社保处理状态", .Kind = K::Status, .Field = "BAEA88"},
                        // Hidden from here on: filled, read by 修改 and the prints.
                        Hidden(DateColumn("增员时间", "BAEAD0")),
                        HiddenColumn("社保机构代码"),
                        HiddenColumn("流水号"),
                        Hidden(DateColumn("失业参保日期", "BAEAP2")),
                        Hidden(CodeColumn("失业参保标志", "BAEAP1")),
                        Hidden(DateColumn("工伤参保日期", "BAEAP4")),
                        Hidden(CodeColumn("工伤参保标志", "BAEAP3")),
                        Hidden(DateColumn("生育参保日期", "BAEAP6")),
                        Hidden(CodeColumn("生育参保标志", "BAEAP5")),
                        Hidden(DateColumn("医疗参保日期", "BAEAP8")),
                        Hidden(CodeColumn("医疗参保标志", "BAEAP7")),
                        HiddenColumn("异常处理原因"),
                        HiddenColumn("未通过原因"),
                        Hidden(DateColumn("参加工作时间", "AAC007")),
                        HiddenColumn("来单位时间"),
                        Hidden(CodeColumn("个人身份", "AAC012")),
                        Hidden(CodeColumn("职工岗位", "BAEAF7")),
                        Hidden(CodeColumn("用工形式", "AAC013")),
                        Hidden(CodeColumn("专业技术职称", "AAC014")),
                        Hidden(CodeColumn("工人技术等级", "AAC015")),
                        Hidden(CodeColumn("行政职务级别", "AAC020")),
                        Hidden(CodeColumn("户口性质", "AAC009")),
                        HiddenColumn("户口所在地"),
                        Hidden(CodeColumn("婚姻状态", "AAC017")),
                        HiddenColumn("建立个帐年月"),
                        Hidden(CodeColumn("文化程度", "AAC011")),
                        HiddenColumn("出生日期"),
                        HiddenColumn("保险手册号"),
                        HiddenColumn("建帐前累计缴费月数"),
                        HiddenColumn("建帐前视同缴费月数")},
            .ColourByStatus = true};
        // Contribution-year columns from 1991 are placed between 建帐前视同缴费月数 and 通讯地址, so the
        // positions of every later column move with their count.
        AppendContributionYearColumns(d.Columns, 1991);
        d.Columns.insert(
            d.Columns.end(),
            {HiddenColumn("通讯地址"), HiddenColumn("联系电话"), HiddenColumn("邮政编码"),
             HiddenColumn("地区编号"), Hidden(CodeColumn("性别", "AAC004")),
             Hidden(CodeColumn("民族", "AAC005")), HiddenColumn("建帐前个人缴费部分"),
             HiddenColumn("居委会编码"), HiddenColumn("街道编码"),
             Hidden(CodeColumn("缴费方式", "AAB033")), HiddenColumn("1989年缴费基数"),
             HiddenColumn("1990年缴费基数"), HiddenColumn("1989年缴费月数"),
             HiddenColumn("1990年缴费月数")});
        return d;
    }();
    return d;
}

const SealedExportDescription& TForm_AddEmployeeDetial::ExportDescription() {
    // Shared by the sealed and the plain export buttons. The 2048-row limit text speaks of sealed
    // export only.
    static const SealedExportDescription d{
        .SealedAction = "CREATE_ZY_FILE",
        .PlainAction = "EXP_ZY_DATA",
        .DataType = "06",
        .SignType = "01",
        .DocumentKind = "增员信息",
        .CityStatement = true,
        .FilePrefix = "增员信息表_",
        .OfferOpen = true,
        .ReaderMissingText = "您没有安装 SecSeal公文阅览器 ，请在首页软件下载频道下载安装软件包！",
        .RowLimit = 2048,
        .RowLimitText =
            "单次盖章导出记录数不能超过2048条！请调整查询条件，减少单次盖章导出记录数！"};
    return d;
}

TForm_AddEmployeeDetial::TForm_AddEmployeeDetial(QWidget* parent)
    : TDeclarationListWindow(kClass, Columns(), parent),
      ui(std::make_unique<Ui::TForm_AddEmployeeDetial>()) {
    // The generated form is set up on its own widget and handed to AdoptForm with its filter box,
    // grid, button panel and note label; ui keeps pointers into that widget.
    auto form = std::make_unique<QWidget>();
    ui->setupUi(form.get());
    AdoptForm(std::move(form), ui->GroupBox_Filter, ui->AdvStringGrid_Main, ui->Panel_Buttons,
              ui->Label_Note);
    CreateSigningControl();
    // Binds the seven filter widgets to g_filters and the query action, so the filters outlive
    // this window.
    UseDeclarationFilters({ui->edtUnit_Code, ui->edt_Idd, ui->edt_Name, ui->cbb_CheckStatus,
                           ui->CheckBox1, ui->dtpBDate, ui->dtpEDate},
                          g_filters, kQuery);

    SelectRowsOnClick();
    connect(ui->btnAdd, &QPushButton::clicked, this, &TForm_AddEmployeeDetial::btnAddClick);
    connect(ui->btnModify, &QPushButton::clicked, this, &TForm_AddEmployeeDetial::btnModifyClick);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TForm_AddEmployeeDetial::btnDeleteClick);
    connect(ui->btnSubmit, &QPushButton::clicked, this, &TForm_AddEmployeeDetial::btnSubmitClick);
    connect(ui->btnSeal, &QPushButton::clicked, this, &TForm_AddEmployeeDetial::btnSealClick);
    connect(ui->btnOut, &QPushButton::clicked, this, &TForm_AddEmployeeDetial::btnOutClick);
    connect(ui->btnBatchAdd, &QPushButton::clicked, this,
            &TForm_AddEmployeeDetial::btnBatchAddClick);
    connect(ui->btnPrint, &QPushButton::clicked, this, &TForm_AddEmployeeDetial::btnPrintClick);
    connect(ui->btnRegPrint, &QPushButton::clicked, this,
            &TForm_AddEmployeeDetial::btnRegPrintClick);
    // Only addition declarations reach Refresh.
    ListenFor(DeclarationKind::Addition,
              [this](const DeclarationChange& change) { Refresh(change); });
}

TForm_AddEmployeeDetial::~TForm_AddEmployeeDetial() = default;

// Sets the opening date filters on first show only, so dates changed later are not reset.
void TForm_AddEmployeeDetial::FirstShow() { SetOpeningDateFilters(); }

// What a change elsewhere asks of this list: after an entry save or a batch
// import the unsubmitted declarations of the unit, without ID or name
// filter; after a submission the query on screen.
void TForm_AddEmployeeDetial::Refresh(const DeclarationChange& change) {
    switch (change.Event) {
        // After an entry save, the list shows the saved record's unit, unsubmitted rows only,
        // keeping whether the date filter is checked.
        case DeclarationEvent::EntrySaved:
        case DeclarationEvent::EntryModified:
            QueryDeclarations(change.UnitNo, "", "", declaration_status::kUnsubmitted,
                              DatesChecked());
            break;
        // After an import, the unit comes from the filter box instead, inside QuietRefresh.
        case DeclarationEvent::Imported:
            QuietRefresh([this] {
                QueryDeclarations(FilterText(ui->edtUnit_Code), "", "",
                                  declaration_status::kUnsubmitted, DatesChecked());
            });
            break;
        // After a submission, the query re-runs with the filters as they stand on screen.
        case DeclarationEvent::Submitted: QuietRefresh([this] { BitBtn_QueryClick(); }); break;
    }
}

void TForm_AddEmployeeDetial::Activated() { FormActivate(); }

void TForm_AddEmployeeDetial::FormActivate() {
    // The unit box is reset to the login unit before StoreFilters, so the stored filters carry
    // that unit whatever was typed before.
    ui->edtUnit_Code->setText(QString::fromStdString(LoginState().UnitNo));
    HideDescribedColumns();
    StoreFilters();
    QueryStored();
}

void TForm_AddEmployeeDetial::BitBtn_QueryClick() { StandardQueryClick(); }

void TForm_AddEmployeeDetial::btnAddClick() {
    // The entry window is freed after its exec(): never while it still runs.
    if (FrontIfRunning(Form_EditAddEmpleyeeInfo)) return;
    const TLoginState& login = LoginState();
    AdditionRecord seed;
    seed.UnitNo = Trim(login.UnitNo);
    // The seed's add date and pension date are both the server date as yyyy-MM-dd; the unit is
    // trimmed, but the agency code is made from the untrimmed login unit.
    seed.AddDate = seed.PensionDate =
        ServerDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    seed.AgencyCode = NewAgencyCode(login.UnitNo);
    if (!Form_EditAddEmpleyeeInfo) Form_EditAddEmpleyeeInfo = new TForm_EditAddEmpleyeeInfo(this);
    Form_EditAddEmpleyeeInfo->OpenNew(seed);
    // Deleting through data() frees the window once OpenNew returns and nulls the QPointer, so the
    // next click creates a fresh one.
    delete Form_EditAddEmpleyeeInfo.data();
}

void TForm_AddEmployeeDetial::btnModifyClick() {
    if (FrontIfRunning(Form_EditAddEmpleyeeInfo)) return;
    if (!HasDataRow(Grid())) return;
    const std::string status = Trim(CurrentCell("社保处理状态"));
    // Only these three status texts block modification; any other text, including unsubmitted,
    // lets it through.
    if (status == declaration_status::kApprovedText ||
        status == declaration_status::kSubmittedText ||
        status == declaration_status::kRejectedText) {
        TUtilSystem::ShowInfo("已提交或已审核的不能修改！");
        return;
    }
    // The row as the list shows it; the entry window keeps what it does not show.
    ModifiedAddition row;
    AdditionRecord& r = row.Record;
    r.UnitNo = CurrentCell("单位编号");
    r.IdNumber = CurrentCell("身份证号码");
    r.Name = CurrentCell("姓名");
    r.PersonalNo = CurrentCell("个人编号");
    r.PensionDate = CurrentCell("养老参保日期");
    r.AddDate = CurrentCell("增员时间");
    r.AgencyCode = Trim(CurrentCell("社保机构代码"));
    r.Serial = Trim(CurrentCell("流水号"));
    r.InjuryBase = CurrentCell("异常处理原因");
    r.MaternityBase = CurrentCell("未通过原因");
    r.UnemploymentDate = CurrentCell("失业参保日期");
    r.MedicalDate = CurrentCell("医疗参保日期");
    // Flags go as the list's display texts in ModifiedAddition; the record's flag codes stay empty
    // here.
    row.UnemploymentFlagText = CurrentCell("失业参保标志");
    row.InjuryFlagText = CurrentCell("工伤参保标志");
    row.MaternityFlagText = CurrentCell("生育参保标志");
    row.MedicalFlagText = CurrentCell("医疗参保标志");
    if (!Form_EditAddEmpleyeeInfo) Form_EditAddEmpleyeeInfo = new TForm_EditAddEmpleyeeInfo(this);
    Form_EditAddEmpleyeeInfo->OpenModify(row);
    delete Form_EditAddEmpleyeeInfo.data();
}

void TForm_AddEmployeeDetial::btnDeleteClick() {
    if (!HasDataRow(Grid())) return;
    // Deletion needs exactly the unsubmitted text, which is stricter than modification's check.
    if (Trim(CurrentCell("社保处理状态")) != declaration_status::kUnsubmittedText) {
        TUtilSystem::ShowInfo("已提交或已审核的记录不能删除！");
        return;
    }
    if (TUtilSystem::ShowQuestion("是否删除当前选择的记录！") != mrYes) return;
    // The delete is keyed by serial, personal number, ID, name and unit, plus the insurance change
    // mark, and is logged under this class as 删除.
    SendStoringLogged(kClass, kDelete, "删除",
                      {"BAEBA7", Trim(CurrentCell("流水号")), "AAC001", CurrentCell("个人编号"),
                       "AAC002", CurrentCell("身份证号码"), "AAC003", CurrentCell("姓名"), "AAB001",
                       CurrentCell("单位编号"), "XGBZ", InsuranceChangeMark()},
                      rtNested);
    // The list is queried again with the on-screen unit and status, without the ID or name filter.
    QueryDeclarations(FilterText(ui->edtUnit_Code), "", "", FilterStatus(), DatesChecked());
    TUtilSystem::ShowInfo("删除数据成功！");
}

void TForm_AddEmployeeDetial::btnSubmitClick() { OpenSendAddEmployeeInfo(); }

void TForm_AddEmployeeDetial::btnBatchAddClick() {
    if (FrontIfRunning(Form_BatchImportAddEmData)) return;
    if (!Form_BatchImportAddEmData)
        Form_BatchImportAddEmData = new TForm_BatchImportAddEmData(this);
    Form_BatchImportAddEmData->exec();
    // Same single-instance pattern as the entry window: deleting after exec() nulls the pointer
    // for the next click.
    delete Form_BatchImportAddEmData.data();
}

void TForm_AddEmployeeDetial::btnPrintClick() {
    // The printed list takes the end-date filter as its date.
    PrintDeclarationList(*Grid(), ui->dtpEDate->date());
}

void TForm_AddEmployeeDetial::btnRegPrintClick() { PrintRegistrationForms(*Grid()); }

void TForm_AddEmployeeDetial::btnSealClick() { StandardSealedExport(ExportDescription()); }

void TForm_AddEmployeeDetial::btnOutClick() { StandardPlainExport(ExportDescription()); }

TForm_AddEmployeeDetial* OpenAddEmployeeDetial() { return OpenMdiChild(Form_AddEmployeeDetial); }

}  // namespace pwmt
