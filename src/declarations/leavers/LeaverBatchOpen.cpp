#include "LeaverBatchOpen.h"

#include <QApplication>

#include "MainUnitPWMT.h"
#include "Unit_BatchImportReduceEmData.h"

namespace pwmt {

// Modal, centred on the main window; the window is freed when it closes.
void OpenLeaverBatchImport() {
    QWidget* parent =
        Form_MainPWMT ? static_cast<QWidget*>(Form_MainPWMT.data()) : QApplication::activeWindow();
    if (!Form_BatchImportReduceEmData)
        Form_BatchImportReduceEmData = new TForm_BatchImportReduceEmData(parent);
    Form_BatchImportReduceEmData->exec();
    delete Form_BatchImportReduceEmData.data();
}

}  // namespace pwmt
