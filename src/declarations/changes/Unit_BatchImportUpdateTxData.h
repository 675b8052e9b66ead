#pragma once
// "退休人员信息修改批量导入": changes of personal data of many retirees at once from the agency's
// workbook template, checked by the agency and uploaded as signed change
// declarations.
#include <QPointer>

#include "declarations/changes/ChangeBatchImport.h"

namespace pwmt {

class TForm_BatchImportUpdateTxData : public TChangeBatchImportWindow {
    Q_OBJECT
public:
    explicit TForm_BatchImportUpdateTxData(QWidget* parent = nullptr);
};

extern QPointer<TForm_BatchImportUpdateTxData> Form_BatchImportUpdateTxData;
// Shows the one window (not modal, owned by no other window), made when
// there is none; it is freed when it closes.
void OpenBatchImportUpdateTxData();

}  // namespace pwmt
