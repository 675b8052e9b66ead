#include "Unit_AddEmployeeDetial.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "AdditionPrints.h"
#include "AdditionsCommon.h"
#include "DeclarationStatus.h"
#include "MainUnitPWMT.h"
#include "TextUtil.h"
#include "UnitUtilBasicData.h"
#include "UnitUtilForm.h"
#include "UnitUtilHttp.h"
#include "UnitUtilIni.h"
#include "UnitUtilSystem.h"
#include "Unit_BatchImportAddEmData.h"
#include "Unit_EditAddEmpleyeeInfo.h"
#include "Unit_SendAddEmployeeInfo.h"
#include "WindowError.h"
#include "WindowSigning.h"
#include "ui_Unit_AddEmployeeDetial.h"

namespace pwmt {

QPointer<TForm_AddEmployeeDetial> Form_AddEmployeeDetial;

namespace {
const char kClass[] = "TForm_AddEmployeeDetial";
const char kQuery[] = "QUERY_AC6C";
const char kDelete[] = "DELETE_NEW_EMPLOYEE_INFO";

const std::vector<std::string> kTitles = {
    "", "序号", "单位编号", "身份证号码", "姓名", "个人编号", "增员时间", "养老参保日期", "养老参保标志", "社保处理状态",
    "增员时间", "社保机构代码", "流水号", "失业参保日期", "失业参保标志", "工伤参保日期", "工伤参保标志",
    "生育参保日期", "生育参保标志", "医疗参保日期", "医疗参保标志", "异常处理原因", "未通过原因", "参加工作时间",
    "来单位时间", "个人身份", "职工岗位", "用工形式", "专业技术职称", "工人技术等级", "行政职务级别", "户口性质",
    "户口所在地", "婚姻状态", "建立个帐年月", "文化程度", "出生日期", "保险手册号", "建帐前累计缴费月数",
    "建帐前视同缴费月数", "1991年缴费基数", "1992年缴费基数", "1993年缴费基数", "1994年缴费基数", "1995年缴费基数",
    "1996年缴费基数", "1997年缴费基数", "1991年缴费月数", "1992年缴费月数", "1993年缴费月数", "1994年缴费月数",
    "1995年缴费月数", "1996年缴费月数", "1997年缴费月数", "通讯地址", "联系电话", "邮政编码", "地区编号", "性别", "民族",
    "建帐前个人缴费部分", "居委会编码", "街道编码", "缴费方式", "1989年缴费基数", "1990年缴费基数", "1989年缴费月数",
    "1990年缴费月数"};
// Shown up to 社保处理状态; the rest are hidden but filled and read.
const int kStatusCol = 9;
const int kFirstHiddenCol = 10;

// Kept for the whole run: the filters of the last query or export.
std::string g_unitFilter, g_idFilter, g_nameFilter, g_statusFilter;

const char* const kDateFields[] = {"BAEAD0", "BAEAF2", "BAEAP2", "BAEAP4", "BAEAP6", "BAEAP8", "AAC007"};

struct CodeField {
    const char* Field;
    TDataTable* (*Table)();
};
const CodeField kCodeFields[] = {
    {"BAEAF1", &TUtilBasicData::SystemStatu_BAEAF1}, {"BAEAP1", &TUtilBasicData::SystemStatu_BAEAF1},
    {"BAEAP3", &TUtilBasicData::SystemStatu_BAEAF1}, {"BAEAP5", &TUtilBasicData::SystemStatu_BAEAF1},
    {"BAEAP7", &TUtilBasicData::SystemStatu_BAEAF1}, {"AAC011", &TUtilBasicData::SystemStatu_AAC011},
    {"AAC012", &TUtilBasicData::SystemStatu_AAC012}, {"AAC013", &TUtilBasicData::SystemStatu_AAC013},
    {"AAC014", &TUtilBasicData::SystemStatu_AAC014}, {"AAC015", &TUtilBasicData::SystemStatu_AAC015},
    {"AAC020", &TUtilBasicData::SystemStatu_AAC020}, {"AAC009", &TUtilBasicData::SystemStatu_AAC009},
    {"AAC017", &TUtilBasicData::SystemStatu_AAC017}, {"AAC008", &TUtilBasicData::SystemStatu_AAC008},
    {"AAC004", &TUtilBasicData::SystemStatu_AAC004}, {"AAC005", &TUtilBasicData::SystemStatu_AAC005},
    {"AAB033", &TUtilBasicData::SystemStatu_AAB033}, {"BAEAF7", &TUtilBasicData::SystemStatu_BAEAF7},
};

std::string Text(const QLineEdit* e) { return Trim(e->text().toStdString()); }

std::unique_ptr<TDataTableList> Send(const char* action, const std::vector<std::string>& pairs) {
    try {
        return TASCUtilHttp::SendAndParse(action, pairs, rtNested);
    } catch (const EASCException& e) {
        LogAndRaise(kClass, action, e);
    }
}
}  // namespace

const SealedExportDescription& TForm_AddEmployeeDetial::ExportDescription() {
    static const SealedExportDescription d{
        "CREATE_ZY_FILE", "EXP_ZY_DATA", "06", "01", "增员信息", true, "增员信息表_", true,
        "您没有安装 SecSeal公文阅览器 ，请在首页软件下载频道下载安装软件包！", 2048};
    return d;
}

TForm_AddEmployeeDetial::TForm_AddEmployeeDetial(QWidget* parent)
    : TForm_DBGridMDIChild(parent), ui(new Ui::TForm_AddEmployeeDetial), form_(new QWidget), signer_(NewSigningControl()) {
    ui->setupUi(form_);
    setWindowTitle(form_->windowTitle());
    // The base frame: the filters beside 查询, this window's grid in place
    // of the base grid, the buttons before 退出.
    TopLayout()->insertWidget(0, ui->GroupBox_Filter, 1);
    DBAdvStringGrid1()->hide();
    DBAdvStringGrid1()->parentWidget()->layout()->addWidget(ui->AdvStringGrid_Main);
    BitBtn_Detail()->hide();
    BottomLayout()->insertWidget(0, ui->Panel_Buttons);
    Panel_Bottom()->setMinimumHeight(54);
    Panel_Bottom()->setMaximumHeight(QWIDGETSIZE_MAX);
    static_cast<QBoxLayout*>(Content()->layout())->addWidget(ui->Label_Note);
    form_->hide();

    AdvStringGrid* grid = ui->AdvStringGrid_Main;
    grid->SetFixedRows(1);
    SetGridTitles(grid, kTitles);
    grid->SetFixedCols(2);
    grid->SetColWidth(0, 20);
    grid->SetRowCount(2);
    grid->HideColumns(kFirstHiddenCol, static_cast<int>(kTitles.size()) - 1);
    PrepareDateEdit(ui->dtpBDate);
    PrepareDateEdit(ui->dtpEDate);

    connect(BitBtn_Query(), &QPushButton::clicked, this, &TForm_AddEmployeeDetial::BitBtn_QueryClick);
    connect(ui->CheckBox1, &QCheckBox::toggled, this, &TForm_AddEmployeeDetial::CheckBox1Click);
    connect(grid, &AdvStringGrid::ClickCell, this, &TForm_AddEmployeeDetial::AdvStringGrid_MainClickCell);
    connect(ui->btnAdd, &QPushButton::clicked, this, &TForm_AddEmployeeDetial::btnAddClick);
    connect(ui->btnModify, &QPushButton::clicked, this, &TForm_AddEmployeeDetial::btnModifyClick);
    connect(ui->btnDelete, &QPushButton::clicked, this, &TForm_AddEmployeeDetial::btnDeleteClick);
    connect(ui->btnSubmit, &QPushButton::clicked, this, &TForm_AddEmployeeDetial::btnSubmitClick);
    connect(ui->btnSeal, &QPushButton::clicked, this, &TForm_AddEmployeeDetial::btnSealClick);
    connect(ui->btnOut, &QPushButton::clicked, this, &TForm_AddEmployeeDetial::btnOutClick);
    connect(ui->btnBatchAdd, &QPushButton::clicked, this, &TForm_AddEmployeeDetial::btnBatchAddClick);
    connect(ui->btnPrint, &QPushButton::clicked, this, &TForm_AddEmployeeDetial::btnPrintClick);
    connect(ui->btnRegPrint, &QPushButton::clicked, this, &TForm_AddEmployeeDetial::btnRegPrintClick);
    connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
        if (!(before & Qt::WindowActive) && (now & Qt::WindowActive)) FormActivate();
    });
}

