#pragma once
// What window tests do to the main window that the program never does: skip
// its first-show sequence (region login...) and pretend a screen width.
#include "shell/MainUnitPWMT.h"

namespace pwmt {

struct MainWindowTestAccess {
    static void SkipFirstShow(TForm_MainPWMT& main) { main.SkipFirstShow(); }
    static void SetScreenWidth(TForm_MainPWMT& main, int width) {
        main.screenWidthOverride_ = width;
    }
};

}  // namespace pwmt
