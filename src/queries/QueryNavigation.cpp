#include "QueryNavigation.h"

#include "MainWindowServices.h"
#include "Unit_QueryLTXInfo.h"

namespace pwmt {

void RegisterQueryNavigation(TForm_MainPWMT& main) {
    SetMainNavigationAction(main, "退休人员查询", [] { OpenQueryLTXInfo(); });
}

}  // namespace pwmt
