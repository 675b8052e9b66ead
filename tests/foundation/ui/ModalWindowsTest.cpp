// Whether a window runs modally, as openers ask before freeing or setting up
// a window again.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include "foundation/ui/ModalWindows.h"
#include "support/qt/ModalHelpers.h"

using namespace pwmt;
using namespace pwmt::test;

namespace {

TEST(ModalWindows, OnlyAWindowInItsExecRuns) {
    EXPECT_FALSE(RunsModally(nullptr));
    EXPECT_FALSE(FrontIfRunning(nullptr));
    QDialog dialog;
    EXPECT_FALSE(RunsModally(&dialog));  // never shown
    dialog.show();
    EXPECT_FALSE(RunsModally(&dialog));  // shown, not modal
    EXPECT_FALSE(FrontIfRunning(&dialog));
    dialog.hide();

    bool inside = false, front = false;
    onNextModal([&](QWidget* w) {
        inside = RunsModally(w);
        front = FrontIfRunning(w);
        static_cast<QDialog*>(w)->accept();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(inside);
    EXPECT_TRUE(front);
    EXPECT_FALSE(RunsModally(&dialog));  // ended
    EXPECT_FALSE(FrontIfRunning(&dialog));
}

}  // namespace