TForm_AddEmployeeDetial::~TForm_AddEmployeeDetial() {
    delete ui;
    delete form_;
}

QLineEdit* TForm_AddEmployeeDetial::edtUnit_Code() const { return ui->edtUnit_Code; }
QLineEdit* TForm_AddEmployeeDetial::edt_Idd() const { return ui->edt_Idd; }
QLineEdit* TForm_AddEmployeeDetial::edt_Name() const { return ui->edt_Name; }
QComboBox* TForm_AddEmployeeDetial::cbb_CheckStatus() const { return ui->cbb_CheckStatus; }
QCheckBox* TForm_AddEmployeeDetial::CheckBox1() const { return ui->CheckBox1; }
QDateEdit* TForm_AddEmployeeDetial::dtpBDate() const { return ui->dtpBDate; }
QDateEdit* TForm_AddEmployeeDetial::dtpEDate() const { return ui->dtpEDate; }
AdvStringGrid* TForm_AddEmployeeDetial::AdvStringGrid_Main() const { return ui->AdvStringGrid_Main; }
QPushButton* TForm_AddEmployeeDetial::btnAdd() const { return ui->btnAdd; }
QPushButton* TForm_AddEmployeeDetial::btnBatchAdd() const { return ui->btnBatchAdd; }
QPushButton* TForm_AddEmployeeDetial::btnOut() const { return ui->btnOut; }
QPushButton* TForm_AddEmployeeDetial::btnSeal() const { return ui->btnSeal; }
QPushButton* TForm_AddEmployeeDetial::btnPrint() const { return ui->btnPrint; }
QPushButton* TForm_AddEmployeeDetial::btnRegPrint() const { return ui->btnRegPrint; }
QPushButton* TForm_AddEmployeeDetial::btnModify() const { return ui->btnModify; }
QPushButton* TForm_AddEmployeeDetial::btnDelete() const { return ui->btnDelete; }
QPushButton* TForm_AddEmployeeDetial::btnSubmit() const { return ui->btnSubmit; }

