#include "AdditionNavigation.h"

#include "MainWindowServices.h"
#include "Unit_AddEmployeeDetial.h"

namespace pwmt {

void RegisterAdditionNavigation(TForm_MainPWMT& main) {
    SetMainNavigationAction(main, "增员", [] { OpenAddEmployeeDetial(); });
}

}  // namespace pwmt
