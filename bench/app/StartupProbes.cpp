// The program's start-up block up to the region login on screen; the
// start-up benchmark times it as a process against bare_dialog.
#include <cstdlib>

#include "StartUp.h"

int main(int argc, char** argv) {
    pwmt::StartUpHooks hooks;
    hooks.LoginShown = [] { std::_Exit(0); };
    return pwmt::RunProgram(argc, argv, hooks);
}
