#include "Unit_ReduceEmployeeDetial.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "AdditionPrints.h"
#include "AdvStringGrid.h"
#include "DateEdits.h"
#include "DeclarationStatus.h"
#include "GridHelpers.h"
#include "LeaverBatchOpen.h"
#include "LeaverEntryOpen.h"
#include "LoginState.h"
#include "MdiChild.h"
#include "ReportEngine.h"
#include "TextUtil.h"
#include "UnitUtilBasicData.h"
#include "UnitUtilEntity.h"
#include "UnitUtilForm.h"
#include "UnitUtilHttp.h"
#include "UnitUtilSystem.h"
#include "Unit_SendReduceEmployeeInfo.h"
#include "ui_Unit_ReduceEmployeeDetial.h"

namespace pwmt {

QPointer<TForm_ReduceEmployeeDetial> Form_ReduceEmployeeDetial;

namespace {
const char kClass[] = "TForm_ReduceEmployeeDetial";
const char kQuery[] = "QUERY_AC6D";
const char kDelete[] = "DELETE_REDUCE_EMPLOYEE_INFO";
constexpr int kListRowsPerPage = 8;

// Kept for the whole run: the filters of the last query or export.
std::string g_unitFilter, g_idFilter, g_nameFilter, g_statusFilter;

std::string Text(const QLineEdit* e) { return Trim(e->text().toStdString()); }

// The unit numbers of a "7" region export the list's own status "9".
std::string ExportStatus() { return LoginState().UnitNo.rfind('7', 0) == 0 ? "9" : "0"; }

// The n-th character (1-based), empty beyond the end.
std::string CharAt(const std::string& s, int n) {
    const QString q = QString::fromStdString(s);
    return n >= 1 && n <= q.size() ? QString(q[n - 1]).toStdString() : std::string();
}

int Column(const AdvStringGrid& grid, const std::string& title) {
    for (int c = 0; c < grid.columnCount(); ++c)
        if (grid.Cells(c, 0) == title) return c;
    return -1;
}
}  // namespace

std::string LeaverListReportName(const std::string& unitNo) {
    const char c = unitNo.empty() ? '\0' : unitNo[0];
    if (c == '0' || c == '1' || c == '5' || c == '6') return std::string("JianYuanReport") + c;
    return "JianYuanReport6";
}

void PrepareLeaverList(ReportEngine& engine, const AdvStringGrid& grid, const QDate& endDate) {
    const TLoginState& login = LoginState();
    const std::string unitNo = login.UnitNo;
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

    auto cell = [&grid](const char* title, int row) {
        const int c = Column(grid, title);
        return c < 0 ? std::string() : grid.Cells(c, row);
    };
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
        for (int i = 1; i <= 18; ++i) t.SetValue(r, "shbzm" + std::to_string(i), CharAt(id, i));
    }
    while (t.RecordCount() % kListRowsPerPage != 0) t.Append();

    engine.SelectReport(LeaverListReportName(unitNo));
    engine.SetCopies(1);
    engine.SetParam("qymc", login.UnitName);
    engine.SetParam("yf", endDate.toString(QStringLiteral("yyyyMM")).toStdString());
    engine.SetParam("code", unitNo);
    for (int i = 1; i <= 11; ++i) engine.SetParam("code" + std::to_string(i), CharAt(unitNo, i));
    engine.SetParam("nian", endDate.toString(QStringLiteral("yyyy")).toStdString());
    engine.SetParam("yue", endDate.toString(QStringLiteral("MM")).toStdString());
}

