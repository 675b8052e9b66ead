/*
 * Creates the print window when it is absent, lets the caller set it up, then runs it modally. If
 * FrontIfRunning reports it already running, nothing happens.
 */
#include "queries/QueryPrint.h"

#include "foundation/ui/ModalWindows.h"
#include "shell/Unit_Print.h"

namespace pwmt {

void ShowPrintWindow(QWidget* caller, const std::function<void(TForm_Print&)>& setUp) {
    if (FrontIfRunning(Form_Print)) return;
    if (!Form_Print) Form_Print = new TForm_Print(caller);
    setUp(*Form_Print);
    Form_Print->exec();
}

}  // namespace pwmt
