#pragma once
// What the two list frames share (the query frame and the grid-list frame):
// 查询 in the top panel, 明细 and 退出 in the bottom panel, and the layouts
// where a derived window puts its fields (left of 查询) and its buttons
// (left of 明细 and 退出).
#include "shell/MdiChild.h"

class QFrame;
class QHBoxLayout;
class QPushButton;

namespace pwmt {

class TListFrameWindow : public TMdiChildWindow {
    Q_OBJECT
public:
    QFrame* Panel_Top() const { return parts_.PanelTop; }
    QPushButton* BitBtn_Query() const { return parts_.Query; }
    QFrame* Panel_Bottom() const { return parts_.PanelBottom; }
    QPushButton* BitBtn_Detail() const { return parts_.Detail; }
    QPushButton* BitBtn_Quit() const { return parts_.Quit; }
    QHBoxLayout* TopLayout() const { return parts_.Top; }
    QHBoxLayout* BottomLayout() const { return parts_.Bottom; }

    void BitBtn_QuitClick();

protected:
    using TMdiChildWindow::TMdiChildWindow;

    struct Parts {
        QFrame* PanelTop;
        QPushButton* Query;
        QFrame* PanelBottom;
        QPushButton* Detail;
        QPushButton* Quit;
        QHBoxLayout* Top;
        QHBoxLayout* Bottom;
    };
    // The frame's generated parts; 退出 closes the window.
    void UseFrameParts(const Parts& parts);

private:
    Parts parts_{};
};

}  // namespace pwmt
