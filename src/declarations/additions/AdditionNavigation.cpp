/*
 * Binds two main-window navigation items, by their captions, to the openers of the addition list
 * window and the submission window.
 */
#include "declarations/additions/AdditionNavigation.h"

#include "declarations/additions/Unit_AddEmployeeDetial.h"
#include "declarations/additions/Unit_SendAddEmployeeInfo.h"
#include "shell/MainWindowServices.h"

namespace pwmt {

void RegisterAdditionNavigation(TForm_MainPWMT& main) {
    SetMainNavigationAction(main, "增员", [] { OpenAddEmployeeDetial(); });
    SetMainNavigationAction(main, "上传增员信息", [] { OpenSendAddEmployeeInfo(); });
}

}  // namespace pwmt
