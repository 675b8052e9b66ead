// main of every window test: one QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

#include "foundation/UnitParseXMLData.h"
#include "foundation/ui/KeyboardWalk.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Before any thread, as the program does: workers read replies too.
    pwmt::TParseXMLData::InitLibrary();
    QApplication app(argc, argv);
    // The keyboard behaves as in the program.
    pwmt::InstallKeyboardWalk();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
