#include "Unit_DBGridMDIChild.h"

#include <QHeaderView>
#include <QPushButton>

#include "UnitUtilForm.h"
#include "ui_Unit_DBGridMDIChild.h"

namespace pwmt {

TForm_DBGridMDIChild::TForm_DBGridMDIChild(QWidget* parent)
    : TMdiChildWindow(parent), ui(std::make_unique<Ui::TForm_DBGridMDIChild>()) {
    ui->setupUi(Content());

    DBAdvStringGrid* grid = ui->DBAdvStringGrid1;
    grid->setFrameShape(QFrame::NoFrame);
    grid->SetFixedRows(1);
    grid->SetColCount(2);
    grid->SetRowCount(2);
    grid->SetFixedCols(2);
    grid->SetCells(0, 0, "");
    grid->SetCells(1, 0, "序号");
    // The narrow marker column is narrower than the style's default minimum.
    grid->horizontalHeader()->setMinimumSectionSize(8);
    grid->SetColWidth(0, 20);
    grid->SetDefaultRowHeight(21);

    connect(ui->BitBtn_Quit, &QPushButton::clicked, this, &TForm_DBGridMDIChild::BitBtn_QuitClick);
    connect(grid, &AdvStringGrid::ClickCell, this,
            &TForm_DBGridMDIChild::DBAdvStringGrid1ClickCell);
}

TForm_DBGridMDIChild::~TForm_DBGridMDIChild() = default;

QFrame* TForm_DBGridMDIChild::Panel_Top() const { return ui->Panel_Top; }
QPushButton* TForm_DBGridMDIChild::BitBtn_Query() const { return ui->BitBtn_Query; }
DBAdvStringGrid* TForm_DBGridMDIChild::DBAdvStringGrid1() const { return ui->DBAdvStringGrid1; }
QFrame* TForm_DBGridMDIChild::Panel_Bottom() const { return ui->Panel_Bottom; }
QPushButton* TForm_DBGridMDIChild::BitBtn_Detail() const { return ui->BitBtn_Detail; }
QPushButton* TForm_DBGridMDIChild::BitBtn_Quit() const { return ui->BitBtn_Quit; }
QHBoxLayout* TForm_DBGridMDIChild::TopLayout() const { return ui->TopLayout; }
QHBoxLayout* TForm_DBGridMDIChild::BottomLayout() const { return ui->BottomLayout; }

void TForm_DBGridMDIChild::BitBtn_QuitClick() { close(); }

void TForm_DBGridMDIChild::DBAdvStringGrid1ClickCell(int row, int col) {
    tcomfun::SelectGridRows(ui->DBAdvStringGrid1, row, col);
}

}  // namespace pwmt
