#include "LeaverNavigation.h"

#include "MainWindowServices.h"
#include "Unit_ReduceEmployeeDetial.h"
#include "Unit_SendReduceEmployeeInfo.h"

namespace pwmt {

void RegisterLeaverNavigation(TForm_MainPWMT& main) {
    SetMainNavigationAction(main, "减员", [] { OpenReduceEmployeeDetial(); });
    SetMainNavigationAction(main, "上传减员信息", [] { OpenSendReduceEmployeeInfo(); });
}

}  // namespace pwmt
