/*
 * Binds each 电子证明 title of the main window's navigation to a lambda that opens its certificate or
 * roster window. The lambdas are only handed over here, not run, so registering opens no window.
 */
#include "queries/CertificateNavigation.h"

#include "queries/Unit_Grqy.h"
#include "queries/Unit_Jbyldjb.h"
#include "queries/Unit_QueryGrjfDetail.h"
#include "queries/Unit_QueryPaymentPrint.h"
#include "queries/Unit_jbyljfpzPrint.h"
#include "shell/MainWindowServices.h"

namespace pwmt {

// Each lambda captures nothing, so it stays valid however long the navigation keeps it.
void RegisterCertificateNavigation(TForm_MainPWMT& main) {
    SetMainNavigationAction(main, "养老保险缴费明细表", [] { OpenQueryYLPaymentPrint(); });
    SetMainNavigationAction(main, "工伤保险缴费明细表", [] { OpenQueryGSPaymentPrint(); });
    SetMainNavigationAction(main, "生育保险缴费明细表", [] { OpenQuerySYPaymentPrint(); });
    SetMainNavigationAction(main, "个人历年缴费信息打印", [] { OpenQueryGrjfDetail(); });
    SetMainNavigationAction(main, "个人权益单打印", [] { OpenQueryGrqy(); });
    SetMainNavigationAction(main, "养老保险缴费凭证打印", [] { OpenJbyljfpzPrint(); });
    SetMainNavigationAction(main, "职工养老保险登记表", [] { OpenJbyldjb(); });
    SetMainNavigationAction(main, "在职人员花名册", [] { OpenZzryhmc(); });
    SetMainNavigationAction(main, "退休人员花名册", [] { OpenTxryhmc(); });
}

}  // namespace pwmt
