/*
 * Builds the frame of the declaration list windows. The designer layout goes into the list frame's
 * content, and the data grid starts at 2×2 with a fixed header row and two fixed columns. The
 * frame parts go to the base class. Unlike the basic frame, clicks reach a member handler that
 * selects rows through tcomfun.
 */
#include "shell/Unit_DBGridMDIChild.h"

#include <QHeaderView>
#include <QPushButton>

#include "foundation/ui/UnitUtilForm.h"
#include "ui_Unit_DBGridMDIChild.h"

namespace pwmt {

TForm_DBGridMDIChild::TForm_DBGridMDIChild(QWidget* parent)
    : TListFrameWindow(parent), ui(std::make_unique<Ui::TForm_DBGridMDIChild>()) {
    ui->setupUi(Content());

    DBAdvStringGrid* grid = ui->DBAdvStringGrid1;
    grid->setFrameShape(QFrame::NoFrame);
    grid->SetFixedRows(1);
    // Only the marker and 序号 columns exist at first; the derived window widens the grid and sets
    // its titles.
    grid->SetColCount(2);
    grid->SetRowCount(2);
    grid->SetFixedCols(2);
    grid->SetCells(0, 0, "");
    grid->SetCells(1, 0, "序号");
    // The narrow marker column is narrower than the style's default minimum.
    grid->horizontalHeader()->setMinimumSectionSize(8);
    grid->SetColWidth(0, 20);
    grid->SetDefaultRowHeight(21);

    UseFrameParts({ui->Panel_Top, ui->BitBtn_Query, ui->Panel_Bottom, ui->BitBtn_Detail,
                   ui->BitBtn_Quit, ui->TopLayout, ui->BottomLayout});
    connect(grid, &AdvStringGrid::ClickCell, this,
            &TForm_DBGridMDIChild::DBAdvStringGrid1ClickCell);
}

TForm_DBGridMDIChild::~TForm_DBGridMDIChild() = default;

DBAdvStringGrid* TForm_DBGridMDIChild::DBAdvStringGrid1() const { return ui->DBAdvStringGrid1; }

void TForm_DBGridMDIChild::DBAdvStringGrid1ClickCell(int row, int col) {
    tcomfun::SelectGridRows(ui->DBAdvStringGrid1, row, col);
}

}  // namespace pwmt
