/*
 * Opens help.chm from the program folder with the desktop opener, or tells the user it is missing;
 * a failed filesystem check also counts as missing.
 */
#include "shell/HelpFile.h"

#include <filesystem>

#include "foundation/ProgramFolder.h"
#include "foundation/UnitUtilSystem.h"
#include "shell/DesktopOpen.h"

namespace pwmt {

void OpenHelpFile() {
    const auto help = ProgramPath("help.chm");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(help, ec)) {
        TUtilSystem::ShowInfo(kHelpFileMissing);
        return;
    }
    OpenFileOnDesktop(help.string());
}

}  // namespace pwmt
