#include "foundation/ui/ModalWindows.h"

namespace pwmt {

bool RunsModally(const QWidget* window) {
    // exec() marks the window modal for as long as it runs and hides it when
    // it ends; a window merely shown is not modal.
    return window && window->isVisible() && window->testAttribute(Qt::WA_ShowModal);
}

bool FrontIfRunning(QWidget* window) {
    if (!RunsModally(window)) return false;
    window->raise();
    window->activateWindow();
    return true;
}

}  // namespace pwmt
