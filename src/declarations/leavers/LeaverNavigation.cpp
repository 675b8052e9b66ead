/*
 * Binds the main window's "减员" and "上传减员信息" items to the openers of the leaver detail and upload
 * windows.
 */
#include "declarations/leavers/LeaverNavigation.h"

#include "declarations/leavers/Unit_ReduceEmployeeDetial.h"
#include "declarations/leavers/Unit_SendReduceEmployeeInfo.h"
#include "shell/MainWindowServices.h"

namespace pwmt {

void RegisterLeaverNavigation(TForm_MainPWMT& main) {
    SetMainNavigationAction(main, "减员", [] { OpenReduceEmployeeDetial(); });
    SetMainNavigationAction(main, "上传减员信息", [] { OpenSendReduceEmployeeInfo(); });
}

}  // namespace pwmt
