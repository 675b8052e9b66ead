/*
 * Implements the leaver declaration list window. Its column layout and export settings are static
 * descriptions. Its buttons start entry, re-edit, deletion, batch import, submission, exports and
 * prints, and it re-queries itself whenever a leaver change is announced. Filters are kept in a
 * file-scope store for the whole run, so a reopened window starts from the last query.
 * PrepareLeaverList turns the on-screen grid into the report's in-memory table and parameters,
 * finding cells by column title rather than by index.
 */
#include "declarations/leavers/Unit_ReduceEmployeeDetial.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "declarations/common/DeclarationPrints.h"
#include "declarations/common/DeclarationStatus.h"
#include "declarations/leavers/LeaverBatchOpen.h"
#include "declarations/leavers/LeaverEntryOpen.h"
#include "declarations/leavers/Unit_SendReduceEmployeeInfo.h"
#include "foundation/TextUtil.h"
#include "foundation/UnitUtilBasicData.h"
#include "foundation/UnitUtilEntity.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/AdvStringGrid.h"
#include "foundation/ui/DateEdits.h"
#include "foundation/ui/GridHelpers.h"
#include "foundation/ui/UnitUtilForm.h"
#include "platform/report/ReportEngine.h"
#include "shell/LoginState.h"
#include "shell/MdiChild.h"
#include "ui_Unit_ReduceEmployeeDetial.h"

