/*
 * Runs the first-enrolment batch import window as a modal dialog over the active window, and frees
 * it once exec returns.
 */
#include "declarations/first_enrolments/FirstEnrolmentBatchOpen.h"

#include <QApplication>

#include "declarations/first_enrolments/Unit_BatchImportNewAddEmData.h"
#include "foundation/ui/ModalWindows.h"

namespace pwmt {

// Modal; the window is freed when it closes.
void OpenFirstEnrolmentBatchImport() {
    // When FrontIfRunning answers true, the running window is left as it is and no second window
    // is opened.
    if (FrontIfRunning(Form_BatchImportNewAddEmData)) return;
    if (!Form_BatchImportNewAddEmData)
        Form_BatchImportNewAddEmData =
            new TForm_BatchImportNewAddEmData(QApplication::activeWindow());
    Form_BatchImportNewAddEmData->exec();
    // The pointer is a QPointer, so after the delete it reads null and the next call builds a
    // fresh window.
    delete Form_BatchImportNewAddEmData.data();
}

}  // namespace pwmt