const ListDescription& TForm_ReduceEmployeeDetial::Columns() {
    using K = ColumnKind;
    using B = TUtilBasicData;
    auto code = [](const char* title, const char* field, TDataTable* (*table)(), bool hidden) {
        return ListColumn{title, K::Code, field, table, hidden};
    };
    auto hidden = [](const char* title) { return ListColumn{title, K::Text, "", nullptr, true}; };
    static const ListDescription d{
        "AC6D_LIST",
        {{""},
         {"序号"},
         {"单位编号"},
         {"身份证号码"},
         {"个人编号"},
         {"姓名"},
         {"减员时间", K::Date, "BAEA26"},
         code("减员原因", "AAE161", &B::SystemStatu_AAE161, false),
         {"社保处理状态", K::Status, "BAEA88"},
         // Hidden from here on: filled, read by 修改, the entry window and the forms.
         hidden("社保机构代码"),
         hidden("流水号"),
         hidden("数据状态"),
         hidden("社保处理状态ID"),
         hidden("减员原因ID"),
         hidden("异常处理原因"),
         hidden("参加工作时间"),
         hidden("来单位时间"),
         code("个人身份", "AAC012", &B::SystemStatu_AAC012, true),
         code("职工岗位", "BAEAF7", &B::SystemStatu_BAEAF7, true),
         code("用工形式", "AAC013", &B::SystemStatu_AAC013, true),
         code("专业技术职称", "AAC014", &B::SystemStatu_AAC014, true),
         code("工人技术等级", "AAC015", &B::SystemStatu_AAC015, true),
         code("行政职务级别", "AAC020", &B::SystemStatu_AAC020, true),
         code("户口性质", "AAC009", &B::SystemStatu_AAC009, true),
         hidden("户口所在地"),
         code("婚姻状态", "AAC017", &B::SystemStatu_AAC017, true),
         hidden("建立个帐年月"),
         code("文化程度", "AAC011", &B::SystemStatu_AAC011, true),
         hidden("出生日期"),
         hidden("保险手册号"),
         hidden("建帐前累计缴费月数"),
         hidden("建帐前视同缴费月数"),
         hidden("1991年缴费基数"),
         hidden("1992年缴费基数"),
         hidden("1993年缴费基数"),
         hidden("1994年缴费基数"),
         hidden("1995年缴费基数"),
         hidden("1996年缴费基数"),
         hidden("1997年缴费基数"),
         hidden("1991年缴费月数"),
         hidden("1992年缴费月数"),
         hidden("1993年缴费月数"),
         hidden("1994年缴费月数"),
         hidden("1995年缴费月数"),
         hidden("1996年缴费月数"),
         hidden("1997年缴费月数"),
         hidden("养老参保日期"),
         hidden("通讯地址"),
         hidden("联系电话"),
         hidden("邮政编码"),
         hidden("地区编号"),
         code("性别", "AAC004", &B::SystemStatu_AAC004, true),
         code("民族", "AAC005", &B::SystemStatu_AAC005, true),
         hidden("建帐前个人缴费部分"),
         hidden("居委会编码"),
         hidden("街道编码"),
         code("缴费方式", "AAB033", &B::SystemStatu_AAB033, true),
         hidden("1989年缴费基数"),
         hidden("1990年缴费基数"),
         hidden("1989年缴费月数"),
         hidden("1990年缴费月数")},
        true};
    return d;
}

const SealedExportDescription& TForm_ReduceEmployeeDetial::ExportDescription() {
    static const SealedExportDescription d{
        "CREATE_JY_FILE",
        "EXP_JY_DATA",
        "07",
        "01",
        "减员信息",
        true,
        "减员信息表_",
        true,
        "您没有安装 SecSeal安全阅览器 ，请在首页软件下载频道下载安装软件包！",
        2048,
        "单次盖章导出记录数不能超过2048条！请调整查询条件，减少单次盖章导出记录数！",
        {}};
    return d;
}

TForm_ReduceEmployeeDetial::TForm_ReduceEmployeeDetial(QWidget* parent)
    : TDeclarationListWindow(kClass, Columns(), parent),
      ui(std::make_unique<Ui::TForm_ReduceEmployeeDetial>()) {
    auto form = std::make_unique<QWidget>();
    ui->setupUi(form.get());
    AdoptForm(std::move(form), ui->GroupBox_Filter, ui->AdvStringGrid_Main, ui->Panel_Buttons,
              ui->Label_Note);
    // 减员操作 is the frame's own detail button, first of the row.
    BitBtn_Detail()->setText(QStringLiteral("减员操作"));
    ui->ButtonsLayout->insertWidget(0, BitBtn_Detail());
    BitBtn_Detail()->show();
    CreateSigningControl();
    PrepareDateEdit(ui->dtpBDate);
    PrepareDateEdit(ui->dtpEDate);
    Grid()->setWordWrap(true);

    connect(ui->CheckBox1, &QCheckBox::toggled, this, &TForm_ReduceEmployeeDetial::CheckBox1Click);
    connect(Grid(), &AdvStringGrid::ClickCell, this,
            &TForm_ReduceEmployeeDetial::AdvStringGrid_MainClickCell);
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
    ListenFor(DeclarationKind::Leaver,
              [this](const DeclarationChange& change) { Refresh(change); });
    OpeningFilters();
}

TForm_ReduceEmployeeDetial::~TForm_ReduceEmployeeDetial() = default;

