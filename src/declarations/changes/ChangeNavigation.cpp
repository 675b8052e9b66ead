/*
 * Binds four navigation items of the main window, each by its caption, to the functions that open
 * the active-staff and retiree change lists and the active-staff and retiree change submit
 * windows.
 */
#include "declarations/changes/ChangeNavigation.h"

#include "declarations/changes/Unit_EmployeeInfoDetial.h"
#include "declarations/changes/Unit_EmployeeTxInfo.h"
#include "declarations/changes/Unit_SendUpdateEmployeeInfo.h"
#include "declarations/changes/Unit_SendUpdateEmployeeTxInfo.h"
#include "shell/MainWindowServices.h"

namespace pwmt {

void RegisterChangeNavigation(TForm_MainPWMT& main) {
    SetMainNavigationAction(main, "在职人员修改", [] { OpenEmployeeInfoDetial(); });
    SetMainNavigationAction(main, "退休人员修改", [] { OpenEmployeeTxInfo(); });
    SetMainNavigationAction(main, "上传在职人员修改信息", [] { OpenSendUpdateEmployeeInfo(); });
    SetMainNavigationAction(main, "上传退休人员修改信息", [] { OpenSendUpdateEmployeeTxInfo(); });
}

}  // namespace pwmt
