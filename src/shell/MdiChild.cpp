#include "MdiChild.h"

#include <QCloseEvent>
#include <QMdiArea>

#include "MainUnitPWMT.h"

namespace pwmt {

TMdiChildWindow::TMdiChildWindow(QWidget* parent) : WithFirstShow<QMdiSubWindow>(parent) {
    setWidget(new QWidget(this));
    FormClose();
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
