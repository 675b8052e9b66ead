#include "AdditionNavigation.h"

#include "MainUnitPWMT.h"
#include "Unit_AddEmployeeDetial.h"

namespace pwmt {

void RegisterAdditionNavigation(TForm_MainPWMT& main) {
    main.SetNavigationAction("增员", [] { OpenAddEmployeeDetial(); });
}

}  // namespace pwmt
