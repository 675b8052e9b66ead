#include "declarations/first_enrolments/FirstEnrolmentEntryOpen.h"

#include "declarations/first_enrolments/Unit_AddEmployeePsnlInfo.h"
#include "foundation/ui/ModalWindows.h"

namespace pwmt {

int OpenFirstEnrolmentEntry(const TDataRecord* row, bool asNew) {
    // One window per opening, freed when it closes; reached again while it
    // runs, it stays as it is.
    if (FrontIfRunning(Form_AddEmployeePsnlInfo)) return QDialog::Rejected;
    delete Form_AddEmployeePsnlInfo.data();
    auto* window = new TForm_AddEmployeePsnlInfo();
    window->setAttribute(Qt::WA_DeleteOnClose);
    Form_AddEmployeePsnlInfo = window;
    if (row)
        window->SetUpModify(*row, asNew);
    else
        window->SetUpNew();
    return window->exec();
}

}  // namespace pwmt
