#pragma once
// "提交在职人员修改信息": the submit window of 在职人员 changes.
#include <QPointer>

#include "declarations/changes/ChangeSubmitWindow.h"

namespace pwmt {

class TForm_SendUpdateEmployeeInfo : public TChangeSubmitWindow {
    Q_OBJECT
public:
    explicit TForm_SendUpdateEmployeeInfo(QWidget* parent = nullptr);
    static const ChangeSubmitKind& Description();
};

extern QPointer<TForm_SendUpdateEmployeeInfo> Form_SendUpdateEmployeeInfo;

// Opens the one submit window, creating it on first use; it lives on after
// the list window closes.
TForm_SendUpdateEmployeeInfo* OpenSendUpdateEmployeeInfo();

}  // namespace pwmt
