#include "Unit_SendAddEmployeeInfo.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "AdditionsCommon.h"
#include "DeclarationStatus.h"
#include "MainUnitPWMT.h"
#include "SignedUpload.h"
#include "TextUtil.h"
#include "UnitUtilBasicData.h"
#include "UnitUtilForm.h"
#include "UnitUtilHttp.h"
#include "UnitUtilSystem.h"
#include "Unit_AddEmployeeDetial.h"
#include "WindowError.h"
#include "ui_Unit_SendAddEmployeeInfo.h"

namespace pwmt {

QPointer<TForm_SendAddEmployeeInfo> Form_SendAddEmployeeInfo;

namespace {
const char kClass[] = "TForm_SendAddEmployeeInfo";
const char kQuery[] = "QUERY_AC6C_LS";
const char kSubmit[] = "SUBMIT_AC6C_LS";
const std::vector<std::string> kTitles = {
    "", "序号", "选择", "单位编号", "个人编号", "身份证号码", "姓名", "增员时间", "养老参保日期", "养老参保标志",
    "失业参保日期", "失业参保标志", "工伤参保日期", "工伤参保标志", "生育参保日期", "生育参保标志", "医疗参保日期",
    "医疗参保标志", "数据状态", "传送日期", "流水号", "XGBZ", "社保机构代码"};
const int kSelectCol = 2;
// 养老参保标志 .. XGBZ
const int kFirstHidden = 9;
const int kLastHidden = 21;
const int kSerialCol = 20;

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
}  // namespace

int TForm_SendAddEmployeeInfo::SelectCol() { return kSelectCol; }

TForm_SendAddEmployeeInfo::TForm_SendAddEmployeeInfo(QWidget* parent)
    : TForm_DBGridMDIChild(parent), ui(new Ui::TForm_SendAddEmployeeInfo), form_(new QWidget) {
    ui->setupUi(form_);
    setWindowTitle(form_->windowTitle());
    TopLayout()->insertWidget(0, ui->Panel_Filter, 1);
    DBAdvStringGrid1()->hide();
    DBAdvStringGrid1()->parentWidget()->layout()->addWidget(ui->AdvStringGrid_Main);
    BitBtn_Detail()->hide();
    BottomLayout()->insertWidget(0, ui->Panel_Buttons);
    form_->hide();

    AdvStringGrid* grid = ui->AdvStringGrid_Main;
    grid->SetFixedRows(1);
    SetGridTitles(grid, kTitles);
    grid->SetFixedCols(2);
    grid->SetColWidth(0, 20);
    grid->SetRowCount(2);
    HideColumns();

    connect(BitBtn_Query(), &QPushButton::clicked, this, &TForm_SendAddEmployeeInfo::BitBtn_QueryClick);
    connect(ui->ChSelectAll, &QCheckBox::clicked, this, &TForm_SendAddEmployeeInfo::ChSelectAllClick);
    connect(ui->btnSubmit, &QPushButton::clicked, this, &TForm_SendAddEmployeeInfo::btnSubmitClick);
    connect(grid, &AdvStringGrid::CheckBoxClick, this, [this](int col, int row, bool) {
        if (col == kSelectCol) checkClickRow_ = row;
    });
    connect(grid, &AdvStringGrid::ClickCell, this, &TForm_SendAddEmployeeInfo::AdvStringGrid_MainClickCell);
}

TForm_SendAddEmployeeInfo::~TForm_SendAddEmployeeInfo() {
    delete ui;
    delete form_;
}

QLineEdit* TForm_SendAddEmployeeInfo::EdtUnitCode() const { return ui->EdtUnitCode; }
QLineEdit* TForm_SendAddEmployeeInfo::EdtEmIdd() const { return ui->EdtEmIdd; }
QLineEdit* TForm_SendAddEmployeeInfo::EdtEmName() const { return ui->EdtEmName; }
AdvStringGrid* TForm_SendAddEmployeeInfo::AdvStringGrid_Main() const { return ui->AdvStringGrid_Main; }
QCheckBox* TForm_SendAddEmployeeInfo::ChSelectAll() const { return ui->ChSelectAll; }
QPushButton* TForm_SendAddEmployeeInfo::btnSubmit() const { return ui->btnSubmit; }

void TForm_SendAddEmployeeInfo::HideColumns() {
    for (int c = kFirstHidden; c <= kLastHidden; ++c)
        if (!ui->AdvStringGrid_Main->IsHiddenColumn(c)) ui->AdvStringGrid_Main->HideColumn(c);
}

void TForm_SendAddEmployeeInfo::showEvent(QShowEvent* e) {
    TForm_DBGridMDIChild::showEvent(e);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TForm_SendAddEmployeeInfo::FormShow() {
    const std::string unit = LoginState().UnitNo;
    ui->EdtUnitCode->setText(QString::fromStdString(unit));
    HideColumns();
    QuerySubmittable(unit, "", "");
}

bool TForm_SendAddEmployeeInfo::QuerySubmittable(const std::string& unitNo, const std::string& idFilter,
                                                 const std::string& nameFilter) {
    AdvStringGrid* grid = ui->AdvStringGrid_Main;
    TUtilForm::ResetGrid(grid);
    std::unique_ptr<TDataTableList> reply;
    try {
        reply = TASCUtilHttp::SendAndParse(kQuery, {"UNIT_NO", unitNo, "IDD", idFilter, "NAME", nameFilter}, rtNested);
        TDataTable* list = reply->FindTable("AC6C_LIST");
        if (!list) {
            ui->ChSelectAll->setChecked(false);
            return false;
        }
        for (const char* field : {"BAEAD0", "BAEAF2", "BAEAP2", "BAEAP4", "BAEAP6", "BAEAP8"})
            TUtilForm::FormatDateField(list, field);
        for (const char* field : {"BAEAF1", "BAEAP1", "BAEAP3", "BAEAP5", "BAEAP7"})
            TUtilForm::TranslateCodes(TUtilBasicData::SystemStatu_BAEAF1(), list, "STATUS_DESC", "STATUS_CODE", field);
        TranslateDeclarationStatus(list);
        TUtilForm::SetGridByTable("AC6C_LIST", grid, list);
    } catch (const EASCException& e) {
        LogAndRaise(kClass, kQuery, e);
    }
    for (int row = grid->FixedRows(); row < grid->RowCount(); ++row) grid->AddCheckBox(kSelectCol, row, true);
    ui->ChSelectAll->setChecked(true);
    grid->AutoSizeColumns();
    return true;
}

void TForm_SendAddEmployeeInfo::BitBtn_QueryClick() {
    if (!QuerySubmittable(Text(ui->EdtUnitCode), Text(ui->EdtEmIdd), Text(ui->EdtEmName)))
        TUtilSystem::ShowInfo("没有任何需要提交的数据！");
}

void TForm_SendAddEmployeeInfo::ChSelectAllClick() {
    AdvStringGrid* grid = ui->AdvStringGrid_Main;
    for (int row = grid->FixedRows(); row < grid->RowCount(); ++row)
        grid->SetCheckBoxState(kSelectCol, row, ui->ChSelectAll->isChecked());
}

void TForm_SendAddEmployeeInfo::AdvStringGrid_MainClickCell(int row, int col) {
    const int toggledByGrid = checkClickRow_;
    checkClickRow_ = -1;
    if (col != kSelectCol || row < ui->AdvStringGrid_Main->FixedRows() || row == toggledByGrid) return;
    bool state = false;
    if (ui->AdvStringGrid_Main->GetCheckBoxState(kSelectCol, row, state))
        ui->AdvStringGrid_Main->SetCheckBoxState(kSelectCol, row, !state);
}

void TForm_SendAddEmployeeInfo::btnSubmitClick() {
    AdvStringGrid* grid = ui->AdvStringGrid_Main;
    if (!HasDataRow(grid)) return;
    if (TUtilSystem::ShowServerQuestion("YL_OTHER_SJTJ_001", "请认真核对提交数据，数据提交后无法更改和撤销！") != mrYes)
        return;
    const TForm_MainPWMT& login = LoginState();
    const std::string xgbz = (login.HasInjuryInsurance || login.HasMaternityInsurance) ? "1" : "0";
    RequestBatcher batcher([](const TDataTable& records, const std::string&) {
        TDataTableList payload;
        auto table = std::make_unique<TDataTable>("AC6C");
        for (int i = 0; i < records.Count(); ++i) table->AddRecord(CloneRecord(*records.GetRecord(i)));
        payload.AddTable(std::move(table));
        SendUpload(kClass, kSubmit, payload);
        return true;
    });
    const int lastRow = grid->RowCount() - 1;
    for (int row = grid->FixedRows(); row <= lastRow; ++row) {
        bool ticked = false;
        if (!grid->GetCheckBoxState(kSelectCol, row, ticked) || !ticked) continue;
        TDataRecord record;
        record.SetValue("BAEBA7", grid->Cells(kSerialCol, row));
        record.SetValue("XGBZ", xgbz);
        batcher.Take(record, "", row == lastRow);
    }
    if (batcher.Taken() == 0) {
        // Nothing was sent: say so instead of reporting a submission.
        TUtilSystem::ShowInfo("请选择要提交的记录！");
        return;
    }
    batcher.Finish();
    TUtilSystem::ShowInfo("提交数据成功！");
    QuerySubmittable(Text(ui->EdtUnitCode), Text(ui->EdtEmIdd), Text(ui->EdtEmName));
    if (Form_AddEmployeeDetial) {
        try {
            Form_AddEmployeeDetial->BitBtn_QueryClick();
        } catch (const std::exception&) {
            // The submission stands; a list that cannot refresh now will on its next query.
        }
    }
}

TForm_SendAddEmployeeInfo* OpenSendAddEmployeeInfo() { return OpenMdiChild(Form_SendAddEmployeeInfo); }

}  // namespace pwmt
