/*
 * Binds four query titles of the main window's navigation to lambdas that open their query
 * windows. The lambdas are only stored here, not run.
 */
#include "queries/QueryNavigation.h"

#include "queries/Unit_JFFJ.h"
#include "queries/Unit_JFFJ_JSX.h"
#include "queries/Unit_QueryLTXInfo.h"
#include "queries/Unit_QueryYLPayment.h"
#include "shell/MainWindowServices.h"

namespace pwmt {

void RegisterQueryNavigation(TForm_MainPWMT& main) {
    SetMainNavigationAction(main, "退休人员查询", [] { OpenQueryLTXInfo(); });
    SetMainNavigationAction(main, "养老缴费查询", [] { OpenQueryYLPayment(); });
    SetMainNavigationAction(main, "参保单位缴费工资统计", [] { OpenJFFJ(); });
    SetMainNavigationAction(main, "个人账户记账分解", [] { OpenJFFJ_JSX(); });
}

}  // namespace pwmt