// The opening filters are set before the window is shown: the area
// activates a new child before its first show event, and that activation
// already queries with them.
void TForm_ReduceEmployeeDetial::OpeningFilters() {
    ui->CheckBox1->setChecked(true);
    CheckBox1Click();
    const QDate today = ServerDateOrToday();
    const QDate previous = today.addMonths(-1);
    ui->dtpBDate->setDate(QDate(previous.year(), previous.month(), 1));
    ui->dtpEDate->setDate(today);
}

void TForm_ReduceEmployeeDetial::FirstShow() { HideDescribedColumns(); }

// What a change elsewhere asks of this list: after an entry save or a batch
// import the unit's unsubmitted declarations (a failed refresh after an
// import is not the import's failure); after a submission the query on
// screen, whose failure is ignored.
void TForm_ReduceEmployeeDetial::Refresh(const DeclarationChange& change) {
    const std::string unit = change.UnitNo.empty() ? Text(ui->EdtUnit_Code) : change.UnitNo;
    switch (change.Event) {
        case DeclarationEvent::EntrySaved:
        case DeclarationEvent::EntryModified:
            QueryDeclarationList(unit, "", "", declaration_status::kUnsubmitted);
            break;
        case DeclarationEvent::Imported:
            try {
                QueryDeclarationList(unit, "", "", declaration_status::kUnsubmitted);
            } catch (const std::exception&) {
                // The declarations are on the server; the list shows them next time.
            }
            break;
        case DeclarationEvent::Submitted: try { BitBtn_QueryClick();
            } catch (const std::exception&) {
                // The submission stands; a list that cannot refresh now will on its next query.
            }
            break;
    }
}

std::string TForm_ReduceEmployeeDetial::StatusFilter() const {
    return DeclarationStatusCode(ui->CbCheckStatus->currentText().toStdString());
}

void TForm_ReduceEmployeeDetial::StoreFilters() {
    g_unitFilter = Text(ui->EdtUnit_Code);
    g_idFilter = Text(ui->EdtEm_Idd);
    g_nameFilter = Text(ui->EdtEm_Name);
    g_statusFilter = StatusFilter();
}

void TForm_ReduceEmployeeDetial::SetUnitCode(const std::string& unitNo) {
    ui->EdtUnit_Code->setText(QString::fromStdString(unitNo));
}

void TForm_ReduceEmployeeDetial::Activated() { FormActivate(); }

void TForm_ReduceEmployeeDetial::FormActivate() {
    SetUnitCode(LoginState().UnitNo);
    StoreFilters();
    QueryDeclarationList(g_unitFilter, g_idFilter, g_nameFilter, g_statusFilter);
    HideDescribedColumns();
}

bool TForm_ReduceEmployeeDetial::QueryDeclarationList(const std::string& unitNo,
                                                      const std::string& idFilter,
                                                      const std::string& nameFilter,
                                                      const std::string& status) {
    const bool dates = ui->CheckBox1->isChecked();
    const std::string begin = dates ? DateEditText(ui->dtpBDate, "yyyyMMdd") : std::string();
    const std::string end = dates ? DateEditText(ui->dtpEDate, "yyyyMMdd") : std::string();
    return Query(kQuery, {"UNIT_NO", unitNo, "IDD", idFilter, "NAME", nameFilter, "BEGINDATE",
                          begin, "ENDDATE", end, "CHECK", status});
}

void TForm_ReduceEmployeeDetial::BitBtn_QueryClick() {
    StoreFilters();
    if (!QueryDeclarationList(g_unitFilter, g_idFilter, g_nameFilter, g_statusFilter))
        TUtilSystem::ShowInfo("没有检索到满足条件的数据！");
}

void TForm_ReduceEmployeeDetial::CheckBox1Click() {
    ui->dtpBDate->setEnabled(ui->CheckBox1->isChecked());
    ui->dtpEDate->setEnabled(ui->CheckBox1->isChecked());
}

void TForm_ReduceEmployeeDetial::AdvStringGrid_MainClickCell(int row, int col) {
    TUtilForm::SelectGridRows(Grid(), row, col);
}

