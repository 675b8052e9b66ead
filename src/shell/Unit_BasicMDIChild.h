#pragma once
// The common frame of the query windows: a query button at the top, the
// grid in the middle, detail and quit buttons at the bottom. A derived window
// adds its search fields (TopLayout), fills the grid and connects its own
// handlers to BitBtn_Query and BitBtn_Detail.
#include <memory>

#include "foundation/ui/AdvStringGrid.h"
#include "shell/ListFrame.h"

namespace Ui {
class TForm_BasicMDIChild;
}
class QFrame;
class QHBoxLayout;
class QPushButton;

namespace pwmt {

class TForm_BasicMDIChild : public TListFrameWindow {
    Q_OBJECT
public:
    explicit TForm_BasicMDIChild(QWidget* parent = nullptr);
    ~TForm_BasicMDIChild() override;

    QFrame* Panel1() const;
    AdvStringGrid* AdvStringGrid_Main() const;

    // Row selection by click; derived windows attach it to their own grids too.
    void AdvStringGrid_MainClickCell(AdvStringGrid* sender, int row, int col);
    void FormResize() {}

private:
    std::unique_ptr<Ui::TForm_BasicMDIChild> ui;
};

}  // namespace pwmt
