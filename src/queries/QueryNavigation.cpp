#include "QueryNavigation.h"

#include "MainWindowServices.h"
#include "Unit_JFFJ.h"
#include "Unit_JFFJ_JSX.h"
#include "Unit_QueryLTXInfo.h"
#include "Unit_QueryYLPayment.h"

namespace pwmt {

void RegisterQueryNavigation(TForm_MainPWMT& main) {
    SetMainNavigationAction(main, "退休人员查询", [] { OpenQueryLTXInfo(); });
    SetMainNavigationAction(main, "养老缴费查询", [] { OpenQueryYLPayment(); });
    SetMainNavigationAction(main, "参保单位缴费工资统计", [] { OpenJFFJ(); });
    SetMainNavigationAction(main, "个人账户记账分解", [] { OpenJFFJ_JSX(); });
}

}  // namespace pwmt
