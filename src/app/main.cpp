// The start-up block: date format, title, main window, HTTP module, progress
// window, then the event loop.
#include "app/StartUp.h"
#include "foundation/UnitParseXMLData.h"

int main(int argc, char** argv) {
    // Before any thread: workers read replies too.
    pwmt::TParseXMLData::InitLibrary();
    return pwmt::RunProgram(argc, argv, {});
}
