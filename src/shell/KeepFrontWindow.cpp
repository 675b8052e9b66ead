/*
 * Saves, on construction, the main window's active sub-window and the active modal or top-level
 * window, and reactivates both on destruction, so a scoped instance around an action that
 * activates other windows brings the earlier ones back. Each is checked again at the end, as the
 * main window or the saved window may be gone or hidden by then.
 */
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "shell/MainUnitPWMT.h"
#include "shell/MainWindowServices.h"

namespace pwmt {

KeepFrontWindow::KeepFrontWindow() {
    if (Form_MainPWMT && Form_MainPWMT->MdiArea())
        child_ = Form_MainPWMT->MdiArea()->activeSubWindow();
    window_ = QApplication::activeModalWidget();
    if (!window_) window_ = QApplication::activeWindow();
}

KeepFrontWindow::~KeepFrontWindow() {
    if (child_ && Form_MainPWMT && Form_MainPWMT->MdiArea()) {
        QMdiArea* area = Form_MainPWMT->MdiArea();
        if (area->activeSubWindow() != child_) area->setActiveSubWindow(child_);
    }
    if (window_ && window_->isVisible()) {
        window_->raise();
        window_->activateWindow();
    }
}

}  // namespace pwmt
