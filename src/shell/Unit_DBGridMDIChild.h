#pragma once
// The frame of the declaration list and submit windows: 查询 at the top, the
// list grid, 明细 and 退出 at the bottom. Never shown by itself; a derived
// window sets its grid titles, adds its fields and buttons and connects its
// handlers.
#include <memory>

#include "foundation/ui/AdvStringGrid.h"
#include "shell/ListFrame.h"

namespace Ui {
class TForm_DBGridMDIChild;
}
class QFrame;
class QHBoxLayout;
class QPushButton;

namespace pwmt {

class TForm_DBGridMDIChild : public TListFrameWindow {
    Q_OBJECT
public:
    explicit TForm_DBGridMDIChild(QWidget* parent = nullptr);
    ~TForm_DBGridMDIChild() override;

    DBAdvStringGrid* DBAdvStringGrid1() const;

    void DBAdvStringGrid1ClickCell(int row, int col);

private:
    std::unique_ptr<Ui::TForm_DBGridMDIChild> ui;
};

}  // namespace pwmt
