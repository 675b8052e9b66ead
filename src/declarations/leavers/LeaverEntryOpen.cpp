#include "declarations/leavers/LeaverEntryOpen.h"

#include "declarations/leavers/Unit_ReduceEmployeeInfo.h"
#include "foundation/ui/ModalWindows.h"
#include "shell/LoginState.h"

namespace pwmt {

int OpenReduceEmployeeInfo(const TDataRecord* row) {
    // One window per opening, freed when it closes; reached again while it
    // runs, it stays as it is.
    if (FrontIfRunning(Form_ReduceEmployeeInfo)) return QDialog::Rejected;
    delete Form_ReduceEmployeeInfo.data();
    auto* window = new TForm_ReduceEmployeeInfo();
    window->setAttribute(Qt::WA_DeleteOnClose);
    Form_ReduceEmployeeInfo = window;
    if (row)
        window->SetUpModify(*row);
    else
        window->SetUpNew(LoginState().UnitNo);
    return window->exec();
}

}  // namespace pwmt
