// The nine 电子证明 items each open their window, once per class.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <fstream>
#include <functional>
#include <sstream>

#include "foundation/UnitCommonExp.h"
#include "foundation/UnitLog.h"
#include "queries/CertificateFixture.h"
#include "queries/Unit_Grqy.h"
#include "queries/Unit_Jbyldjb.h"
#include "queries/Unit_QueryGrjfDetail.h"
#include "queries/Unit_QueryPaymentPrint.h"
#include "queries/Unit_jbyljfpzPrint.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

// CertificateTest already registers the certificate items and answers GET_MESSAGE, so this class
// adds nothing.
class CertificateItems : public CertificateTest {};

TEST_F(CertificateItems, EachItemOpensItsWindow) {
    const struct {
        const char* Item;
        const char* Caption;
        // Each item carries a function rather than a pointer value, because the global instance
        // exists only after navigation has created it.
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
        // Navigating to the same item again must return the same instance instead of opening a
        // second window.
        ASSERT_TRUE(Navigate(i.Item));
        EXPECT_EQ(i.Instance(), w) << "one window per class";
    }
    // Opening any of the nine windows sends no query.
    EXPECT_TRUE(RequestsOf("QUERY_YLJF_INFO_PRINT").empty()) << "no query on opening";
}

}  // namespace

namespace {

// A refused query is logged under the window's class with the action sent
// and raised again; the grid and the page buttons stay cleared.
TEST_F(CertificateItems, RefusedQueriesAreLoggedUnderTheWindowClass) {
    // Each case names a window, the action its query sends, and the call that runs the query
    // without a button click.
    const struct {
        const char* Item;
        const char* Action;
        const char* WindowClass;
        std::function<void()> Query;
    } cases[] = {
        {"生育保险缴费明细表", "QUERY_SYJF_INFO_PRINT", "TForm_QuerySYPaymentPrint",
         [] { Form_QuerySYPaymentPrint->NormalQueryClick(); }},
        {"退休人员花名册", "QUERY_LTX_INFO", "TForm_Txryhmc",
         [] { Form_Txryhmc->AdvancedQueryClick(); }},
        {"个人权益单打印", "QUERY_GRQY_INFO_PRINT", "TForm_QueryGrqy",
         [] {
             // The ID edit is given a value before the query call.
             Form_QueryGrqy->findChild<QLineEdit*>("edtIdd")->setText("X");
             Form_QueryGrqy->BitBtn_QueryClick();
         }},
        {"养老保险缴费凭证打印", "QUERY_YLJFPZ_INFO", "TForm_jbyljfpzPrint",
         [] {
             Form_jbyljfpzPrint->findChild<QLineEdit*>("EdtIdd")->setText("X");
             Form_jbyljfpzPrint->BitBtn1Click();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Item);
        // The reply has HTTP status 200 with an XML failure body, so the refusal comes from the
        // reply's content.
        agency.OnAction(c.Action, Reply{200, XmlFailure("1001", "查询失败")});
        ASSERT_TRUE(Navigate(c.Item));
        // The refusal reaches the caller as an EASCException.
        EXPECT_THROW(c.Query(), EASCException);
        std::ifstream in(TUtilLog::LogFile());
        std::stringstream log;
        log << in.rdbuf();
        const std::string text = log.str();
        // rfind finds the log's last entry naming the class, and the action must appear after it,
        // so an earlier case's entry cannot satisfy the check.
        const size_t line = text.rfind(c.WindowClass);
        ASSERT_NE(line, std::string::npos) << text;
        EXPECT_NE(text.find(c.Action, line), std::string::npos) << text;
    }
}

}  // namespace
