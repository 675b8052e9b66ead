#pragma once
// The folder files are saved to: the one 下载设置 stores ("DownLoad
// Directory" of the Internet settings), on a fresh profile the desktop's
// download folder. Every save dialog and the browser's downloads start there.
#include <string>

class QWidget;

namespace pwmt {

inline constexpr char kDownloadFolderKey[] = "Software\\Microsoft\\Internet Explorer";
inline constexpr char kDownloadFolderValue[] = "DownLoad Directory";

// The desktop's download folder (its home folder when it names none).
std::string DesktopDownloadFolder();

// On the first run of a profile the registry gets what an installation
// provides: the desktop's download folder. Nothing afterwards. The start-up
// block calls it.
void SeedInstalledDownloadFolder();

// The folder every save dialog starts in: the stored folder (the desktop's
// download folder when nothing absolute is stored), made when it does not
// exist; the home folder when it cannot be made. Always an absolute path.
std::string DownloadFolder();

// A proposed file name inside the download folder; a name that already
// holds an absolute path stays as it is.
std::string InDownloadFolder(const std::string& fileName);

// A print dialog's "print to file" proposes documentName.pdf in the download
// folder (Qt's own proposal is in the working folder).
void ProposePrintFileInDownloadFolder(QWidget* printDialog, const std::string& documentName);

}  // namespace pwmt
