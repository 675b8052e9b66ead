#include "shell/MdiChild.h"

#include <QCloseEvent>
#include <QMdiArea>

#include "shell/MainUnitPWMT.h"

namespace pwmt {

TMdiChildWindow::TMdiChildWindow(QWidget* parent) : WithFirstShow<QMdiSubWindow>(parent) {
    setWidget(new QWidget(this));
    FormClose();
    // The area may report a maximised window's activation twice, each time
    // as coming from an inactive state: only a real change counts.
    connect(this, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates, Qt::WindowStates now) {
                const bool active = now.testFlag(Qt::WindowActive);
                const bool activated = active && !active_;
                active_ = active;
                if (activated) Activated();
            });
}

// The area still reports state changes while the sub-window itself is being
// destroyed; this part of it is gone by then.
TMdiChildWindow::~TMdiChildWindow() {
    disconnect(this, &QMdiSubWindow::windowStateChanged, this, nullptr);
}

void TMdiChildWindow::FormClose() { setAttribute(Qt::WA_DeleteOnClose, true); }

void TMdiChildWindow::closeEvent(QCloseEvent* e) {
    FormClose();
    WithFirstShow<QMdiSubWindow>::closeEvent(e);
}

void ShowMdiChild(QMdiSubWindow* window) {
    if (!window) return;
    if (Form_MainPWMT && window->mdiArea() == nullptr)
        Form_MainPWMT->MdiArea()->addSubWindow(window);
    window->showMaximized();
    if (QMdiArea* area = window->mdiArea())
        area->setActiveSubWindow(window);
    else
        window->activateWindow();
}

}  // namespace pwmt
