/*
 * Stores the list frame's generated widgets and makes 退出 close the window; until UseFrameParts
 * runs, every accessor returns null.
 */
#include "shell/ListFrame.h"

#include <QPushButton>

namespace pwmt {

void TListFrameWindow::UseFrameParts(const Parts& parts) {
    parts_ = parts;
    connect(parts_.Quit, &QPushButton::clicked, this, &TListFrameWindow::BitBtn_QuitClick);
}

void TListFrameWindow::BitBtn_QuitClick() { close(); }

}  // namespace pwmt
