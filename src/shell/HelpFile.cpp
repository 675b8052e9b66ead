#include "shell/HelpFile.h"

#include <QDesktopServices>
#include <QUrl>
#include <filesystem>

#include "foundation/ProgramFolder.h"
#include "foundation/UnitUtilSystem.h"

namespace pwmt {

void OpenHelpFile() {
    const auto help = ProgramPath("help.chm");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(help, ec)) {
        TUtilSystem::ShowInfo(kHelpFileMissing);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(help.string())));
}

}  // namespace pwmt
