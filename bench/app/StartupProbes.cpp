// The program's start-up block up to the painted region login; the start-up benchmark runs
// it as a fresh process against bare_dialog. Under the benchmark (PWMT_PROBE_STOP) it stops
// itself there so its figures can be read; run by hand it just ends. PWMT_PROBE_EAGER_GL asks
// for the shared OpenGL context before the application exists, as the program once did, to
// show what that costs.
#include <signal.h>

#include <QCoreApplication>
#include <cstdlib>

#include "app/StartUp.h"

int main(int argc, char** argv) {
    if (std::getenv("PWMT_PROBE_EAGER_GL"))
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    pwmt::StartUpHooks hooks;
    hooks.LoginShown = [] {
        if (std::getenv("PWMT_PROBE_STOP")) ::raise(SIGSTOP);
        std::_Exit(0);
    };
    return pwmt::RunProgram(argc, argv, hooks);
}