namespace pwmt {

// Null once the window is destroyed, which lets OpenReduceEmployeeDetial create a new one.
QPointer<TForm_ReduceEmployeeDetial> Form_ReduceEmployeeDetial;

namespace {
// Class name used in logs and server calls.
const char kClass[] = "TForm_ReduceEmployeeDetial";
const char kQuery[] = "QUERY_AC6D";
const char kDelete[] = "DELETE_REDUCE_EMPLOYEE_INFO";
// Rows per printed page; the report table is padded to a multiple of this.
constexpr int kListRowsPerPage = 8;

// Kept for the whole run: the filters of the last query or export.
StoredDeclarationFilters g_filters;

// The n-th character (1-based), empty beyond the end.
std::string CharAt(const std::string& s, int n) {
    // Counts QString characters rather than bytes. For "ABC", n=2 gives "B", and both n=0 and n=4
    // give empty.
    const QString q = QString::fromStdString(s);
    return n >= 1 && n <= q.size() ? QString(q[n - 1]).toStdString() : std::string();
}

// Returns the first column whose header cell equals the title, or -1 when none does.
int Column(const AdvStringGrid& grid, const std::string& title) {
    for (int c = 0; c < grid.AllColCount(); ++c)
        if (grid.Cells(c, 0) == title) return c;
    return -1;
}
}  // namespace

// A first character of '0', '1', '5' or '6' picks its own report; for example, "5…" gives
// JianYuanReport5. An empty unit number or any other first character falls back to
// JianYuanReport6.
std::string LeaverListReportName(const std::string& unitNo) {
    const char c = unitNo.empty() ? '\0' : unitNo[0];
    if (c == '0' || c == '1' || c == '5' || c == '6') return std::string("JianYuanReport") + c;
    return "JianYuanReport6";
}

// The layout of ClientDataSet2 is rebuilt on every call. It has six named fields, eighteen
// one-character boxes shbzm1..shbzm18 for the ID, and jysj. The table is then emptied.
void PrepareLeaverList(ReportEngine& engine, const AdvStringGrid& grid, const QDate& endDate) {
    const TLoginState& login = LoginState();
    const std::string unitNo = login.UnitNo;
    // Units whose number starts with '7' print every row except the unsubmitted and rejected ones.
    // All other units print only approved rows.
    const bool unit7 = !unitNo.empty() && unitNo[0] == '7';
    MemTable& t = engine.Table("ClientDataSet2");
    t.Close();
    const std::pair<const char*, int> head[] = {{"xh", 10},   {"shbzm", 18}, {"xm", 16},
                                                {"jyyy", 32}, {"dwbz", 50},  {"sbjgbz", 50}};
    for (const auto& [name, size] : head) t.AddField(name, size);
    for (int i = 1; i <= 18; ++i) t.AddField("shbzm" + std::to_string(i), 1);
    t.AddField("jysj", 10);
    t.CreateDataSet();
    t.EmptyDataSet();

    // A missing column yields empty cells instead of failing.
    auto cell = [&grid](const char* title, int row) {
        const int c = Column(grid, title);
        return c < 0 ? std::string() : grid.Cells(c, row);
    };
    // Only printed rows are counted, so xh runs 1, 2, 3 with no gaps even when grid rows are
    // skipped.
    int printed = 0;
    for (int row = 1; row < grid.RowCount(); ++row) {
        const std::string id = cell("身份证号码", row);
        const std::string status = Trim(cell("社保处理状态", row));
        if (Trim(id).empty() && status.empty()) continue;  // the empty grid's blank row
        const bool take = unit7 ? (status != declaration_status::kUnsubmittedText &&
                                   status != declaration_status::kRejectedText)
                                : status == declaration_status::kApprovedText;
        if (!take) continue;
        const int r = t.Append();
        t.SetValue(r, "xh", std::to_string(++printed));
        t.SetValue(r, "shbzm", id);
        t.SetValue(r, "xm", cell("姓名", row));
        t.SetValue(r, "jyyy", cell("减员原因", row));
        t.SetValue(r, "jysj", cell("减员时间", row));
        // One character per box. A 15-character ID fills boxes 1..15 and leaves 16..18 empty.
        for (int i = 1; i <= 18; ++i) t.SetValue(r, "shbzm" + std::to_string(i), CharAt(id, i));
    }
    while (t.RecordCount() % kListRowsPerPage != 0) t.Append();

    engine.SelectReport(LeaverListReportName(unitNo));
    engine.SetCopies(1);
    engine.SetParam("qymc", login.UnitName);
    // The month, year and month-number parameters all come from the end-date filter. For example,
    // 2024-03-31 gives "202403", "2024" and "03".
    engine.SetParam("yf", endDate.toString(QStringLiteral("yyyyMM")).toStdString());
    engine.SetParam("code", unitNo);
    // Spreads the unit number over code1..code11, one character each, empty beyond its end.
    for (int i = 1; i <= 11; ++i) engine.SetParam("code" + std::to_string(i), CharAt(unitNo, i));
    engine.SetParam("nian", endDate.toString(QStringLiteral("yyyy")).toStdString());
    engine.SetParam("yue", endDate.toString(QStringLiteral("MM")).toStdString());
}

// Built once, on first call. Several places look up cells by these titles: CurrentCell callers,
// PrepareLeaverList and the delete request. Renaming a title silently empties those lookups.
const ListDescription& TForm_ReduceEmployeeDetial::Columns() {
    using K = ColumnKind;
    static const ListDescription d = [&] {
        ListDescription d{
            .ListName = "AC6D_LIST",
            .Columns =
                {{""},
                 {"序号"},
                 {"单位编号"},
                 {"身份证号码"},
                 {"个人编号"},
                 {"姓名"},
                 DateColumn("减员时间", "BAEA26"),
                 CodeColumn("减员原因", "AAE161"),
                 {.Title = "社保处理状态", .Kind = K::Status, .Field = "BAEA88"},
                 // Hidden from here on: filled, read by 修改, the entry window and the forms.
                 HiddenColumn("社保机构代码"),
                 HiddenColumn("流水号"),
                 HiddenColumn("数据状态"),
                 HiddenColumn("社保处理状态ID"),
                 HiddenColumn("减员原因ID"),
                 HiddenColumn("异常处理原因"),
                 HiddenColumn("参加工作时间"),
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
        // The contribution-year columns from 1991 go after 建帐前视同缴费月数, and the remaining hidden
        // columns follow them, so this order fixes every column's index.
        AppendContributionYearColumns(d.Columns, 1991);
        d.Columns.insert(
            d.Columns.end(),
            {HiddenColumn("养老参保日期"), HiddenColumn("通讯地址"), HiddenColumn("联系电话"),
             HiddenColumn("邮政编码"), HiddenColumn("地区编号"),
             Hidden(CodeColumn("性别", "AAC004")), Hidden(CodeColumn("民族", "AAC005")),
             HiddenColumn("建帐前个人缴费部分"), HiddenColumn("居委会编码"),
             HiddenColumn("街道编码"), Hidden(CodeColumn("缴费方式", "AAB033")),
             HiddenColumn("1989年缴费基数"), HiddenColumn("1990年缴费基数"),
             HiddenColumn("1989年缴费月数"), HiddenColumn("1990年缴费月数")});
        return d;
    }();
    return d;
}

const SealedExportDescription& TForm_ReduceEmployeeDetial::ExportDescription() {
    // Sealed exports are refused above 2048 rows, with the text shown here.
    static const SealedExportDescription d{
        .SealedAction = "CREATE_JY_FILE",
        .PlainAction = "EXP_JY_DATA",
        .DataType = "07",
        .SignType = "01",
        .DocumentKind = "减员信息",
        .CityStatement = true,
        .FilePrefix = "减员信息表_",
        .OfferOpen = true,
        .ReaderMissingText = "您没有安装 SecSeal安全阅览器 ，请在首页软件下载频道下载安装软件包！",
        .RowLimit = 2048,
        .RowLimitText =
            "单次盖章导出记录数不能超过2048条！请调整查询条件，减少单次盖章导出记录数！"};
    return d;
}

TForm_ReduceEmployeeDetial::TForm_ReduceEmployeeDetial(QWidget* parent)
    : TDeclarationListWindow(kClass, Columns(), parent),
      ui(std::make_unique<Ui::TForm_ReduceEmployeeDetial>()) {
    // The designer form is built on its own widget, which the frame then adopts as filter box,
    // grid, button panel and note.
    auto form = std::make_unique<QWidget>();
    ui->setupUi(form.get());
    AdoptForm(std::move(form), ui->GroupBox_Filter, ui->AdvStringGrid_Main, ui->Panel_Buttons,
              ui->Label_Note);
    // 减员操作 is the frame's own detail button, first of the row.
    BitBtn_Detail()->setText(QStringLiteral("减员操作"));
    // Puts the frame's detail button first in the button row.
    ui->ButtonsLayout->insertWidget(0, BitBtn_Detail());
    BitBtn_Detail()->show();
    CreateSigningControl();
    // The filter controls share g_filters and the query action, so every list window and every
    // query sees the same stored filters.
    UseDeclarationFilters({ui->EdtUnit_Code, ui->EdtEm_Idd, ui->EdtEm_Name, ui->CbCheckStatus,
                           ui->CheckBox1, ui->dtpBDate, ui->dtpEDate},
                          g_filters, kQuery);
    Grid()->setWordWrap(true);

    SelectRowsOnClick();
    connect(ui->BitBtn1, &QPushButton::clicked, this,
            &TForm_ReduceEmployeeDetial::BitBtn_QueryClick);
    connect(BitBtn_Detail(), &QPushButton::clicked, this,
            &TForm_ReduceEmployeeDetial::BitBtn_DetailClick);
    connect(ui->btnInput, &QPushButton::clicked, this, &TForm_ReduceEmployeeDetial::btnInputClick);
    connect(ui->btnUpdate, &QPushButton::clicked, this,
            &TForm_ReduceEmployeeDetial::btnUpdateClick);
    connect(ui->btnDelete, &QPushButton::clicked, this,
            &TForm_ReduceEmployeeDetial::btnDeleteClick);
    connect(ui->btnOK, &QPushButton::clicked, this, &TForm_ReduceEmployeeDetial::btnOKClick);
    connect(ui->btnSeal, &QPushButton::clicked, this, &TForm_ReduceEmployeeDetial::btnSealClick);
    connect(ui->btnOut, &QPushButton::clicked, this, &TForm_ReduceEmployeeDetial::btnOutClick);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TForm_ReduceEmployeeDetial::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TForm_ReduceEmployeeDetial::BitBtn3Click);
    // Every announced leaver change runs Refresh for as long as this window lives.
    ListenFor(DeclarationKind::Leaver,
              [this](const DeclarationChange& change) { Refresh(change); });
    // The opening filters are set before the window is shown: the area
    // activates a new child before its first show event, and that activation
    // already queries with them.
    SetOpeningDateFilters();
}

TForm_ReduceEmployeeDetial::~TForm_ReduceEmployeeDetial() = default;

// Hides the columns marked hidden in the description. FormActivate repeats this on each
// activation.
void TForm_ReduceEmployeeDetial::FirstShow() { HideDescribedColumns(); }

// What a change elsewhere asks of this list: after an entry save or a batch
// import the unit's unsubmitted declarations (a failed refresh after an
// import is not the import's failure); after a submission the query on
// screen, whose failure is ignored.
void TForm_ReduceEmployeeDetial::Refresh(const DeclarationChange& change) {
    // An announcement without a unit falls back to the unit filter's text.
    const std::string unit = change.UnitNo.empty() ? FilterText(ui->EdtUnit_Code) : change.UnitNo;
    switch (change.Event) {
        case DeclarationEvent::EntrySaved:
        case DeclarationEvent::EntryModified:
            // Queries unsubmitted declarations with no ID or name filter, so the entry just saved
            // shows up. An exception here reaches the announcer; the entry dialog catches and logs
            // it.
            QueryDeclarations(unit, "", "", declaration_status::kUnsubmitted, DatesChecked());
            break;
        case DeclarationEvent::Imported:
            QuietRefresh([this, &unit] {
                QueryDeclarations(unit, "", "", declaration_status::kUnsubmitted, DatesChecked());
            });
            break;
        case DeclarationEvent::Submitted: QuietRefresh([this] { BitBtn_QueryClick(); }); break;
    }
}

void TForm_ReduceEmployeeDetial::SetUnitCode(const std::string& unitNo) {
    ui->EdtUnit_Code->setText(QString::fromStdString(unitNo));
}

void TForm_ReduceEmployeeDetial::Activated() { FormActivate(); }

// The unit code is set before StoreFilters, so the stored query runs with the login's unit.
void TForm_ReduceEmployeeDetial::FormActivate() {
    SetUnitCode(LoginState().UnitNo);
    StoreFilters();
    QueryStored();
    HideDescribedColumns();
}

void TForm_ReduceEmployeeDetial::BitBtn_QueryClick() { StandardQueryClick(); }

std::unique_ptr<TDataRecord> TForm_ReduceEmployeeDetial::CurrentRow() const {
    auto row = CurrentRowByField();
    // A blank or unreadable leave date becomes the server's date.
    const QDate date = QDate::fromString(QString::fromStdString(Trim(CurrentCell("减员时间"))),
                                         QStringLiteral("yyyy-MM-dd"));
    // ServerDateOrToday covers a blank or unparsable cell.
    const QDate shown = date.isValid() ? date : ServerDateOrToday();
    row->SetValue("BAEA26", shown.toString(QStringLiteral("yyyy-MM-dd")).toStdString());
    row->SetValue("BAEBA8", Trim(CurrentCell("流水号")));
    return row;
}

void TForm_ReduceEmployeeDetial::BitBtn_DetailClick() { OpenReduceEmployeeInfo(nullptr); }

// Approved, submitted and rejected rows cannot be edited. Delete instead allows only the exact
// unsubmitted text, so a status outside these four can be edited but not deleted.
void TForm_ReduceEmployeeDetial::btnUpdateClick() {
    if (!HasDataRow(Grid())) return;
    const std::string status = Trim(CurrentCell("社保处理状态"));
    if (status == declaration_status::kApprovedText ||
        status == declaration_status::kSubmittedText ||
        status == declaration_status::kRejectedText) {
        TUtilSystem::ShowInfo("已提交或已审核的不能修改！");
        return;
    }
    const std::unique_ptr<TDataRecord> row = CurrentRow();
    OpenReduceEmployeeInfo(row.get());
}

void TForm_ReduceEmployeeDetial::btnDeleteClick() {
    if (!HasDataRow(Grid())) return;
    if (Trim(CurrentCell("社保处理状态")) != declaration_status::kUnsubmittedText) {
        TUtilSystem::ShowInfo("已提交或已审核的记录不能删除！");
        return;
    }
    // Any answer but Yes cancels the delete.
    if (TUtilSystem::ShowQuestion("确定要删除所选择的记录！") != mrYes) return;
    // The serial is trimmed, while the other cells are sent as shown.
    SendStoringLogged(kClass, kDelete, "删除",
                      {"BAEBA8", Trim(CurrentCell("流水号")), "AAC001", CurrentCell("个人编号"),
                       "AAC002", CurrentCell("身份证号码"), "AAC003", CurrentCell("姓名"), "AAB001",
                       CurrentCell("单位编号"), "XGBZ", InsuranceChangeMark()},
                      rtNested);
    // The list is re-queried with the current filters before success is reported.
    QueryDeclarations(FilterText(ui->EdtUnit_Code), "", "", FilterStatus(), DatesChecked());
    TUtilSystem::ShowInfo("删除数据成功！");
}

void TForm_ReduceEmployeeDetial::btnOKClick() { OpenSendReduceEmployeeInfo(); }

void TForm_ReduceEmployeeDetial::btnInputClick() { OpenLeaverBatchImport(); }

void TForm_ReduceEmployeeDetial::BitBtn2Click() {
    ReportEngine engine;
    // The printed month comes from the end-date filter.
    PrepareLeaverList(engine, *Grid(), ui->dtpEDate->date());
    engine.Execute(this);
}

void TForm_ReduceEmployeeDetial::BitBtn3Click() { PrintRegistrationForms(*Grid()); }

void TForm_ReduceEmployeeDetial::btnSealClick() { StandardSealedExport(ExportDescription()); }

void TForm_ReduceEmployeeDetial::btnOutClick() { StandardPlainExport(ExportDescription()); }

// Creates the window once with no parent. The unit code is set on every call, before the window is
// shown.
TForm_ReduceEmployeeDetial* OpenReduceEmployeeDetial() {
    if (!Form_ReduceEmployeeDetial)
        Form_ReduceEmployeeDetial = new TForm_ReduceEmployeeDetial(nullptr);
    Form_ReduceEmployeeDetial->SetUnitCode(LoginState().UnitNo);
    return OpenMdiChild(Form_ReduceEmployeeDetial);
}

}  // namespace pwmt
