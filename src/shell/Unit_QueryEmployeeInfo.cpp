/*
 * Runs a person-lookup dialog. The clerk enters an identity number, and Button1Click asks the
 * server for that person in the logged-in unit and fills the grid. OK, or a double-click on a row,
 * accepts the dialog so the caller can read the chosen row; Cancel rejects it.
 */
#include "shell/Unit_QueryEmployeeInfo.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/TextUtil.h"
#include "foundation/UnitUtilBasicData.h"
#include "foundation/UnitUtilFormCore.h"
#include "foundation/UnitUtilHttp.h"
#include "foundation/UnitUtilSystem.h"
#include "foundation/ui/GridHelpers.h"
#include "foundation/ui/UnitUtilForm.h"
#include "shell/LoginState.h"
#include "ui_Unit_QueryEmployeeInfo.h"

namespace pwmt {

QPointer<TForm_QueryEmployeeInfo> Form_QueryEmployeeInfo;

namespace {
const char kAction[] = "QUERY_AC1A_BY_AAB001_AND_AAC002";
const char kList[] = "AC5A_LIST";
const char kNotInUnit[] = "该员工不在本单位信息里！";
}  // namespace

TForm_QueryEmployeeInfo::TForm_QueryEmployeeInfo(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TForm_QueryEmployeeInfo>()) {
    ui->setupUi(this);

    AdvStringGrid* grid = ui->Adv_Employee;
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // The title row and the first two columns stay fixed. Only six widths are set, so the seventh
    // column keeps its default width.
    grid->SetFixedRows(1);
    SetGridTitles(grid, {"", "序号", "单位编号", "个人编号", "身份证号码", "姓名", "性别"});
    grid->SetRowCount(2);
    grid->SetFixedCols(2);
    grid->horizontalHeader()->setMinimumSectionSize(8);
    const int widths[] = {20, 54, 79, 85, 157, 111};
    for (int c = 0; c < 6; ++c) grid->SetColWidth(c, widths[c]);

    connect(ui->Button1, &QPushButton::clicked, this, &TForm_QueryEmployeeInfo::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TForm_QueryEmployeeInfo::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TForm_QueryEmployeeInfo::Button3Click);
    // Only data cells: the title row is the header and never reaches here.
    connect(grid, &AdvStringGrid::DblClickCell, this, [this](int, int) { Button2Click(); });
}

TForm_QueryEmployeeInfo::~TForm_QueryEmployeeInfo() = default;

QLineEdit* TForm_QueryEmployeeInfo::EdtIdd() const { return ui->EdtIdd; }
AdvStringGrid* TForm_QueryEmployeeInfo::Adv_Employee() const { return ui->Adv_Employee; }
QPushButton* TForm_QueryEmployeeInfo::Button1() const { return ui->Button1; }
QPushButton* TForm_QueryEmployeeInfo::Button2() const { return ui->Button2; }
QPushButton* TForm_QueryEmployeeInfo::Button3() const { return ui->Button3; }

void TForm_QueryEmployeeInfo::Button1Click() {
    const TLoginState* login = FindLoginState();
    // Without a login state, the unit number is empty and the request is still sent.
    const std::string unitNo = login ? Trim(login->UnitNo) : std::string();
    const std::string idd = Trim(ui->EdtIdd->text().toStdString());
    RequestLogged("TForm_QueryEmployeeInfo", kAction, [&] {
        const auto reply =
            TUtilHttp::SendAndParse(kAction, {"AAB001", unitNo, "AAC002", idd}, rtPlain);
        // A reply without the list table means the person is not in the unit; the clerk is told,
        // and the grid keeps its earlier rows.
        if (TDataTable* list = reply->FindTable(kList)) {
            // The sex as its text, as every list shows it; without a
            // dictionary the search still shows the person.
            try {
                // Replaces the AAC004 codes in the list with their descriptions before the grid is
                // filled. A failing dictionary leaves the codes as they are.
                TUtilFormCore::TranslateCodes(TUtilBasicData::SystemStatu_AAC004(), list,
                                              "STATUS_DESC", "STATUS_CODE", "AAC004");
            } catch (const EASCException&) {
            }
            TUtilForm::SetGridByTable(kList, ui->Adv_Employee, list);
            ui->Adv_Employee->AutoSizeColumns();
        } else {
            TUtilSystem::ShowInfo(kNotInUnit);
        }
    });
}

// Accepting leaves the grid's current row for the caller to read by column title.
void TForm_QueryEmployeeInfo::Button2Click() { done(QDialog::Accepted); }

void TForm_QueryEmployeeInfo::Button3Click() { reject(); }

}  // namespace pwmt
