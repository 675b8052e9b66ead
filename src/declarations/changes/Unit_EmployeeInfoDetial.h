#pragma once
// "在职人员信息": the change list of active staff.
#include <QPointer>

#include "declarations/changes/ChangeListWindow.h"

namespace pwmt {

class TForm_EmployeeInfoDetial : public TChangeListWindow {
    Q_OBJECT
public:
    explicit TForm_EmployeeInfoDetial(QWidget* parent = nullptr);
    static const ChangeListKind& Description();
};

extern QPointer<TForm_EmployeeInfoDetial> Form_EmployeeInfoDetial;

// The navigation item "在职人员修改": the one window, created on first use.
TForm_EmployeeInfoDetial* OpenEmployeeInfoDetial();

}  // namespace pwmt
