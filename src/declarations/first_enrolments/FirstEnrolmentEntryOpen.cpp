#include "declarations/first_enrolments/FirstEnrolmentEntryOpen.h"

#include "declarations/first_enrolments/Unit_AddEmployeePsnlInfo.h"

namespace pwmt {

int OpenFirstEnrolmentEntry(const TDataRecord* row, bool asNew) {
    // One window per opening, freed when it closes.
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
