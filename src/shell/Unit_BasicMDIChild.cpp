/*
 * Builds the shared frame of the query windows. The designer layout is set up inside the list
 * frame's content area. The main grid gets a fixed header row and two fixed columns (marker and
 * 序号) over 20×20 cells. The frame parts are handed to the base class, and clicks on the grid
 * select rows through the shared form utility.
 */
#include "shell/Unit_BasicMDIChild.h"

#include <QHeaderView>
#include <QPushButton>

#include "foundation/ui/UnitUtilForm.h"
#include "ui_Unit_BasicMDIChild.h"

namespace pwmt {

TForm_BasicMDIChild::TForm_BasicMDIChild(QWidget* parent)
    : TListFrameWindow(parent), ui(std::make_unique<Ui::TForm_BasicMDIChild>()) {
    ui->setupUi(Content());
    resize(979, 477);

    QFont queryFont(QStringLiteral("宋体"));
    queryFont.setPixelSize(16);
    ui->BitBtn_Query->setFont(queryFont);

    AdvStringGrid* grid = ui->AdvStringGrid_Main;
    QFont gridFont(QStringLiteral("宋体"));
    gridFont.setPixelSize(13);
    grid->setFont(gridFont);
    grid->SetFixedRows(1);
    grid->SetColCount(20);
    grid->SetRowCount(20);
    grid->SetFixedCols(2);
    grid->SetCells(0, 0, "");
    grid->SetCells(1, 0, "序号");
    // The narrow marker column is narrower than the style's default minimum.
    grid->horizontalHeader()->setMinimumSectionSize(8);
    grid->SetColWidth(0, 20);
    grid->SetColWidth(1, 48);
    // The 18 data columns 2..19 each get 64, beside 20 for the marker column and 48 for 序号.
    for (int c = 2; c < 20; ++c) grid->SetColWidth(c, 64);
    grid->SetDefaultRowHeight(21);

    UseFrameParts({ui->Panel_Top, ui->BitBtn_Query, ui->Panel_Bottom, ui->BitBtn_Detail,
                   ui->BitBtn_Quit, ui->TopLayout, ui->BottomLayout});
    // The lambda passes the main grid as the sender, so the same handler can serve derived windows
    // that pass their own grids.
    connect(grid, &AdvStringGrid::ClickCell, this, [this](int row, int col) {
        AdvStringGrid_MainClickCell(ui->AdvStringGrid_Main, row, col);
    });
}

TForm_BasicMDIChild::~TForm_BasicMDIChild() = default;

QFrame* TForm_BasicMDIChild::Panel1() const { return ui->Panel1; }
AdvStringGrid* TForm_BasicMDIChild::AdvStringGrid_Main() const { return ui->AdvStringGrid_Main; }

void TForm_BasicMDIChild::AdvStringGrid_MainClickCell(AdvStringGrid* sender, int row, int col) {
    TUtilForm::SelectGridRows(sender, row, col);
}

}  // namespace pwmt
