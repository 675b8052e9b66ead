/*
 * Makes the retiree batch import window from the shared change batch frame and opens its single
 * instance.
 */
#include "declarations/changes/Unit_BatchImportUpdateTxData.h"

namespace pwmt {

QPointer<TForm_BatchImportUpdateTxData> Form_BatchImportUpdateTxData;

TForm_BatchImportUpdateTxData::TForm_BatchImportUpdateTxData(QWidget* parent)
    : TChangeBatchImportWindow(ChangeBatch::Retiree, parent) {}

void OpenBatchImportUpdateTxData() { OpenChangeBatchWindow(Form_BatchImportUpdateTxData); }

}  // namespace pwmt
