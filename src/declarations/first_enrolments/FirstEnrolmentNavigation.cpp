/*
 * Ties two main-window navigation items, found by their captions, to the openers of the
 * first-enrolment list and of the upload window.
 */
#include "declarations/first_enrolments/FirstEnrolmentNavigation.h"

#include "declarations/first_enrolments/Unit_AddEmployeePsnlDetial.h"
#include "declarations/first_enrolments/Unit_SendAddEmployeePsnlInfo.h"
#include "shell/MainWindowServices.h"

namespace pwmt {

void RegisterFirstEnrolmentNavigation(TForm_MainPWMT& main) {
    SetMainNavigationAction(main, "首次参保增员", [] { OpenAddEmployeePsnlDetial(); });
    SetMainNavigationAction(main, "上传首次参保个人信息", [] { OpenSendAddEmployeePsnlInfo(); });
}

}  // namespace pwmt
