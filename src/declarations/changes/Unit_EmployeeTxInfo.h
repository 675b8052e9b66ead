#pragma once
// "退休人员信息": the change list of retirees.
#include <QPointer>

#include "declarations/changes/ChangeListWindow.h"

namespace pwmt {

class TForm_EmployeeTxInfo : public TChangeListWindow {
    Q_OBJECT
public:
    explicit TForm_EmployeeTxInfo(QWidget* parent = nullptr);
    static const ChangeListKind& Description();
};

extern QPointer<TForm_EmployeeTxInfo> Form_EmployeeTxInfo;

// The navigation item "退休人员修改": the one window, created on first use.
TForm_EmployeeTxInfo* OpenEmployeeTxInfo();

}  // namespace pwmt
