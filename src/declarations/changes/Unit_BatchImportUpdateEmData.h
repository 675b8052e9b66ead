#pragma once
// "在职人员信息修改批量导入": changes of personal data of many active staff at once from the
// agency's workbook template, checked by the agency and uploaded as signed change declarations.
#include <QPointer>

#include "declarations/changes/ChangeBatchImport.h"

namespace pwmt {

class TForm_BatchImportUpdateEmData : public TChangeBatchImportWindow {
    Q_OBJECT
public:
    explicit TForm_BatchImportUpdateEmData(QWidget* parent = nullptr);
};

extern QPointer<TForm_BatchImportUpdateEmData> Form_BatchImportUpdateEmData;
// Shows the one window (not modal, owned by no other window), made when
// there is none; it is freed when it closes.
void OpenBatchImportUpdateEmData();

}  // namespace pwmt
