#include "FirstEnrolmentNavigation.h"

#include "MainWindowServices.h"
#include "Unit_AddEmployeePsnlDetial.h"
#include "Unit_SendAddEmployeePsnlInfo.h"

namespace pwmt {

void RegisterFirstEnrolmentNavigation(TForm_MainPWMT& main) {
    SetMainNavigationAction(main, "首次参保增员", [] { OpenAddEmployeePsnlDetial(); });
    SetMainNavigationAction(main, "上传首次参保个人信息", [] { OpenSendAddEmployeePsnlInfo(); });
}

}  // namespace pwmt
