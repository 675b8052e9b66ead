#include "AdditionNavigation.h"

#include "MainWindowServices.h"
#include "Unit_AddEmployeeDetial.h"
#include "Unit_SendAddEmployeeInfo.h"

namespace pwmt {

void RegisterAdditionNavigation(TForm_MainPWMT& main) {
    SetMainNavigationAction(main, "增员", [] { OpenAddEmployeeDetial(); });
    SetMainNavigationAction(main, "上传增员信息", [] { OpenSendAddEmployeeInfo(); });
}

}  // namespace pwmt
