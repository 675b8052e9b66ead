#pragma once
// The common frame of the query windows: a query button at the top, the
// grid in the middle, detail and quit buttons at the bottom. A derived window
// adds its search fields (TopLayout), fills the grid and connects its own
// handlers to BitBtn_Query and BitBtn_Detail.
#include <memory>

#include "AdvStringGrid.h"
#include "MdiChild.h"

namespace Ui {
class TForm_BasicMDIChild;
}
class QFrame;
class QHBoxLayout;
class QPushButton;

namespace pwmt {

class TForm_BasicMDIChild : public TMdiChildWindow {
    Q_OBJECT
  public:
    explicit TForm_BasicMDIChild(QWidget* parent = nullptr);
    ~TForm_BasicMDIChild() override;

    QFrame* Panel_Top() const;
    QPushButton* BitBtn_Query() const;
    QFrame* Panel1() const;
    AdvStringGrid* AdvStringGrid_Main() const;
    QFrame* Panel_Bottom() const;
    QPushButton* BitBtn_Detail() const;
    QPushButton* BitBtn_Quit() const;
    // Where derived windows put their fields (left of 查询) and buttons
    // (left of 明细 and 退出).
    QHBoxLayout* TopLayout() const;
    QHBoxLayout* BottomLayout() const;

    void BitBtn_QuitClick();
    // Row selection by click; derived windows attach it to their own grids too.
    void AdvStringGrid_MainClickCell(AdvStringGrid* sender, int row, int col);
    void FormResize() {}

  private:
    std::unique_ptr<Ui::TForm_BasicMDIChild> ui;
};

}  // namespace pwmt
