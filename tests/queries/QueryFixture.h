#pragma once
// The logged-in fixture of the query windows: the main window shown, the
// query navigation registered, the page counters of a fresh run.
#include <QApplication>
#include <QToolButton>

#include "foundation/UnitHttpClient.h"
#include "queries/QueryNavigation.h"
#include "shell/UnitPagedList.h"
#include "support/RequestBodies.h"
#include "support/qt/LoggedInWindowTest.h"

namespace pwmt::test {

class QueryWindowTest : public LoggedInWindowTest {
protected:
    void SetUp() override {
        LoggedInWindowTest::SetUp();
        for (const char* w : {"TForm_QueryLTXInfo", "TForm_QueryYLPayment", "TForm_JFFJ",
                              "TForm_JFFJ_JSX", "TForm_QueryYLPaymentDetial", "TForm_JFFJDetail"})
            PageNoOf(w) = 1;
        ShowMainWindow();
        RegisterQueryNavigation(*main);
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != main && w != Form_Progress.data()) w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LoggedInWindowTest::TearDown();
        // Kept windows (the contribution detail) go now, not inside the next
        // test's first modal loop.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Clicks a navigation item; false when it is missing or disabled.
    bool Navigate(const char* caption) {
        QToolButton* item = main->NavigationItem(caption);
        if (!item || !item->isEnabled()) return false;
        item->click();
        QApplication::processEvents();
        return true;
    }
};

}  // namespace pwmt::test
