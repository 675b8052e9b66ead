// The nine 电子证明 items each open their window, once per class.
#include <gtest/gtest.h>

#include "CertificateFixture.h"
#include "Unit_Grqy.h"
#include "Unit_Jbyldjb.h"
#include "Unit_QueryGrjfDetail.h"
#include "Unit_QueryPaymentPrint.h"
#include "Unit_jbyljfpzPrint.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

class CertificateItems : public CertificateTest {};

TEST_F(CertificateItems, EachItemOpensItsWindow) {
    const struct {
        const char* Item;
        const char* Caption;
        QMdiSubWindow* (*Instance)();
    } items[] = {
        {"个人历年缴费信息打印", "个人缴费明细",
         []() -> QMdiSubWindow* { return Form_QueryGrjfDetail; }},
        {"养老保险缴费凭证打印", "基本养老保险参保缴费凭证打印",
         []() -> QMdiSubWindow* { return Form_jbyljfpzPrint; }},
        {"养老保险缴费明细表", "养老保险缴费明细打印",
         []() -> QMdiSubWindow* { return Form_QueryYLPaymentPrint; }},
        {"工伤保险缴费明细表", "工伤保险缴费明细打印",
         []() -> QMdiSubWindow* { return Form_QueryGSPaymentPrint; }},
        {"生育保险缴费明细表", "生育保险缴费明细打印",
         []() -> QMdiSubWindow* { return Form_QuerySYPaymentPrint; }},
        {"职工养老保险登记表", "职工基本养老保险登记表",
         []() -> QMdiSubWindow* { return Form_Jbyldjb; }},
        {"在职人员花名册", "在职人员花名册", []() -> QMdiSubWindow* { return Form_Zzryhmc; }},
        {"退休人员花名册", "退休人员花名册", []() -> QMdiSubWindow* { return Form_Txryhmc; }},
        {"个人权益单打印", "个人权益查询", []() -> QMdiSubWindow* { return Form_QueryGrqy; }},
    };
    for (const auto& i : items) {
        SCOPED_TRACE(i.Item);
        ASSERT_TRUE(Navigate(i.Item));
        QMdiSubWindow* w = i.Instance();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle().toStdString(), i.Caption);
        EXPECT_TRUE(w->isVisible());
        ASSERT_TRUE(Navigate(i.Item));
        EXPECT_EQ(i.Instance(), w) << "one window per class";
    }
    EXPECT_TRUE(RequestsOf("QUERY_YLJF_INFO_PRINT").empty()) << "no query on opening";
}

}  // namespace
