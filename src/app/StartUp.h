#pragma once
#include <functional>

class QApplication;

namespace pwmt {

struct StartUpHooks {
    // Called once the region login window has been painted (for measuring start-up).
    std::function<void()> LoginShown;
};

// The program's start-up block and event loop; returns the exit code.
int RunProgram(int argc, char** argv, const StartUpHooks& hooks);

}  // namespace pwmt