std::unique_ptr<TDataRecord> TForm_ReduceEmployeeDetial::CurrentRow() const {
    auto row = std::make_unique<TDataRecord>();
    for (const ListColumn& c : Description().Columns) {
        std::string field;
        if (!*c.Title || !TUtilEntity::TitleToFieldName(Description().ListName, c.Title, field) ||
            field.empty())
            continue;
        // Two titles of one field: the first that holds a value.
        if (row->GetValue(field).empty()) row->SetValue(field, Trim(CurrentCell(c.Title)));
    }
    // A blank or unreadable leave date becomes the server's date.
    const QDate date = QDate::fromString(QString::fromStdString(Trim(CurrentCell("减员时间"))),
                                         QStringLiteral("yyyy-MM-dd"));
    const QDate shown = date.isValid() ? date : ServerDateOrToday();
    row->SetValue("BAEA26", shown.toString(QStringLiteral("yyyy-MM-dd")).toStdString());
    row->SetValue("BAEBA8", Trim(CurrentCell("流水号")));
    return row;
}

void TForm_ReduceEmployeeDetial::BitBtn_DetailClick() { OpenReduceEmployeeInfo(nullptr); }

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
    if (TUtilSystem::ShowQuestion("确定要删除所选择的记录！") != mrYes) return;
    const TLoginState& login = LoginState();
    const bool insured = login.HasInjuryInsurance || login.HasMaternityInsurance;
    SendLogged(kClass, kDelete,
               {"BAEBA8", Trim(CurrentCell("流水号")), "AAC001", CurrentCell("个人编号"), "AAC002",
                CurrentCell("身份证号码"), "AAC003", CurrentCell("姓名"), "AAB001",
                CurrentCell("单位编号"), "XGBZ", insured ? "1" : "0"},
               rtNested);
    QueryDeclarationList(Text(ui->EdtUnit_Code), "", "", StatusFilter());
    TUtilSystem::ShowInfo("删除数据成功！");
}

void TForm_ReduceEmployeeDetial::btnOKClick() { OpenSendReduceEmployeeInfo(); }

void TForm_ReduceEmployeeDetial::btnInputClick() { OpenLeaverBatchImport(); }

void TForm_ReduceEmployeeDetial::BitBtn2Click() {
    ReportEngine engine;
    PrepareLeaverList(engine, *Grid(), ui->dtpEDate->date());
    engine.Execute(window());
}

void TForm_ReduceEmployeeDetial::BitBtn3Click() { PrintRegistrationForms(*Grid()); }

std::vector<std::string> TForm_ReduceEmployeeDetial::FilterPairs() const {
    const bool dates = ui->CheckBox1->isChecked();
    return {"UNIT_NO",   g_unitFilter,
            "UNIT_NAME", LoginState().UnitName,
            "EM_NAME",   g_nameFilter,
            "EM_IDD",    g_idFilter,
            "CSTATUS",   ExportStatus(),
            "BEGINDATE", dates ? DateEditText(ui->dtpBDate, "yyyyMMdd") : std::string(),
            "ENDDATE",   dates ? DateEditText(ui->dtpEDate, "yyyyMMdd") : std::string()};
}

void TForm_ReduceEmployeeDetial::btnSealClick() {
    StoreFilters();
    const bool dates = ui->CheckBox1->isChecked();
    if (!QueryDeclarationList(g_unitFilter, g_idFilter, g_nameFilter,
                              declaration_status::kApproved)) {
        TUtilSystem::ShowInfo(export_text::kNoData);
        return;
    }
    std::string ids = g_idFilter;
    std::replace(ids.begin(), ids.end(), ',', '|');
    SealedExport(
        ExportDescription(),
        {{"身份证号码：", ids},
         {"姓名：", g_nameFilter},
         {"申报开始时间：", dates ? DateEditText(ui->dtpBDate, "yyyyMMdd") : std::string()},
         {"申报截止时间：", dates ? DateEditText(ui->dtpEDate, "yyyyMMdd") : std::string()}},
        FilterPairs());
}

void TForm_ReduceEmployeeDetial::btnOutClick() {
    StoreFilters();
    if (!QueryDeclarationList(g_unitFilter, g_idFilter, g_nameFilter, ExportStatus())) {
        TUtilSystem::ShowInfo(export_text::kNoData);
        return;
    }
    PlainExport(ExportDescription(), FilterPairs());
}

TForm_ReduceEmployeeDetial* OpenReduceEmployeeDetial() {
    if (!Form_ReduceEmployeeDetial)
        Form_ReduceEmployeeDetial = new TForm_ReduceEmployeeDetial(nullptr);
    Form_ReduceEmployeeDetial->SetUnitCode(LoginState().UnitNo);
    return OpenMdiChild(Form_ReduceEmployeeDetial);
}

}  // namespace pwmt
