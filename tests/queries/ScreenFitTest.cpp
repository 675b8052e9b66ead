// Every query and certificate window fits a 1024x768 screen with the
// navigation open: its buttons and fields are whole and readable.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <functional>
#include <memory>

#include "CertificateFixture.h"
#include "ScreenFit.h"
#include "Unit_Grqy.h"
#include "Unit_JFFJ.h"
#include "Unit_JFFJDetail.h"
#include "Unit_JFFJ_JSX.h"
#include "Unit_JSXPrint.h"
#include "Unit_Jbyldjb.h"
#include "Unit_QueryGrjfDetail.h"
#include "Unit_QueryLTXInfo.h"
#include "Unit_QueryPaymentPrint.h"
#include "Unit_QueryYLPayment.h"
#include "Unit_QueryYLPaymentDetial.h"
#include "Unit_jbyljfpzPrint.h"

namespace pwmt::test {
namespace {

using ScreenFit = CertificateTest;

TEST_F(ScreenFit, EveryWindowFitsA1024By768ScreenWithTheNavigationOpen) {
    main->setWindowState(Qt::WindowNoState);
    main->resize(1024, 768);
    main->SetNavigationWidth(183);
    QApplication::processEvents();
    const std::vector<std::pair<const char*, std::function<QWidget*()>>> windows = {
        {"retirees", [] { return OpenQueryLTXInfo(), Form_QueryLTXInfo.data(); }},
        {"contributions", [] { return OpenQueryYLPayment(), Form_QueryYLPayment.data(); }},
        {"wage statistics", [] { return OpenJFFJ(), Form_JFFJ.data(); }},
        {"account breakdown", [] { return OpenJFFJ_JSX(), Form_JFFJ_JSX.data(); }},
        {"pension detail",
         [] { return OpenQueryYLPaymentPrint(), static_cast<QWidget*>(Form_QueryYLPaymentPrint); }},
        {"injury detail",
         [] { return OpenQueryGSPaymentPrint(), static_cast<QWidget*>(Form_QueryGSPaymentPrint); }},
        {"maternity detail",
         [] { return OpenQuerySYPaymentPrint(), static_cast<QWidget*>(Form_QuerySYPaymentPrint); }},
        {"person statement", [] { return OpenQueryGrjfDetail(), Form_QueryGrjfDetail.data(); }},
        {"person rights", [] { return OpenQueryGrqy(), Form_QueryGrqy.data(); }},
        {"voucher", [] { return OpenJbyljfpzPrint(), Form_jbyljfpzPrint.data(); }},
        {"registration", [] { return OpenJbyldjb(), static_cast<QWidget*>(Form_Jbyldjb); }},
        {"staff roster", [] { return OpenZzryhmc(), static_cast<QWidget*>(Form_Zzryhmc); }},
        {"retiree roster", [] { return OpenTxryhmc(), static_cast<QWidget*>(Form_Txryhmc); }},
    };
    for (const auto& [name, open] : windows) {
        SCOPED_TRACE(name);
        QWidget* w = open();
        ASSERT_NE(w, nullptr);
        QApplication::processEvents();
        EXPECT_EQ(ButtonsOffScreen(main->MdiArea(), w), std::vector<std::string>{});
        EXPECT_EQ(EditsOffScreen(main->MdiArea(), w), std::vector<std::string>{});
        w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

}  // namespace
}  // namespace pwmt::test

namespace pwmt::test {
namespace {

// The dialogs open over a chosen row (a server reply): built here, they
// must fit the screen at the size they ask for.
TEST_F(ScreenFit, DialogsFitA1024By768Screen) {
    const QSize screen(1024, 768 - 40);
    const std::vector<std::pair<const char*, std::function<QDialog*()>>> dialogs = {
        {"contribution detail", [] { return new TForm_QueryYLPaymentDetial; }},
        {"wage statistics detail", [] { return new TForm_JFFJDetail; }},
        {"account breakdown print", [] { return new TForm_JSXPrint; }},
    };
    for (const auto& [name, make] : dialogs) {
        SCOPED_TRACE(name);
        std::unique_ptr<QDialog> d(make());
        EXPECT_LE(d->minimumSizeHint().width(), screen.width());
        EXPECT_LE(d->minimumSizeHint().height(), screen.height());
        EXPECT_LE(d->width(), screen.width());
        EXPECT_LE(d->height(), screen.height());
    }
}

}  // namespace
}  // namespace pwmt::test
