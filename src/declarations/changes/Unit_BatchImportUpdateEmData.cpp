/*
 * Makes the active-staff batch import window from the shared change batch frame and opens its
 * single instance.
 */
#include "declarations/changes/Unit_BatchImportUpdateEmData.h"

namespace pwmt {

QPointer<TForm_BatchImportUpdateEmData> Form_BatchImportUpdateEmData;

TForm_BatchImportUpdateEmData::TForm_BatchImportUpdateEmData(QWidget* parent)
    : TChangeBatchImportWindow(ChangeBatch::Active, parent) {}

void OpenBatchImportUpdateEmData() { OpenChangeBatchWindow(Form_BatchImportUpdateEmData); }

}  // namespace pwmt
