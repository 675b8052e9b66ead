// Two small programs the start-up benchmark runs: the real start-up block up
// to the region login on screen, and a bare Qt program showing one dialog.
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <cstdlib>
#include <cstring>

#include "StartUp.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0) {
        QApplication app(argc, argv);
        QDialog dialog;
        dialog.setWindowTitle("bare");
        dialog.show();
        QTimer::singleShot(0, [] { std::_Exit(0); });
        return app.exec();
    }
    pwmt::StartUpHooks hooks;
    hooks.LoginShown = [] { std::_Exit(0); };
    return pwmt::RunProgram(argc, argv, hooks);
}