void TForm_AddEmployeeDetial::showEvent(QShowEvent* e) {
    TForm_DBGridMDIChild::showEvent(e);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TForm_AddEmployeeDetial::FormShow() {
    ui->CheckBox1->setChecked(true);
    CheckBox1Click();
    QDate today = QDate::currentDate();
    if (Form_MainPWMT && Form_MainPWMT->ServerDateTime.isValid()) today = ServerDate();
    const QDate previous = today.addMonths(-1);
    ui->dtpBDate->setDate(QDate(previous.year(), previous.month(), 1));
    ui->dtpEDate->setDate(today);
}

std::string TForm_AddEmployeeDetial::StatusFilter() const {
    return DeclarationStatusCode(ui->cbb_CheckStatus->currentText().toStdString());
}

void TForm_AddEmployeeDetial::StoreFilters() {
    g_unitFilter = Text(ui->edtUnit_Code);
    g_idFilter = Text(ui->edt_Idd);
    g_nameFilter = Text(ui->edt_Name);
    g_statusFilter = StatusFilter();
}

void TForm_AddEmployeeDetial::FormActivate() {
    ui->edtUnit_Code->setText(QString::fromStdString(LoginState().UnitNo));
    ui->AdvStringGrid_Main->HideColumns(kFirstHiddenCol, static_cast<int>(kTitles.size()) - 1);
    StoreFilters();
    QueryDeclarationList(g_unitFilter, g_idFilter, g_nameFilter, g_statusFilter, ui->CheckBox1->isChecked());
}

bool TForm_AddEmployeeDetial::QueryDeclarationList(const std::string& unitNo, const std::string& idFilter,
                                                   const std::string& nameFilter, const std::string& status,
                                                   bool dateFlag) {
    AdvStringGrid* grid = ui->AdvStringGrid_Main;
    TUtilForm::ResetGrid(grid);
    const std::string begin = dateFlag ? DateEditText(ui->dtpBDate, "yyyyMMdd") : std::string();
    const std::string end = dateFlag ? DateEditText(ui->dtpEDate, "yyyyMMdd") : std::string();
    std::unique_ptr<TDataTableList> reply = Send(kQuery, {"UNIT_NO", unitNo, "IDD", idFilter, "NAME", nameFilter,
                                                          "BEGINDATE", begin, "ENDDATE", end, "CHECK", status});
    TDataTable* list = reply->FindTable("AC6C_LIST");
    if (!list) return false;
    try {
        for (const char* field : kDateFields) TUtilForm::FormatDateField(list, field);
        for (const CodeField& c : kCodeFields)
            TUtilForm::TranslateCodes(c.Table(), list, "STATUS_DESC", "STATUS_CODE", c.Field);
    } catch (const EASCException& e) {
        LogAndRaise(kClass, kQuery, e);
    }
    TranslateDeclarationStatus(list);
    TUtilForm::SetGridByTable("AC6C_LIST", grid, list);
    grid->AutoSizeColumns();
    ColourRowsByStatus(grid, kStatusCol);
    return true;
}

void TForm_AddEmployeeDetial::BitBtn_QueryClick() {
    StoreFilters();
    if (!QueryDeclarationList(g_unitFilter, g_idFilter, g_nameFilter, g_statusFilter, ui->CheckBox1->isChecked()))
        TUtilSystem::ShowInfo("没有检索到满足条件的数据！");
}

void TForm_AddEmployeeDetial::CheckBox1Click() {
    ui->dtpBDate->setEnabled(ui->CheckBox1->isChecked());
    ui->dtpEDate->setEnabled(ui->CheckBox1->isChecked());
}

void TForm_AddEmployeeDetial::AdvStringGrid_MainClickCell(int row, int col) {
    TUtilForm::SelectGridRows(ui->AdvStringGrid_Main, row, col);
}

std::string TForm_AddEmployeeDetial::CurrentCell(const std::string& title) const {
    const int col = TitleColumn(ui->AdvStringGrid_Main, title);
    return col < 0 ? std::string() : ui->AdvStringGrid_Main->Cells(col, ui->AdvStringGrid_Main->Row());
}

int TForm_AddEmployeeDetial::DataRows() const {
    return HasDataRow(ui->AdvStringGrid_Main) ? ui->AdvStringGrid_Main->RowCount() - ui->AdvStringGrid_Main->FixedRows()
                                             : 0;
}

void TForm_AddEmployeeDetial::btnAddClick() {
    const TForm_MainPWMT& login = LoginState();
    if (!Form_EditAddEmpleyeeInfo) Form_EditAddEmpleyeeInfo = new TForm_EditAddEmpleyeeInfo(this);
    TForm_EditAddEmpleyeeInfo& entry = *Form_EditAddEmpleyeeInfo;
    entry.Mode = entry_mode::kNew;
    entry.SbBtnAdd()->setVisible(true);
    const QString unit = QString::fromStdString(Trim(login.UnitNo));
    entry.edtUnitNo()->setText(unit);
    entry.DbDateAdd()->setDate(ServerDate());
    entry.DbDateYl()->setDate(ServerDate());
    entry.edtSbjgCode()->setText(QStringLiteral("857") + QString::fromStdString(login.UnitNo).left(3));
    entry.BAEBA7.clear();
    entry.exec();
    delete Form_EditAddEmpleyeeInfo.data();
}

void TForm_AddEmployeeDetial::btnModifyClick() {
    if (!HasDataRow(ui->AdvStringGrid_Main)) return;
    const std::string status = Trim(ui->AdvStringGrid_Main->Cells(kStatusCol, ui->AdvStringGrid_Main->Row()));
    if (status == declaration_status::kApprovedText || status == declaration_status::kSubmittedText ||
        status == declaration_status::kRejectedText) {
        TUtilSystem::ShowInfo("已提交或已审核的不能修改！");
        return;
    }
    if (!Form_EditAddEmpleyeeInfo) Form_EditAddEmpleyeeInfo = new TForm_EditAddEmpleyeeInfo(this);
    TForm_EditAddEmpleyeeInfo& entry = *Form_EditAddEmpleyeeInfo;
    entry.Mode = entry_mode::kModify;
    entry.SbBtnAdd()->setVisible(false);
    entry.edtIDD()->setEnabled(false);
    auto cell = [this](const char* title) { return QString::fromStdString(CurrentCell(title)); };
    entry.edtUnitNo()->setText(cell("单位编号"));
    entry.edtIDD()->setText(cell("身份证号码"));
    entry.edtName()->setText(cell("姓名"));
    entry.edtPsnlNo()->setText(cell("个人编号"));
    entry.DbDateYl()->setDate(ServerDate());
    entry.DbDateAdd()->setDate(ServerDate());
    if (!Trim(CurrentCell("养老参保日期")).empty()) SetDateFromText(entry.DbDateYl(), CurrentCell("养老参保日期"));
    if (!Trim(CurrentCell("增员时间")).empty()) SetDateFromText(entry.DbDateAdd(), CurrentCell("增员时间"));
    entry.edtSbjgCode()->setText(QString::fromStdString(Trim(CurrentCell("社保机构代码"))));
    entry.BAEBA7 = Trim(CurrentCell("流水号"));
    entry.Row = {CurrentCell("异常处理原因"), CurrentCell("未通过原因"), CurrentCell("工伤参保标志"),
                 CurrentCell("生育参保标志")};
    entry.exec();
    delete Form_EditAddEmpleyeeInfo.data();
}

void TForm_AddEmployeeDetial::btnDeleteClick() {
    if (!HasDataRow(ui->AdvStringGrid_Main)) return;
    if (Trim(CurrentCell("社保处理状态")) != declaration_status::kUnsubmittedText) {
        TUtilSystem::ShowInfo("已提交或已审核的记录不能删除！");
        return;
    }
    if (TUtilSystem::ShowQuestion("是否删除当前选择的记录！") != mrYes) return;
    const TForm_MainPWMT& login = LoginState();
    const bool insured = login.HasInjuryInsurance || login.HasMaternityInsurance;
    Send(kDelete, {"BAEBA7", Trim(CurrentCell("流水号")), "AAC001", CurrentCell("个人编号"), "AAC002",
                   CurrentCell("身份证号码"), "AAC003", CurrentCell("姓名"), "AAB001", CurrentCell("单位编号"), "XGBZ",
                   insured ? "1" : "0"});
    QueryDeclarationList(Text(ui->edtUnit_Code), "", "", StatusFilter(), ui->CheckBox1->isChecked());
    TUtilSystem::ShowInfo("删除数据成功！");
}

void TForm_AddEmployeeDetial::btnSubmitClick() { OpenSendAddEmployeeInfo(); }

void TForm_AddEmployeeDetial::btnBatchAddClick() {
    if (!Form_BatchImportAddEmData) Form_BatchImportAddEmData = new TForm_BatchImportAddEmData(this);
    Form_BatchImportAddEmData->exec();
    delete Form_BatchImportAddEmData.data();
}

void TForm_AddEmployeeDetial::btnPrintClick() { PrintDeclarationList(*ui->AdvStringGrid_Main, ui->dtpEDate->date()); }

void TForm_AddEmployeeDetial::btnRegPrintClick() { PrintRegistrationForms(*ui->AdvStringGrid_Main); }

std::vector<std::string> TForm_AddEmployeeDetial::ExportPairs() const {
    const TForm_MainPWMT& login = LoginState();
    const bool dates = ui->CheckBox1->isChecked();
    const SealedExportDescription& d = ExportDescription();
    return {"UNIT_NO", g_unitFilter,
            "UNIT_NAME", login.UnitName,
            "EM_NAME", g_nameFilter,
            "EM_IDD", g_idFilter,
            "CSTATUS", login.UnitNo.rfind('7', 0) == 0 ? "9" : "0",
            "BEGINDATE", dates ? DateEditText(ui->dtpBDate, "yyyyMMdd") : std::string(),
            "ENDDATE", dates ? DateEditText(ui->dtpEDate, "yyyyMMdd") : std::string(),
            "SIGN_ORIGIN_CHAR", signing_.OriginText,
            "SIGN_DATA", signing_.SignData,
            "CERT_CODE", signing_.CertCode,
            "DATA_TYPE", d.DataType,
            "SIGN_TYPE", d.SignType,
            "REMARK", "",
            "FILE_NAME", ""};
}

void TForm_AddEmployeeDetial::btnSealClick() {
    const SealedExportDescription& d = ExportDescription();
    StoreFilters();
    const bool dates = ui->CheckBox1->isChecked();
    if (!QueryDeclarationList(g_unitFilter, g_idFilter, g_nameFilter, declaration_status::kApproved, dates)) {
        TUtilSystem::ShowInfo(export_text::kNoData);
        return;
    }
    if (DataRows() > d.RowLimit) {
        TUtilSystem::ShowInfo("单次盖章导出记录数不能超过2048条！请调整查询条件，减少单次盖章导出记录数！");
        return;
    }
    std::string ids = g_idFilter;
    std::replace(ids.begin(), ids.end(), ',', '|');
    const std::string origin = BuildOriginText(
        ExportStatement(d.CityStatement), ServerDate(), d.DocumentKind,
        {{"身份证号码：", ids},
         {"姓名：", g_nameFilter},
         {"申报开始时间：", dates ? DateEditText(ui->dtpBDate, "yyyyMMdd") : std::string()},
         {"申报截止时间：", dates ? DateEditText(ui->dtpEDate, "yyyyMMdd") : std::string()}});
    if (TUtilSystem::ShowServerQuestion(export_text::kStatementCode, BuiltInStatement(d.CityStatement)) != mrYes) return;
    if (!SignExportOrigin(*signer_, origin, signing_)) return;

    ExportJob job;
    job.Action = d.SealedAction;
    job.Pairs = ExportPairs();
    job.Sealed = true;
    job.ExcelUrl = TUtilIni::GetIniSetting("update.ini", "Download", "ExcelURL", "");
    job.FilePrefix = d.FilePrefix;
    job.OfferOpen = d.OfferOpen;
    job.ReaderMissingText = d.ReaderMissingText;
    RunExport(std::move(job), export_text::kSealLabel);
}

void TForm_AddEmployeeDetial::btnOutClick() {
    const SealedExportDescription& d = ExportDescription();
    StoreFilters();
    const std::string status = LoginState().UnitNo.rfind('7', 0) == 0 ? "9" : "0";
    if (!QueryDeclarationList(g_unitFilter, g_idFilter, g_nameFilter, status, ui->CheckBox1->isChecked())) {
        TUtilSystem::ShowInfo(export_text::kNoData);
        return;
    }
    ExportJob job;
    job.Action = d.PlainAction;
    job.Pairs = ExportPairs();
    job.Sealed = false;
    job.ExcelUrl = TUtilIni::GetIniSetting("update.ini", "Download", "ExcelURL", "");
    job.FilePrefix = d.FilePrefix;
    RunExport(std::move(job), export_text::kExportLabel);
}

TForm_AddEmployeeDetial* OpenAddEmployeeDetial() { return OpenMdiChild(Form_AddEmployeeDetial); }

}  // namespace pwmt
