#include "declarations/leavers/LeaverBatchOpen.h"

#include <QApplication>

#include "declarations/leavers/Unit_BatchImportReduceEmData.h"
#include "foundation/ui/ModalWindows.h"
#include "shell/MainWindowServices.h"

namespace pwmt {

// Modal, centred on the main window; the window is freed when it closes.
void OpenLeaverBatchImport() {
    if (FrontIfRunning(Form_BatchImportReduceEmData)) return;
    QWidget* parent = MainWindowWidget();
    if (!parent) parent = QApplication::activeWindow();
    if (!Form_BatchImportReduceEmData)
        Form_BatchImportReduceEmData = new TForm_BatchImportReduceEmData(parent);
    Form_BatchImportReduceEmData->exec();
    delete Form_BatchImportReduceEmData.data();
}

}  // namespace pwmt
