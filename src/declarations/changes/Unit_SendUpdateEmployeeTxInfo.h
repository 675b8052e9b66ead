#pragma once
// "提交退休人员修改信息": the submit window of 退休人员 changes.
#include <QPointer>

#include "declarations/changes/ChangeSubmitWindow.h"

namespace pwmt {

class TForm_SendUpdateEmployeeTxInfo : public TChangeSubmitWindow {
    Q_OBJECT
public:
    explicit TForm_SendUpdateEmployeeTxInfo(QWidget* parent = nullptr);
    static const ChangeSubmitKind& Description();
};

extern QPointer<TForm_SendUpdateEmployeeTxInfo> Form_SendUpdateEmployeeTxInfo;

// Opens the one submit window, creating it on first use; it lives on after
// the list window closes.
TForm_SendUpdateEmployeeTxInfo* OpenSendUpdateEmployeeTxInfo();

}  // namespace pwmt
