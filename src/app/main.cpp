// The start-up block: date format, title, main window, HTTP module, progress
// window, then the event loop.
#include "app/StartUp.h"

int main(int argc, char** argv) { return pwmt::RunProgram(argc, argv, {}); }
