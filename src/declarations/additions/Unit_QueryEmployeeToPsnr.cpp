/*
 * Search dialog listing the persons the agency knows under one identity number, so the entry
 * window can pick one. Button1Click checks the number and fills the grid from AC1A_LIST.
 * Button2Click and a double-click on a data row confirm the choice, and the caller then reads the
 * picked row through CurrentCell by column title.
 */
#include "declarations/additions/Unit_QueryEmployeeToPsnr.h"

#include <QLineEdit>
#include <QPushButton>

#include "foundation/TextUtil.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/GridHelpers.h"
#include "foundation/ui/UnitUtilForm.h"
#include "shell/LoginState.h"
#include "ui_Unit_QueryEmployeeToPsnr.h"

namespace pwmt {

QPointer<TForm_QueryEmployeeToPsnr> Form_QueryEmployeeToPsnr;

namespace {
const char kClass[] = "TForm_QueryEmployeeToPsnr";
const char kLookup[] = "QUERY_ADD_EMPLOYEE_INFO_NEW";
}  // namespace

TForm_QueryEmployeeToPsnr::TForm_QueryEmployeeToPsnr(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TForm_QueryEmployeeToPsnr>()) {
    ui->setupUi(this);
    AdvStringGrid* grid = ui->Adv_Employee;
    // Row 0 holds the titles, and columns 0 and 1 stay fixed. Two rows give the header one empty
    // data row before any search.
    grid->SetFixedRows(1);
    SetGridTitles(grid,
                  {"", "序号", "单位编号", "个人编号", "公民身份号码", "姓名", "养老参保日期",
                   "养老参保标志", "失业参保标志", "工伤参保标志", "生育参保标志", "医疗参保标志"});
    grid->SetFixedCols(2);
    grid->SetColWidth(0, 20);
    grid->SetRowCount(2);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(ui->Button1, &QPushButton::clicked, this, &TForm_QueryEmployeeToPsnr::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TForm_QueryEmployeeToPsnr::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TForm_QueryEmployeeToPsnr::Button3Click);
    connect(grid, &AdvStringGrid::DblClickCell, this,
            [this](int row, int) { GridDoubleClick(row); });
}

TForm_QueryEmployeeToPsnr::~TForm_QueryEmployeeToPsnr() = default;

QLineEdit* TForm_QueryEmployeeToPsnr::Edt_Idd() const { return ui->Edt_Idd; }
AdvStringGrid* TForm_QueryEmployeeToPsnr::Adv_Employee() const { return ui->Adv_Employee; }

void TForm_QueryEmployeeToPsnr::Button1Click() {
    const std::string id = Trim(ui->Edt_Idd->text().toStdString());
    if (id.empty()) {
        TUtilSystem::ShowInfo("身份证号码不能为空！");
        ui->Edt_Idd->setFocus();
        return;
    }
    if (CharCount(id) != 15 && CharCount(id) != 18) {
        TUtilSystem::ShowInfo("身份证号码必须是15位或者18位！");
        ui->Edt_Idd->setFocus();
        return;
    }
    std::unique_ptr<TDataTableList> reply =
        SendLogged(kClass, kLookup, {"DWBH", Trim(LoginState().UnitNo), "SFZ", id}, rtPlain);
    TDataTable* persons = reply->FindTable("AC1A_LIST");
    if (persons && persons->Count() > 0) {
        // Dates under BAEAF2 are formatted before the table fills the grid, so 养老参保日期 reaches the
        // caller already formatted.
        TUtilForm::FormatDateField(persons, "BAEAF2");
        TUtilForm::SetGridByTable("AC1A_LIST", ui->Adv_Employee, persons);
        ui->Adv_Employee->AutoSizeColumns();
        return;
    }
    // When no persons come back, the server's MSG is shown if present, and the grid keeps what it
    // held.
    if (const TDataTable* msg = reply->FindTable("MSG"); msg && msg->Count() > 0)
        TUtilSystem::ShowInfo(msg->GetRecord(0)->GetValue("MSG"));
    ui->Edt_Idd->setFocus();
}

void TForm_QueryEmployeeToPsnr::Button2Click() {
    // Confirming needs a data row, so an empty grid cannot return Accepted.
    if (HasDataRow(ui->Adv_Employee)) accept();
}

void TForm_QueryEmployeeToPsnr::Button3Click() { reject(); }

void TForm_QueryEmployeeToPsnr::GridDoubleClick(int row) {
    // A double-click on the title row is ignored.
    if (row >= ui->Adv_Employee->FixedRows() && HasDataRow(ui->Adv_Employee)) accept();
}

std::string TForm_QueryEmployeeToPsnr::CurrentCell(const std::string& title) const {
    // Reads the grid's current row, the one clicked or double-clicked before confirming.
    return CellByTitle(ui->Adv_Employee, title, ui->Adv_Employee->Row());
}

}  // namespace pwmt
